// wrkimport: converts an ASCII file into the equivalent work file.
#include "common/console.hpp"
#include "common/converter.hpp"
#include "workfile/write.hpp"
#include "wrkimport/lines.hpp"
#include "wrkimport/sections.hpp"
#include "wrkimport/writer.hpp"

namespace {

// The initializers are positional, so they must stay in the order of ConverterForm's members.
// ImportSink::written repeats "Cannot write .WRK file": a new wording belongs in both places.
constexpr common::ConverterForm kForm = {
    {
        "wrkimport",
        "Quimbala (TM) Release 2.0 .ASC ===> .WRK File Conversion Utility, Aug 09 1988",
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
    },
    "Copyright (C) 1988 Quimbala Software. All rights reserved.\n"
    "\n"
    "Reads a song in the public Quimbala ASCII file format\n"
    "and writes it as a Quimbala work file.\n"
    "\n",
    {"SOURCE Ascii File [.ASC]: ", ".ASC", "TARGET Work File [%s.WRK]: ", ".WRK", common::NamePrompts::Shows::BaseName,
     "ASCII file"},
    wrkimport::kFatalForm,
    "Cannot open ASCII file",
    "Cannot open .WRK file",
    "Cannot write .WRK file",
    common::FileKind::Work,
    "The partial work file %s is kept: it holds the records read before the error\n",
};

}  // namespace

// Works in one pass: readSections pulls lines from the source and each finished record goes
// straight to fWrk through the sink.
int main(int argc, char** argv)
{
    using namespace wrkimport;

    common::Conversion conversion(kForm);
    common::startConversion(conversion, argc, argv);

    common::OutFile fWrk;
    fWrk.attach(conversion.target.fd());
    conversion.writer = &fWrk;
    ImportSink writer(fWrk, conversion);
    // Written past the sink, so the header alone does not set onFailure to Keep; the first
    // successful write through the sink does.
    workfile::writeQuimbalaHeader(fWrk);
    // A long file has many section lines: they go out in blocks, and quit() sends the rest.
    common::err().setAutoFlush(false);
    AsciiReader reader(conversion.source, writer);
    // The section readers pass reader.lines to syntaxError and fatalError, so it gets the
    // conversion before any line is read.
    reader.lines.conversion = &conversion;
    readSections(reader);
    // Tested before the section count: readSections returns without saying why the lines ended, so
    // a failed read could pass for an input without sections.
    if (conversion.source.error())
        common::abortConversion(conversion, "Cannot read ASCII file", conversion.names.source);
    // Unknown headers do not count, so a file with only those ends here too.
    if (reader.sectionsRead == 0)
        common::refuseConversion(conversion, conversion.names.source + " holds no ASCII file section");
    // Closing goes through ImportSink::written as the records do, so a failed last flush ends the
    // program before finishConversion.
    writer.close();
    common::finishConversion(conversion);
    common::quit(0);
}
