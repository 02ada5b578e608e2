// wrkimport: converts an ASCII file into the equivalent work file.
#include "common/console.hpp"
#include "common/files.hpp"
#include "common/names.hpp"
#include "workfile/write.hpp"
#include "wrkimport/lines.hpp"
#include "wrkimport/sections.hpp"
#include "wrkimport/writer.hpp"

namespace {

constexpr const char* kBanner =
    "\n"
    "Quimbala (TM) Release 2.0 .ASC ===> .WRK File Conversion Utility, Aug 09 1988\n"
    "Copyright (C) 1988 Quimbala Software. All rights reserved.\n"
    "\n"
    "Reads a song in the public Quimbala ASCII file format\n"
    "and writes it as a Quimbala work file.\n"
    "\n";

constexpr common::NamePrompts kPrompts = {
    "SOURCE Ascii File [.ASC]: ", ".ASC", "TARGET Work File [%s.WRK]: ", ".WRK",
    common::NamePrompts::Shows::BaseName,
};

// At namespace scope, so that the ending of the program, a fatal error
// included, flushes and closes them.
common::InFile fAsc;
common::OutFile fWrk;

}  // namespace

int main(int argc, char** argv)
{
    using namespace wrkimport;

    common::out().put(kBanner);
    auto names = common::takeFileNames(argc, argv, kPrompts);
    if (!names)
        common::quit(1);
    const std::string& source = names->source;
    const std::string& target = names->target;

    if (!fAsc.open(source))
        fatalError("Cannot open ASCII file", source);
    // Opening the target truncates it, so a target that is the source is refused first.
    if (common::sameFile(source, target) || !fWrk.open(target)) {
        fAsc.close();
        fatalError("Cannot open .WRK file", target);
    }

    WorkFileWriter writer(fWrk, target);
    workfile::writeQuimbalaHeader(fWrk);
    // A long file has many section lines: they go out in blocks, and quit() sends the rest.
    common::err().setAutoFlush(false);
    readSections(fAsc, writer);
    if (fAsc.error())
        fatalError("Cannot read ASCII file", source);
    writer.close();
    fAsc.close();
    common::quit(0);
}
