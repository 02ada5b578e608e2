// --help and --version on every program: the answer on standard output
// with status 0, and only for that one argument alone; every other command
// line, a file of that name included, runs the program as before.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "fixtures/midi.hpp"
#include "fixtures/work.hpp"
#include "programs.hpp"
#include "support/run.hpp"

using namespace fixtures;
using namespace testsupport;

namespace {

// The texts that a program's answers must carry. The tests of --help, --version and failed output
// loop over these rows, so a program without a row would go unchecked there; EveryProgramHasItsRow
// guards against that.
struct Program {
    const char* name;
    const char* usage;  // the first line of --help
    const char* title;  // the banner's title line
};

const Program kPrograms[] = {
    {"wrkexport", "usage: wrkexport [work-file [ASCII-file]]\n",
     "Quimbala (TM) Release 2.0 .WRK ===> .ASC File Conversion Utility, Oct 19 1988"},
    {"wrkimport", "usage: wrkimport [ASCII-file [work-file]]\n",
     "Quimbala (TM) Release 2.0 .ASC ===> .WRK File Conversion Utility, Aug 09 1988"},
    {"scorecomp", "scorecomp [-m] [-p poff] [-s scale] filename\n", "scorecomp v1.0 11/01/88"},
    {"smfscore", "syntax: smfscore [-b][-c][-p poff][-s scale][-t] <filename>\n", "smfscore v1.1 09/20/89"},
    {"wrkcopyist", "usage: wrkcopyist [work-file [stream-file]]\n",
     "Quimbala 2.0 (TM) to Copyist File Interface Utility"},
    {"wrkmidi", "usage: wrkmidi [-d division] [work-file [midi-file]]\n",
     "Quimbala (TM) Release 2.0 .WRK ===> .MID File Conversion Utility"},
    {"midiwrk", "usage: midiwrk [-d division] [midi-file [work-file]]\n",
     "Quimbala (TM) Release 2.0 .MID ===> .WRK File Conversion Utility"},
    {"wrkroll", "usage: wrkroll [-q pixels] [-d division] [work-file [svg-file]]\n",
     "Quimbala (TM) Release 2.0 .WRK ===> .SVG Piano Roll Utility"},
    {"wrkxml", "usage: wrkxml [-d division] [-g grid] [work-file [musicxml-file]]\n",
     "Quimbala (TM) Release 2.0 .WRK ===> MusicXML Score Utility"},
};

// Every program of the build has its row, and every row is a program of the build.
TEST(About, EveryProgramHasItsRow)
{
    // Compared as sets, so the order of the two lists is free, but a name missing on either side
    // fails.
    std::set<std::string> programs(std::begin(kProgramNames), std::end(kProgramNames));
    std::set<std::string> rows;
    for (const Program& p : kPrograms)
        rows.insert(p.name);
    EXPECT_EQ(rows, programs);
}

TEST(About, HelpIsTheUsageAndADescriptionWithoutTheBanner)
{
    for (const Program& p : kPrograms) {
        RunResult r = run(p.name, {"--help"});
        EXPECT_EQ(r.status, 0) << p.name;
        EXPECT_EQ(r.err, "") << p.name;
        // A backward search from position 0 can match nowhere but at the very start, so this tests
        // a prefix.
        EXPECT_EQ(r.out.rfind(p.usage, 0), 0u) << p.name << ":\n" << r.out;
        EXPECT_NE(r.out.find("See " + std::string(p.name) + "(1)"), std::string::npos) << p.name;
        // The title belongs to --version and to normal runs; finding it here would mean that the
        // banner was printed before the argument was looked at.
        EXPECT_EQ(r.out.find(p.title), std::string::npos) << p.name;
        EXPECT_EQ(r.out.find('\r'), std::string::npos) << p.name;
        EXPECT_EQ(r.out.back(), '\n') << p.name;
    }
}

// A program that takes options answers -h as --help; the others take it as a name.
TEST(About, ALoneDashHIsHelpWhereOptionsAreTaken)
{
    for (const char* program : {"smfscore", "scorecomp", "wrkmidi", "wrkroll"}) {
        // The program's own --help answer is the reference, so a change of its wording needs no
        // change here.
        RunResult help = run(program, {"--help"});
        RunResult r = run(program, {"-h"});
        EXPECT_EQ(r.status, 0) << program;
        EXPECT_EQ(r.err, "") << program;
        EXPECT_EQ(r.out, help.out) << program;
    }
    TempDir dir;
    // With a second argument -h no longer stands alone, and wrkexport takes it as the work file's
    // name and adds .WRK. The directory is empty, so the opening fails and the message shows which
    // name was tried.
    RunResult r = run("wrkexport", {"-h", "x.asc"}, "", dir.path());
    EXPECT_EQ(r.err, "ERROR: Cannot open Quimbala file -h.WRK\a\n");
}

TEST(About, VersionIsTheProjectVersionAndTheBannerTitle)
{
    const std::string version = projectVersion();
    // Without a version to compare with, the loop below would prove nothing, so the test stops
    // here.
    ASSERT_FALSE(version.empty());
    for (const Program& p : kPrograms) {
        RunResult r = run(p.name, {"--version"});
        EXPECT_EQ(r.status, 0) << p.name;
        EXPECT_EQ(r.err, "") << p.name;
        // The whole output is compared, so a further line or a missing line end fails too.
        EXPECT_EQ(r.out, std::string(p.name) + " (Quimbala song tools) " + version + "\n" + p.title + "\n");
    }
}

TEST(About, AnAnswerThatCannotBeWrittenIsAnError)
{
    for (const Program& p : kPrograms) {
        for (const char* arg : {"--help", "--version"}) {
            // Writes to /dev/full fail as on a full disk. The shell gets the program's path as $0
            // and the argument as $1, so neither needs quoting inside the script, and exec puts
            // the program in the shell's place, so the status is the program's own.
            RunResult r = run("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", programPath(p.name), arg});
            EXPECT_EQ(r.status, 1) << p.name << " " << arg;
            EXPECT_EQ(r.err, "cannot write standard output\n") << p.name << " " << arg;
        }
    }
}

TEST(About, EveryOtherCommandLineRunsTheProgramAsBefore)
{
    // Each row breaks the rule of one exact argument alone in some way: a second argument, other
    // letter case, a single dash, a suffix or a leading blank. The expected message tells how the
    // word was taken instead. For the programs with options before the names, "--" ends the
    // options, so the --help after it becomes a file name and gets its extension.
    const struct {
        const char* program;
        std::vector<std::string> args;
        const char* err;  // what standard error shows
    } cases[] = {
        // The converters take such words as file names, with their default extension.
        {"wrkexport", {"--help", "x.asc"}, "ERROR: Cannot open Quimbala file --help.WRK\a\n"},
        {"wrkexport", {"--HELP"}, "TARGET Ascii File [--HELP.ASC]: ERROR: Cannot open Quimbala file --HELP.WRK\a\n"},
        {"wrkimport", {"-help", "x.wrk"}, "ERROR: Cannot open ASCII file, -help.ASC\n"},
        {"wrkimport", {"--version", "--help"}, "ERROR: Cannot open ASCII file, --version.ASC\n"},
        {"wrkcopyist", {"--version=1", "x.str"}, "Cannot open Quimbala file...--version=1.WRK\a\n"},
        {"wrkcopyist", {" --help", "x.str"}, "Cannot open Quimbala file... --help.WRK\a\n"},
        // wrkmidi and wrkroll take words before the names as options.
        {"wrkmidi", {"--help", "x.mid"}, "ERROR: Unknown option --help\a\n"},
        {"wrkmidi", {"--", "--help", "x.mid"}, "ERROR: Cannot open Quimbala file --help.WRK\a\n"},
        {"midiwrk", {"--version", "x.wrk"}, "ERROR: Unknown option --version\a\n"},
        {"midiwrk", {"--", "--help", "x.wrk"}, "ERROR: Cannot open MIDI file --help.MID\a\n"},
        {"wrkroll", {"--help", "x.svg"}, "ERROR: Unknown option --help\a\n"},
        {"wrkroll", {"--", "--help", "x.svg"}, "ERROR: Cannot open Quimbala file --help.WRK\a\n"},
        // The compilers know an option by its second character: '-' and 'h' are none.
        {"scorecomp", {"--help", "song.sco"}, "scorecomp [-m] [-p poff] [-s scale] filename\n"},
        {"scorecomp", {"-help"}, "scorecomp [-m] [-p poff] [-s scale] filename\n"},
        {"scorecomp", {"--versions"}, "scorecomp [-m] [-p poff] [-s scale] filename\n"},
        {"smfscore", {"--version", "song.mid"}, "syntax: smfscore [-b][-c][-p poff][-s scale][-t] <filename>\n"},
        {"smfscore", {"-h", "song.mid"}, "syntax: smfscore [-b][-c][-p poff][-s scale][-t] <filename>\n"},
    };
    // Nothing exists in this directory, so a word taken as a file name ends in an opening error
    // that quotes it.
    TempDir dir;
    for (const auto& c : cases) {
        RunResult r = run(c.program, c.args, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.program << " " << c.args[0];
        // Standard error is compared whole, including the bell character and, for --HELP alone,
        // the prompt for the missing target name that comes before the error.
        EXPECT_EQ(r.err, c.err) << c.program << " " << c.args[0];
    }
}

TEST(About, AFileOfThatNameIsReachedThroughItsPath)
{
    TempDir dir;
    // The converters add their default extension to ./--help, so they need files ending in .WRK,
    // .ASC or .MID. The two compilers open the name as given, hence the bare --help holding score
    // text and the bare --version holding a MIDI file.
    writeFile(dir / "--help.WRK", WorkBuilder().trackStats(0, "A", "", 0, 0, 0, 0, 1).end().str());
    writeFile(dir / "--help.ASC", "[END]\r\n");
    writeFile(dir / "--help", "VCO\nEND\n");
    writeFile(dir / "--version", midiFile(0, 96, {Track().endOfTrack()}));
    writeFile(dir / "--help.MID", midiFile(0, 96, {Track().endOfTrack()}));
    const struct {
        const char* program;
        std::vector<std::string> args;
        const char* output;  // the file written, or empty for standard output
    } cases[] = {
        {"wrkexport", {"./--help", "out.asc"}, "out.asc"},
        {"wrkimport", {"./--help", "out.wrk"}, "out.wrk"},
        {"wrkcopyist", {"./--help", "out.str"}, "out.str"},
        {"wrkmidi", {"./--help", "out.mid"}, "out.mid"},
        {"wrkroll", {"./--help", "out.svg"}, "out.svg"},
        {"scorecomp", {"./--help"}, ""},
        {"smfscore", {"./--version"}, ""},
        {"midiwrk", {"./--help", "out.wrk"}, "out.wrk"},
    };
    for (const auto& c : cases) {
        RunResult r = run(c.program, c.args, "", dir.path());
        EXPECT_EQ(r.status, 0) << c.program << "\n" << r.err;
        // The compilers' rows have an empty name here and leave no file to look for.
        if (*c.output) {
            EXPECT_TRUE(fileExists(dir / c.output)) << c.program;
        }
    }
    // The compilers answer on standard output, where status 0 alone could also come from a help or
    // version answer. Text that belongs to a compiled score shows that the file was really read.
    EXPECT_NE(run("scorecomp", {"./--help"}, "", dir.path()).out.find("[END]"), std::string::npos);
    EXPECT_NE(run("smfscore", {"./--version"}, "", dir.path()).out.find("vco track0"), std::string::npos);
}

}  // namespace
