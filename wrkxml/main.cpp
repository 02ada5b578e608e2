// wrkxml: writes a work file as a MusicXML score.
#include "common/console.hpp"
#include "common/converter.hpp"
#include "common/fatal.hpp"
#include "common/options.hpp"
#include "workfile/loop.hpp"
#include "wrkxml/score.hpp"

namespace {

// Holds the program's texts and prompts, and runs the conversion from command line to exit status.
// The options are settled first, then the source's header is checked, and one Score carries the
// results of three passes over the records from each to the next. The survey decides which tracks
// become parts, the second pass finds the last measure, and the third writes; none can be moved or
// left out.
constexpr common::ConverterForm kForm = {
    {
        "wrkxml",
        "Quimbala (TM) Release 2.0 .WRK ===> MusicXML Score Utility",
        "usage: wrkxml [-d division] [-g grid] [work-file [musicxml-file]]\n"
        "       wrkxml --help | --version\n",
        "Writes the notes of a Quimbala 2.0 work file (.WRK) as a MusicXML 4.0\n"
        "score (.musicxml) that notation programs open as sheet music: one part\n"
        "per track with notes, its name and sound; the measures of the meter map,\n"
        "the key signature, the tempi; the notes quantized, cut into written\n"
        "values and tied, chords and up to four voices a staff.\n"
        "\n"
        "  -d N   ticks per quarter note, 1 to 32767 (default 120)\n"
        "  -g N   the grid, N points per quarter note: 1, 2, 4, 8 or 16; without\n"
        "         it each quarter note takes sixteenths or eighth-note triplets,\n"
        "         whichever fits the notes in it better\n"
        "\n"
        "Options come before the names; \"--\" ends them. With two names nothing is\n"
        "asked. With one, the score's name is asked for; with none (or more than\n"
        "two) both names are asked for. A name without an extension gets .WRK or\n"
        ".musicxml; an empty answer for the score puts it beside the work file, and\n"
        "an empty answer for the work file ends the program. Prompts go to standard\n"
        "error; the answers are lines of standard input.\n"
        "\n"
        "What the score cannot hold (events that are no notes, notes that had to\n"
        "join a chord, ...) is told after the conversion, one line per kind on\n"
        "standard error.\n"
        "\n"
        "Exit status: 0 after a complete conversion, 1 after any error. A work file\n"
        "that ends before its end record leaves no score behind.\n"
        "\n"
        "See wrkxml(1).\n",
    },
    "Part of the Quimbala song tools.\n"
    "\n"
    "Scores are written in MusicXML 4.0, one part per track.\n"
    "\n",
    {"SOURCE Work File [.WRK]: ", ".WRK", "TARGET MusicXML File [%s]: ", ".musicxml",
     common::NamePrompts::Shows::DefaultPath, "work file"},
    {"ERROR: %s %s\a\n"},
    workfile::kCannotOpenWorkFile,
    "Cannot open MusicXML file",
    "Cannot write MusicXML file",
    common::FileKind::MusicXml,
};

// Shared by the option's range check and the check in main, so both refuse a grid in the same
// words.
constexpr std::string_view kInvalidGrid = "Invalid grid";

}  // namespace

int main(int argc, char** argv)
{
    wrkxml::Settings settings;
    // The values go straight into settings through these pointers.
    const common::ValueOption options[] = {
        {'d', "Invalid division", workfile::kLargestDivision, &settings.division},
        {'g', kInvalidGrid, wrkxml::kLargestGrid, &settings.grid},
    };
    std::vector<char*> names = common::takeConverterOptions(argc, argv, options, kForm.fatalForm);
    // The upper bound alone lets through values between the grids, such as 3. Zero stands for no
    // grid and skips the check.
    if (settings.grid != 0 && !wrkxml::isGrid(settings.grid))
        common::fatal(kForm.fatalForm, kInvalidGrid, std::to_string(settings.grid));
    common::Conversion conversion(kForm);
    // The program's own name comes first in names, hence one less: two file names make a size of 3
    // and a count of 2.
    common::startConversion(conversion, static_cast<int>(names.size()) - 1, names.data());
    common::readSourceTwice(conversion);
    if (workfile::readQuimbalaHeader(conversion.source) == 0)
        common::failConversion(conversion, workfile::kNotAWorkFile, "");

    wrkxml::Score score(conversion, settings);
    wrkxml::surveyScore(score);
    // Refuses a score of more than kMostMeasures before writeScore puts out its head. A song
    // without notes still gets measure 1.
    wrkxml::measureScore(score);
    wrkxml::writeScore(score);
    common::finishConversion(conversion);
    wrkxml::reportLosses(score.losses);
    // Losses do not change the status: a score with notes left out still ends with 0.
    common::quit(0);
}
