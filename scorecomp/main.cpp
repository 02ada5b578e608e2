// scorecomp: compiles a score file (with its include file) into ASCII-file
// text on standard output.
#include "common/about.hpp"
#include "common/console.hpp"
#include "common/signals.hpp"
#include "scorecomp/driver.hpp"
#include "scorecomp/output.hpp"

namespace {

constexpr common::About kAbout = {
    "scorecomp",
    scorecomp::kBanner,
    scorecomp::kUsage,
    "Compiles a score file (the score language, with one level of include\n"
    "files) into Quimbala ASCII-file text on standard output, for wrkimport:\n"
    "\n"
    "    scorecomp song.sco > song.asc\n"
    "\n"
    "Options, in any order with the file name (an option is known by its\n"
    "second character alone):\n"
    "  -s scale   ticks per score time unit (default 5: 120 ticks to a quarter)\n"
    "  -p poff    factor of BEND amounts (default 64)\n"
    "  -m         the song's tempo, meter and key (METRO, SIG, the first KEY)\n"
    "             as [TEMPOMAP], [METERMAP] and [VARS] sections\n"
    "  -d         trace lines among the output\n"
    "The values are cut to 16 bits; 0 is refused. Alone, --help shows this\n"
    "text and --version the version.\n"
    "\n"
    "Exit status: 0 after a complete compilation; 1 after a usage error, an\n"
    "invalid value or a file that cannot be opened; otherwise the number of\n"
    "the line where the compilation stopped (255 for any line above 255),\n"
    "after a report on standard error.\n"
    "\n"
    "See scorecomp(1) and quimbala-score(5).\n",
};

}  // namespace

// The order of the steps carries meaning: standard output is set up before its first line, the
// options fill c.build before anything is parsed, and the lexer inside c holds a first line before
// the parser starts.
int main(int argc, char** argv)
{
    using namespace scorecomp;

    // Comes before the banner, so that a help or version request is answered without score output
    // ahead of it.
    common::answerAbout(argc, argv, kAbout, common::ShortHelp::Yes);
    common::ignoreFileSizeSignal();
    // Set before writeBanner, because the banner is the first line that needs the CR LF end.
    common::out().setLineEnd(common::TextOut::LineEnd::CrLf);
    writeBanner();
    Compilation c;
    std::string fileName = takeOptions(argc, argv, c.build);
    if (!openSource(c.lex, fileName)) {
        common::err().print("cannot open %s\n", fileName);
        common::finish(1);
    }
    // A source without any line is no error: the output then holds the banner, and the status is
    // 0. Otherwise the line read here is the one parse begins with.
    if (readLine(c.lex) < 0)
        common::finish(0);
    parse(c);
    finishCompilation(c);
}
