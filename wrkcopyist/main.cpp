// wrkcopyist: writes the notes of a work file's selected tracks as a
// Copyist stream file, asking for each track's clef.
#include "common/console.hpp"
#include "common/converter.hpp"
#include "workfile/loop.hpp"
#include "wrkcopyist/convert.hpp"
#include "wrkcopyist/keypress.hpp"

namespace {

// The entries are matched to common::ConverterForm by position, so their order must follow that
// type. The %s in the target prompt stands for a whole default path, as Shows::DefaultPath asks,
// so the prompt adds no extension of its own.
constexpr common::ConverterForm kForm = {
    {
        "wrkcopyist",
        "Quimbala 2.0 (TM) to Copyist File Interface Utility",
        "usage: wrkcopyist [work-file [stream-file]]\n"
        "       wrkcopyist --help | --version\n",
        "Writes the notes of the selected tracks of a Quimbala 2.0 work file (.WRK),\n"
        "at most 16 tracks, as a Copyist stream file (.STR), with the key signature\n"
        "of the work file. For each track it asks for the clef: one key, t (treble)\n"
        "or b (bass), without Enter when standard input is a terminal.\n"
        "\n"
        "With two names nothing is asked. With one, the stream file's name is asked\n"
        "for; with none (or more than two) both names are asked for. A name without\n"
        "an extension gets .WRK or .STR; an empty answer for the stream file puts it\n"
        "beside the work file, and an empty answer for the work file ends the\n"
        "program. Prompts go to standard error; the answers are lines of standard\n"
        "input.\n"
        "\n"
        "Exit status: 0 after a complete run, also when no track was selected;\n"
        "1 after any error.\n"
        "\n"
        "See wrkcopyist(1).\n",
    },
    "May, 1988 Release.\n"
    "Copyright (C) 1988 Quimbala Software. All rights reserved.\n"
    "\n",
    {"SOURCE Quimbala Work File [.WRK]: ", ".WRK", "TARGET Copyist Stream File [%s]: ", ".STR",
     common::NamePrompts::Shows::DefaultPath, "work file"},
    {"%s...%s\a\n"},
    workfile::kCannotOpenWorkFile,
    "Cannot open Copyist file",
    "Cannot write Copyist file",
    common::FileKind::Stream,
};

}  // namespace

int main(int argc, char** argv)
{
    common::Conversion conversion(kForm);
    common::startConversion(conversion, argc, argv);
    // The terminal is opened only when the work file itself comes from standard input. This has to
    // be settled before the first readKeyPress, which would otherwise take bytes of the work file
    // as clef answers.
    if (conversion.names.source == common::kStandardStream && !wrkcopyist::keysFromTerminal())
        common::refuseConversion(conversion,
                                 "No terminal to answer the clef questions at; standard input holds the work file");
    if (workfile::readQuimbalaHeader(conversion.source) == 0)
        common::failConversion(conversion, workfile::kNotAWorkFile, "");

    // Copy keeps a reference to conversion and leaves a pointer to its own fCopyist in
    // conversion.writer, so neither object may go away while the other is in use.
    wrkcopyist::Copy copy(conversion);
    // The header goes out first to hold its 254 bytes, so that the note records land behind it.
    // finishStream fills in the real values, as the track count and clefs are known only after the
    // last record.
    wrkcopyist::writeStreamHeader(copy);
    wrkcopyist::convertRecords(copy);
    wrkcopyist::finishStream(copy);
    // Has to come before reportStream, which speaks of a stream file that is complete.
    common::finishConversion(conversion);
    wrkcopyist::reportStream(copy);
    common::quit(0);
}
