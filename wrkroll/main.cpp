// wrkroll: draws a work file as a piano roll, a picture in SVG.
#include "common/console.hpp"
#include "common/converter.hpp"
#include "common/options.hpp"
#include "workfile/loop.hpp"
#include "wrkroll/options.hpp"
#include "wrkroll/roll.hpp"

namespace {

constexpr std::string_view kTitle = "Quimbala (TM) Release 2.0 .WRK ===> .SVG Piano Roll Utility";

// The limits and defaults in the help are plain text, so a change to the constants behind -q and
// -d must be repeated here by hand.
constexpr common::ConverterForm kForm = {
    {
        "wrkroll",
        kTitle,
        "usage: wrkroll [-q pixels] [-d division] [work-file [svg-file]]\n"
        "       wrkroll --help | --version\n",
        "Draws a Quimbala 2.0 work file (.WRK) as a piano roll in SVG (.SVG), a\n"
        "picture that a browser opens: time from left to right, keys from bottom to\n"
        "top, one rectangle per note in its track's colour, more opaque the louder\n"
        "it is; barlines and measure numbers from the meter map, the tempi of the\n"
        "tempo map, and a legend of the tracks with their names and note counts.\n"
        "\n"
        "  -q pixels    pixels per quarter note, 1 to 1000 (default 24)\n"
        "  -d division  ticks per quarter note, 1 to 32767 (default 120)\n"
        "\n"
        "Options come before the names; \"--\" ends them. With two names nothing is\n"
        "asked. With one, the picture's name is asked for; with none (or more than\n"
        "two) both names are asked for. A name without an extension gets .WRK or\n"
        ".SVG; an empty answer for the picture puts it beside the work file, and\n"
        "an empty answer for the work file ends the program. Prompts go to standard\n"
        "error; the answers are lines of standard input.\n"
        "\n"
        "Exit status: 0 after a complete picture, 1 after any error. A work file\n"
        "that ends before its end record leaves no picture behind.\n"
        "\n"
        "See wrkroll(1).\n",
    },
    "Draws the notes of a work file as a piano roll.\n"
    "\n",
    {"SOURCE Work File [.WRK]: ", ".WRK", "TARGET Picture File [%s]: ", ".SVG", common::NamePrompts::Shows::DefaultPath,
     "work file"},
    {"ERROR: %s %s\a\n"},
    workfile::kCannotOpenWorkFile,
    "Cannot open SVG file",
    "Cannot write SVG file",
    common::FileKind::Svg,
};

}  // namespace

int main(int argc, char** argv)
{
    wrkroll::Settings settings;
    // Each row points at the field it fills; settings starts with its defaults, so leaving out -q
    // means 24 pixels per quarter.
    const common::ValueOption options[] = {
        {'q', "Invalid pixels", wrkroll::kLargestPixels, &settings.pixelsPerQuarter},
        {'d', "Invalid division", workfile::kLargestDivision, &settings.division},
    };
    // No conversion exists yet, so the form for fatal messages is handed over by itself.
    std::vector<char*> names = common::takeConverterOptions(argc, argv, options, kForm.fatalForm);
    common::Conversion conversion(kForm);
    // The count is one less than the vector's size: the last entry is not counted as an argument.
    common::startConversion(conversion, static_cast<int>(names.size()) - 1, names.data());
    common::readSourceTwice(conversion);
    if (workfile::readQuimbalaHeader(conversion.source) == 0)
        common::failConversion(conversion, workfile::kNotAWorkFile, "");

    // The constructor attaches svg to the target's descriptor and makes it the conversion's
    // writer, so the conversion must be started first. The roll copies settings but only refers to
    // the conversion, which must outlive it.
    wrkroll::Roll roll(conversion, settings);
    // A source without its end record is caught here, before the head, the notes or the legend are
    // drawn.
    if (workfile::surveySong(conversion.source, roll.survey, workfile::EventCuts::Tell) ==
        workfile::RecordsEnd::Truncated)
        common::sourceEndedEarly(conversion, workfile::kTruncatedFile);
    // Needs the finished survey, and must itself come before the drawing, which takes its
    // positions from the layout.
    wrkroll::planRoll(roll);
    wrkroll::drawHead(roll);
    // SVG paints later elements over earlier ones, so the notes follow the head to lie on top of
    // the grid.
    wrkroll::drawTracks(roll);
    // This also ends the picture, so nothing can be drawn after it.
    wrkroll::drawLegend(roll);
    // Status 0 stands for a complete picture, so the conversion is finished before the program
    // quits.
    common::finishConversion(conversion);
    common::quit(0);
}
