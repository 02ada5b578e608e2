// wrkexport: converts a work file into the equivalent ASCII file.
#include "common/console.hpp"
#include "common/converter.hpp"
#include "workfile/loop.hpp"
#include "wrkexport/export.hpp"

namespace {

constexpr std::string_view kTitle = "Quimbala (TM) Release 2.0 .WRK ===> .ASC File Conversion Utility, Oct 19 1988";

// The entries are matched to common::ConverterForm by position. The target prompt shows only a
// base name, as Shows::BaseName asks, and so spells out .ASC after the %s itself; the two must be
// changed together.
constexpr common::ConverterForm kForm = {
    {
        "wrkexport",
        kTitle,
        "usage: wrkexport [work-file [ASCII-file]]\n"
        "       wrkexport --help | --version\n",
        "Converts a Quimbala 2.0 work file (.WRK) into the equivalent ASCII file\n"
        "(.ASC): one section per record, CR LF line ends.\n"
        "\n"
        "With two names nothing is asked. With one, the ASCII file's name is asked\n"
        "for; with none (or more than two) both names are asked for. A name without\n"
        "an extension gets .WRK or .ASC; an empty answer for the ASCII file puts it\n"
        "beside the work file, and an empty answer for the work file ends the program.\n"
        "Prompts go to standard error; the answers are lines of standard input.\n"
        "\n"
        "Exit status: 0 after a complete conversion, 1 after any error. A work file\n"
        "that ends before its end record leaves no ASCII file behind.\n"
        "\n"
        "See wrkexport(1) and quimbala-asc(5).\n",
    },
    "Copyright (C) 1988 Quimbala Software. All rights reserved.\n"
    "\n"
    "The Quimbala ASCII file format is placed in the public domain;\n"
    "anyone may read and write files in it.\n"
    "\n",
    {"SOURCE Work File [.WRK]: ", ".WRK", "TARGET Ascii File [%s.ASC]: ", ".ASC", common::NamePrompts::Shows::BaseName,
     "work file"},
    {"ERROR: %s %s\a\n"},
    workfile::kCannotOpenWorkFile,
    "Cannot open ASCII file",
    "Cannot write ASCII file",
    common::FileKind::Ascii,
};

}  // namespace

int main(int argc, char** argv)
{
    common::Conversion conversion(kForm);
    common::startConversion(conversion, argc, argv);
    // A result of 0 means the input is no work file. The test comes before writeCommentBlock, so
    // no text is produced for such input, and it takes the header off the source so that
    // convertRecords starts at the first record.
    if (workfile::readQuimbalaHeader(conversion.source) == 0)
        common::failConversion(conversion, workfile::kNotAWorkFile, "");

    // Export's constructor sets conversion.writer to its own fAsc, so e must exist before anything
    // is written and must last as long as conversion uses that pointer.
    wrkexport::Export e(conversion);
    wrkexport::writeCommentBlock(e);
    wrkexport::convertRecords(e);
    // Comes after convertRecords has written the [END] marker, as no text may follow once the
    // conversion is finished.
    common::finishConversion(conversion);
    common::quit(0);
}
