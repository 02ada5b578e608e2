// wrkexport: converts a work file into the equivalent ASCII file.
#include "common/console.hpp"
#include "common/files.hpp"
#include "common/names.hpp"
#include "workfile/read.hpp"
#include "wrkexport/export.hpp"

namespace {

constexpr const char* kBanner =
    "\n"
    "Quimbala (TM) Release 2.0 .WRK ===> .ASC File Conversion Utility, Oct 19 1988\n"
    "Copyright (C) 1988 Quimbala Software. All rights reserved.\n"
    "\n"
    "The Quimbala ASCII file format is placed in the public domain;\n"
    "anyone may read and write files in it.\n"
    "\n";

constexpr common::NamePrompts kPrompts = {
    "SOURCE Work File [.WRK]: ", ".WRK", "TARGET Ascii File [%s.ASC]: ", ".ASC",
    common::NamePrompts::Shows::BaseName,
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace wrkexport;

    common::out().put(kBanner);
    auto names = common::takeFileNames(argc, argv, kPrompts);
    if (!names)
        common::quit(1);
    wrkfname = names->source;
    ascfname = names->target;

    if (!workfile::fQuimbala.open(wrkfname))
        err_exit("Cannot open Quimbala file", wrkfname);
    // Opening the target truncates it, so a target that is the source is refused first.
    if (common::sameFile(wrkfname, ascfname) || !fAsc.open(ascfname, common::TextOut::LineEnd::CrLf)) {
        workfile::fQuimbala.close();
        err_exit("Cannot open ASCII file", ascfname);
    }
    if (workfile::readQuimbalaHeader() == 0)
        err_exit("Not a Quimbala 2.0 file", "");

    writeCommentBlock();
    convertRecords();
    common::quit(0);
}
