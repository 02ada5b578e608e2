// midiwrk: writes a Standard MIDI File as a work file.
#include "common/console.hpp"
#include "common/converter.hpp"
#include "common/options.hpp"
#include "midiwrk/song.hpp"
#include "workfile/maps.hpp"

namespace {

// Filled by position, so the order must follow the members of ConverterForm. The fatal form takes
// two strings, what went wrong and then where, which is how failures.cpp words its messages. The
// help text spells out the default division 120 and the limit 32767, and has to be changed along
// with workfile's constants.
constexpr common::ConverterForm kForm = {
    {
        "midiwrk",
        "Quimbala (TM) Release 2.0 .MID ===> .WRK File Conversion Utility",
        "usage: midiwrk [-d division] [midi-file [work-file]]\n"
        "       midiwrk --help | --version\n",
        "Writes a Standard MIDI File (.MID) as a Quimbala 2.0 work file (.WRK),\n"
        "every event at the work file's own resolution: each note with its\n"
        "velocity and length, the channel events, the tempi, the time signatures,\n"
        "the key, the sysex messages and the track names. One track per MIDI\n"
        "track with channel events; a file of format 0 gives one track per\n"
        "channel.\n"
        "\n"
        "  -d N   ticks per quarter note of the work file, 1 to 32767 (default\n"
        "         120); every time is rescaled from the MIDI file's division,\n"
        "         rounded to the nearest tick, and kept as it is when N is that\n"
        "         division\n"
        "\n"
        "Options come before the names. With two names nothing is asked. With one,\n"
        "the work file's name is asked for; with none (or more than two) both names\n"
        "are asked for. A name without an extension gets .MID or .WRK; an empty\n"
        "answer for the work file puts it beside the MIDI file, and an empty answer\n"
        "for the MIDI file ends the program. Prompts go to standard error; the\n"
        "answers are lines of standard input.\n"
        "\n"
        "What a work file cannot hold (text events, Note Offs without a note,\n"
        "notes longer than 65535 ticks, ...) is told after the conversion, one\n"
        "line per kind on standard error.\n"
        "\n"
        "Exit status: 0 after a complete conversion, 1 after any error. A MIDI\n"
        "file that cannot be read leaves no work file behind.\n"
        "\n"
        "See midiwrk(1).\n",
    },
    "Part of the Quimbala song tools.\n"
    "\n"
    "Standard MIDI Files of format 0, 1 and 2 are read.\n"
    "\n",
    {"SOURCE MIDI File [.MID]: ", ".MID", "TARGET Work File [%s]: ", ".WRK", common::NamePrompts::Shows::DefaultPath,
     "MIDI file"},
    {"ERROR: %s %s\a\n"},
    "Cannot open MIDI file",
    "Cannot open work file",
    "Cannot write work file",
    common::FileKind::Work,
};

}  // namespace

int main(int argc, char** argv)
{
    // Keeps this value unless -d is given; the option table below holds a pointer to it, so it
    // must be declared first.
    std::uint16_t division = workfile::kDefaultDivision;
    const common::ValueOption options[] = {{'d', "Invalid division", workfile::kLargestDivision, &division}};
    std::vector<char*> names = common::takeConverterOptions(argc, argv, options, kForm.fatalForm);
    common::Conversion conversion(kForm);
    // The first entry of names is not counted, as with argc and argv: two file names make three
    // entries and a count of 2.
    common::startConversion(conversion, static_cast<int>(names.size()) - 1, names.data());
    common::readSourceTwice(conversion);

    // The constructor attaches its writer to the target's descriptor and copies the division, so
    // the options must be taken and the conversion started before this.
    midiwrk::Song song(conversion, division);
    // The order is fixed: the survey collects the tempi, meters, key and sysex messages that the
    // song records are made from, and writeTracks closes the file with the end record.
    midiwrk::surveySong(song);
    midiwrk::writeSongRecords(song);
    midiwrk::writeTracks(song);
    common::finishConversion(conversion);
    // Comes after writeTracks, since a second reading of the tracks may still be counting their
    // losses until then.
    midiwrk::reportLosses(song);
    common::quit(0);
}
