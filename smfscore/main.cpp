// smfscore: translates a Standard MIDI File into score text on standard output.
#include "common/console.hpp"
#include "smfscore/collect.hpp"
#include "smfscore/driver.hpp"
#include "smfscore/midifile.hpp"

namespace {

constexpr const char* kBanner = "#smfscore v1.1 09/20/89";

}  // namespace

int main(int argc, char** argv)
{
    using namespace smfscore;

    common::out().setLineEnd(common::TextOut::LineEnd::CrLf);
    common::out().print("%s\n", kBanner);
    std::string name = takeOptions(argc, argv);
    openInput(name);
    installHandlers();
    Mf_read();
    closeInput();
    finish();
}
