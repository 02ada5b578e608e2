/*
 * Binds this program's option table, message texts and exit statuses to the shared command-line
 * and file helpers, so that main can call these steps in order.
 */
#include "smfscore/driver.hpp"

#include <cstdint>

#include "common/binfile.hpp"
#include "common/console.hpp"
#include "common/fatal.hpp"
#include "common/names.hpp"
#include "common/options.hpp"

namespace smfscore {

using common::err;

void fatalError(std::string_view message)
{
    common::fatal(kFatalForm, message);
}

// The last file name counts; options may stand before and after it.
std::string takeOptions(int argc, char** argv, Settings& settings)
{
    // The b entry carries false because bend output starts out on and the option turns it off; p
    // and s take a value and carry the message for an invalid one.
    const common::Option options[] = {
        {'b', &settings.bendOutput, false},
        {'c', &settings.channelLines},
        {'d', &settings.debugOutput},
        {'t', &settings.durationNames},
        {'p', nullptr, true, &settings.poff, "invalid poff\n"},
        {'s', nullptr, true, &settings.scale, "invalid scale\n"},
    };
    return common::takeOptions(argc, argv, options, kUsage);
}

void openInput(common::InFile& input, const std::string& name)
{
    if (!common::openSourceFile(input, name)) {
        err().print("cannot open %s\n", name);
        common::quit(1);
    }
}

void finish()
{
    common::finish(0);
}

}  // namespace smfscore
