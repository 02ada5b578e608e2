// wrkmidi: writes a work file as a Standard MIDI File.
#include "common/console.hpp"
#include "common/converter.hpp"
#include "common/options.hpp"
#include "workfile/loop.hpp"
#include "workfile/maps.hpp"
#include "wrkmidi/song.hpp"

namespace {

constexpr common::ConverterForm kForm = {
    {
        "wrkmidi",
        "Quimbala (TM) Release 2.0 .WRK ===> .MID File Conversion Utility",
        "usage: wrkmidi [-d division] [work-file [midi-file]]\n"
        "       wrkmidi --help | --version\n",
        "Writes a Quimbala 2.0 work file (.WRK) as a Standard MIDI File (.MID) of\n"
        "format 1: a conductor track with the time signatures, the key signature,\n"
        "the tempi and the sysex buffers sent at the start, then one track per\n"
        "track of the work file, its notes as Note On and Note Off.\n"
        "\n"
        "  -d N   ticks per quarter note, 1 to 32767 (default 120); the work\n"
        "         file's times are written as they are\n"
        "\n"
        "Options come before the names. With two names nothing is asked. With one,\n"
        "the MIDI file's name is asked for; with none (or more than two) both names\n"
        "are asked for. A name without an extension gets .WRK or .MID; an empty\n"
        "answer for the MIDI file puts it beside the work file, and an empty answer\n"
        "for the work file ends the program. Prompts go to standard error; the\n"
        "answers are lines of standard input.\n"
        "\n"
        "What a MIDI file cannot hold (notes of velocity 0, system events, data\n"
        "bytes above 127, ...) is told after the conversion, one line per kind\n"
        "on standard error.\n"
        "\n"
        "Exit status: 0 after a complete conversion, 1 after any error. A work file\n"
        "that ends before its end record leaves no MIDI file behind.\n"
        "\n"
        "See wrkmidi(1).\n",
    },
    "Part of the Quimbala song tools.\n"
    "\n"
    "Standard MIDI Files are written in format 1, one track per track.\n"
    "\n",
    {"SOURCE Work File [.WRK]: ", ".WRK", "TARGET MIDI File [%s]: ", ".MID", common::NamePrompts::Shows::DefaultPath,
     "work file"},
    {"ERROR: %s %s\a\n"},
    workfile::kCannotOpenWorkFile,
    "Cannot open MIDI file",
    "Cannot write MIDI file",
    common::FileKind::Midi,
};

}  // namespace

int main(int argc, char** argv)
{
    // Stands unless -d is given; the option below holds a pointer to it, so it has to outlive the
    // parsing.
    std::uint16_t division = workfile::kDefaultDivision;
    // The upper limit keeps the value within 15 bits: in a MIDI file's header the top bit of the
    // division marks SMPTE time instead of ticks per quarter note.
    const common::ValueOption options[] = {{'d', "Invalid division", workfile::kLargestDivision, &division}};
    // Runs before there is a Conversion, and so is handed the form of its fatal messages by
    // itself.
    std::vector<char*> names = common::takeConverterOptions(argc, argv, options, kForm.fatalForm);
    common::Conversion conversion(kForm);
    // The first entry of the names is not counted, as with argv: two file names make three entries
    // and a count of 2.
    common::startConversion(conversion, static_cast<int>(names.size()) - 1, names.data());
    // Has to come before the header is read, as writeTracks goes through the same records again
    // after the survey.
    common::readSourceTwice(conversion);
    // Also moves the source past the header, so that the survey starts at the first record.
    if (workfile::readQuimbalaHeader(conversion.source) == 0)
        common::failConversion(conversion, workfile::kNotAWorkFile, "");

    // Built only now because its constructor attaches the output to the target's descriptor and
    // copies the division. The conversion keeps a pointer to the song's fMidi, so the song must
    // live until finishConversion is done.
    wrkmidi::Song song(conversion, division);
    // Fills song.survey, which the track names and the track cursor of the second pass draw on, so
    // it precedes both writers.
    wrkmidi::surveySong(song);
    wrkmidi::writeConductor(song);
    wrkmidi::writeTracks(song);
    common::finishConversion(conversion);
    // Comes after finishConversion, so that the losses are told only of a conversion that was
    // completed.
    wrkmidi::reportLosses(song.losses);
    common::quit(0);
}
