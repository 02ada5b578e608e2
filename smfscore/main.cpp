// smfscore: translates a Standard MIDI File into score text on standard output.
#include "common/about.hpp"
#include "common/console.hpp"
#include "common/signals.hpp"
#include "smf/read.hpp"
#include "smfscore/collect.hpp"
#include "smfscore/driver.hpp"

namespace {

// The banner stands in the score text as a comment line: "#" and the title.
constexpr std::string_view kTitle = "smfscore v1.1 09/20/89";

// The usage text here is the constant that takeOptions also passes on, and the title also forms
// the banner, so a change to either shows in both places.
constexpr common::About kAbout = {
    "smfscore",
    kTitle,
    smfscore::kUsage,
    "Translates a Standard MIDI File into score text on standard output, for\n"
    "scorecomp: one voice block per track, notes with their steps and lengths,\n"
    "rests for the gaps, and comment lines for what has no statement.\n"
    "\n"
    "    smfscore song.mid > song.sco\n"
    "\n"
    "Options, before or after the file name (an option is known by its second\n"
    "character alone):\n"
    "  -s scale   ticks per score time unit (default: division / 24 ticks, so\n"
    "             that a quarter note is 24 units, exactly also when the division\n"
    "             is no multiple of 24; 1 for a division of 0 or an SMPTE one)\n"
    "  -p poff    divisor of pitch-bend values (default 64)\n"
    "  -b         no bend statements; a bend only moves the time on\n"
    "  -c         a chan line with the MIDI channel (0-15) before the first\n"
    "             statement of a channel message in a voice, and before every\n"
    "             later one on another channel\n"
    "  -t         time values that match a note value are written by name\n"
    "  -d         debug lines for every recorded event and every bend\n"
    "Alone, --help shows this text and --version the version.\n"
    "\n"
    "Exit status: 0 after a complete translation, 1 after any error.\n"
    "\n"
    "See smfscore(1) and quimbala-score(5).\n",
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace smfscore;

    // Answered before the banner is printed, so that help or version text does not follow a line
    // of score.
    common::answerAbout(argc, argv, kAbout, common::ShortHelp::Yes);
    // With the signal ignored, a write past the file size limit fails as an ordinary error instead
    // of killing the process, and finish can turn it into status 1.
    common::ignoreFileSizeSignal();
    // Set before the first print, so that the banner ends in CR LF like the lines after it.
    common::out().setLineEnd(common::TextOut::LineEnd::CrLf);
    common::out().print("#%s\n", kTitle);
    Settings settings;
    std::string name = takeOptions(argc, argv, settings);
    // Built only after takeOptions has filled the settings it is given.
    Collection collection(settings);
    openInput(collection.input, name);
    // The reader gives false on failure and leaves its message in the reading state, so the exit
    // is decided here.
    if (!smf::Mf_read(collection.reading, collection))
        fatalError(collection.reading.failure.message);
    // Closed explicitly, because finish does not return to this scope.
    collection.input.close();
    finish();
}
