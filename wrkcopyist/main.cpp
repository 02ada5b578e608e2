// wrkcopyist: writes the notes of a work file's selected tracks as a
// Copyist stream file, asking for each track's clef.
#include "common/console.hpp"
#include "common/names.hpp"
#include "wrkcopyist/convert.hpp"

namespace {

constexpr const char* kBanner =
    "\n"
    "Quimbala 2.0 (TM) to Copyist File Interface Utility\n"
    "May, 1988 Release.\n"
    "Copyright (C) 1988 Quimbala Software. All rights reserved.\n"
    "\n";

constexpr common::NamePrompts kPrompts = {
    "SOURCE Quimbala Work File [.WRK]: ", ".WRK", "TARGET Copyist Stream File [%s]: ", ".STR",
    common::NamePrompts::Shows::DefaultPath,
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace wrkcopyist;

    common::out().put(kBanner);
    auto names = common::takeFileNames(argc, argv, kPrompts);
    if (!names)
        common::quit(1);
    wrkfname = names->source;
    strfname = names->target;

    openFiles();
    checkWorkHeader();
    writeStreamHeader();
    convertRecords();
    finishStream();
    common::quit(0);
}
