// wrkimport: converts an ASCII file into the equivalent work file.
#include "common/console.hpp"
#include "common/files.hpp"
#include "common/names.hpp"
#include "workfile/write.hpp"
#include "wrkimport/lines.hpp"
#include "wrkimport/sections.hpp"
#include "wrkimport/writer.hpp"

namespace {

constexpr std::string_view kTitle =
    "Quimbala (TM) Release 2.0 .ASC ===> .WRK File Conversion Utility, Aug 09 1988";
constexpr std::string_view kNotices =
    "Copyright (C) 1988 Quimbala Software. All rights reserved.\n"
    "\n"
    "Reads a song in the public Quimbala ASCII file format\n"
    "and writes it as a Quimbala work file.\n"
    "\n";

constexpr common::About kAbout = {
    "wrkimport", kTitle,
    "usage: wrkimport [ASCII-file [work-file]]\n"
    "       wrkimport --help | --version\n",
    "Converts a Quimbala ASCII file (.ASC) into a Quimbala 2.0 work file (.WRK):\n"
    "one record per section, in the order of the sections.\n"
    "\n"
    "With two names nothing is asked. With one, the work file's name is asked\n"
    "for; with none (or more than two) both names are asked for. A name without\n"
    "an extension gets .ASC or .WRK; an empty answer for the work file puts it\n"
    "beside the ASCII file, and an empty answer for the ASCII file ends the\n"
    "program. Prompts go to standard error; the answers are lines of standard\n"
    "input.\n"
    "\n"
    "Every section read is shown on standard error, and every malformed line\n"
    "as \"SYNTAX ERROR line N: ...\"; the line is still converted as well as it\n"
    "can be. The fifteenth syntax error ends the conversion.\n"
    "\n"
    "Exit status: 0 after a complete conversion, also after up to fourteen\n"
    "syntax errors; 1 after any fatal error.\n"
    "\n"
    "See wrkimport(1) and quimbala-asc(5).\n",
};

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

    const common::FileNames names = common::startConverter(argc, argv, kAbout, kNotices, kPrompts);
    const std::string& source = names.source;
    const std::string& target = names.target;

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
