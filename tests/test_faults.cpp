// Faults from outside the programs: a disk that fills up in the middle of a
// conversion, an input that cannot be read, input files cut at every byte,
// and the text-ending byte 0x1A and NUL bytes in text inputs. Each run must
// end in one of the outcomes the programs promise for it: a status, a
// message, and the right files left.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "fixtures/midi.hpp"
#include "fixtures/work.hpp"
#include "support/run.hpp"

using namespace fixtures;
using namespace testsupport;
using namespace std::string_literals;

namespace {

const std::string kTruncated = "Unexpected end-of-file or read error!\n Aborted.";

// A work file of one selected track with many notes: its ASCII text is some hundred kilobytes.
std::string bigWorkFile()
{
    std::vector<Event> events;
    for (std::uint32_t k = 0; k < 20000; ++k)
        events.push_back({k * 10, 0x90, 60, 64, 10});
    return WorkBuilder().trackStats(0, "big", "", 0, 0, 0, 0, 1).trackEvents(0, events).end().str();
}

std::string bigAsciiFile()
{
    std::string text = "[STREAM]\n0\n20000\n";
    for (int k = 0; k < 20000; ++k)
        text += "0 " + std::to_string(k * 10) + " N 60 64 9\n";
    return text + "[END]\n";
}

std::string bigScore()
{
    std::string score = "VCO\n";
    for (int k = 0; k < 10000; ++k)
        score += "C q\n";
    // Were the compilation to go on after the lost output, this line would be its syntax error.
    return score + "END\nbad\n";
}

std::string bigMidiFile(unsigned notes = 10000)
{
    Track track;
    for (unsigned k = 0; k < notes; ++k)
        track.noteOn(0, 0, 60, 64).noteOff(96, 0, 60);
    return midiFile(0, 96, {track.endOfTrack()});
}

// ---- a disk that fills up during the conversion

TEST(Faults, ADiskThatFillsUpDuringTheConversion)
{
    enum class Target { Removed, None };
    const struct {
        const char* program;
        std::string sourceName;
        std::string source;
        std::vector<std::string> args;
        bool stdoutFull;  // standard output on /dev/full; otherwise files limited to 100000 bytes
        std::string err;
        Target target;
    } cases[] = {
        // No target is made, as on any failure: the partial one is removed.
        {"wrkexport",
         "song.wrk",
         bigWorkFile(),
         {"song.wrk", "song.asc"},
         false,
         "ERROR: Cannot write ASCII file song.asc\a\n",
         Target::Removed},
        // A failure found after a track (its notes fill more than a buffer) leaves no stream file.
        {"wrkcopyist",
         "song.wrk",
         bigWorkFile(),
         {"song.wrk", "song.str"},
         false,
         "Cannot write Copyist file...song.str\a\n",
         Target::Removed},
        // The track chunk of the notes is larger than the limit.
        {"wrkmidi",
         "song.wrk",
         bigWorkFile(),
         {"song.wrk", "song.mid"},
         false,
         "ERROR: Cannot write MIDI file song.mid\a\n",
         Target::Removed},
        {"wrkroll",
         "song.wrk",
         bigWorkFile(),
         {"song.wrk", "song.svg"},
         false,
         "ERROR: Cannot write SVG file song.svg\a\n",
         Target::Removed},
        // A work file whose writing failed does not count as the records written before.
        {"wrkimport",
         "song.asc",
         bigAsciiFile(),
         {"song.asc", "song.wrk"},
         false,
         "Section '[STREAM]'\nERROR: Cannot write .WRK file, song.wrk\n",
         Target::Removed},
        // The compilation stops after the voice whose output was lost.
        {"scorecomp", "song.sc", bigScore(), {"song.sc"}, true, "cannot write standard output\n", Target::None},
        {"smfscore", "song.mid", bigMidiFile(), {"song.mid"}, true, "cannot write standard output\n", Target::None},
        // The notes' events record is larger than the limit.
        {"midiwrk",
         "song.mid",
         bigMidiFile(20000),
         {"song.mid", "song.wrk"},
         false,
         "ERROR: Cannot write work file song.wrk\a\n",
         Target::Removed},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir / c.sourceName, c.source);
        // wrkcopyist's clef question is answered from standard input.
        RunOptions full{.stdoutPath = "/dev/full", .fileLimit = RLIM_INFINITY};
        RunOptions limited{.stdoutPath = "", .fileLimit = 100000};
        RunResult r = run(c.program, c.args, "t", dir.path(), c.stdoutFull ? full : limited);
        EXPECT_EQ(r.status, 1) << c.program;
        EXPECT_EQ(r.err, c.err) << c.program;
        if (c.target == Target::Removed) {
            EXPECT_FALSE(fileExists(dir / c.args[1])) << c.program;
        }
    }
}

// ---- an input that cannot be read

// Reading a process's own memory at offset 0 fails (nothing is mapped there),
// which gives an input whose every read is an error.
bool readErrorsAvailable()
{
    int fd = ::open("/proc/self/mem", O_RDONLY);
    char c;
    bool failing = fd >= 0 && ::read(fd, &c, 1) < 0;
    if (fd >= 0)
        ::close(fd);
    return failing;
}

TEST(Faults, AnInputThatCannotBeRead)
{
    if (!readErrorsAvailable())
        GTEST_SKIP() << "no input with read errors on this system";
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        // The header cannot be read, so the file is no work file; the target is left empty.
        {"wrkexport", {"mem.WRK", "out.asc"}, "ERROR: Not a Quimbala 2.0 file \a\n"},
        {"wrkcopyist", {"mem.WRK", "out.str"}, "Not a Quimbala 2.0 file...\a\n"},
        {"wrkmidi", {"mem.WRK", "out.mid"}, "ERROR: Not a Quimbala 2.0 file \a\n"},
        {"wrkroll", {"mem.WRK", "out.svg"}, "ERROR: Not a Quimbala 2.0 file \a\n"},
        {"wrkimport", {"mem.ASC", "out.wrk"}, "ERROR: Cannot read ASCII file, mem.ASC\n"},
        {"scorecomp", {"mem.sc"}, "[0] ^\nerror: near line [0]: cannot read the score file\n"},
        // The reader knows no read error: the input ends before its first chunk.
        {"smfscore", {"mem.mid"}, "fatal error: EOF while expecting MThd\n"},
        {"midiwrk", {"mem.mid", "out.wrk"}, "ERROR: Not a MIDI file: expecting MThd at byte 0\a\n"},
    };
    TempDir dir;
    for (const char* name : {"mem.WRK", "mem.ASC", "mem.sc", "mem.mid"})
        ASSERT_EQ(::symlink("/proc/self/mem", (dir / name).c_str()), 0);
    for (const auto& c : cases) {
        RunResult r = run(c.program, c.args, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.program;
        EXPECT_EQ(r.err, c.err) << c.program;
    }
}

// ---- input files cut at every byte

// A small work file with a record of every type the readers know, and more.
std::string sampleWorkFile()
{
    return WorkBuilder()
        .vars(defaultVarsBody())
        .tempoMap({{0, 120}})
        .meterMap({{1, 3, 2, 0}})
        .sysex(1, 0, "on", "\xF0\xF7")
        .trackStats(1, "Piano", "", 0, 0, 0, 0, 1)
        .trackEvents(1, {{0, 0x90, 60, 100, 119}, {120, 0xB0, 7, 100, 0}, {240, 0x91, 64, 90, 60}})
        .record(7, "r")
        .record(8, "c")
        .record(9, "o")
        .record(42, "?")
        .end()
        .str();
}

// How a reader of work files fails on a file that is no work file.
struct WorkReader {
    const char* program;
    const char* target;
    const char* notAWorkFile;
};

class EveryCutOfAWorkFile : public ::testing::TestWithParam<WorkReader> {};

// Every cut of the work file before its last byte: a cut inside the header is
// not a work file and leaves the target empty; every later cut is a truncated
// file, whose partial output is removed.
TEST_P(EveryCutOfAWorkFile, IsRefusedOrTruncated)
{
    const WorkReader& p = GetParam();
    const std::string work = sampleWorkFile();
    const std::size_t headerSize = 11;
    TempDir dir;
    for (std::size_t n = 0; n < work.size(); ++n) {
        writeFile(dir / "song.wrk", work.substr(0, n));
        // wrkcopyist's clef question is answered from standard input.
        RunResult r = run(p.program, {"song.wrk", p.target}, "tttt", dir.path());
        std::string where = "cut at " + std::to_string(n);
        ASSERT_EQ(r.status, 1) << where;
        EXPECT_FALSE(sanitizerReported(r.err)) << where;
        if (n < headerSize) {
            EXPECT_EQ(r.err, p.notAWorkFile) << where;
            EXPECT_EQ(readFile(dir / p.target), "") << where;
        } else {
            EXPECT_TRUE(r.out.ends_with(kTruncated)) << where;
            EXPECT_EQ(r.err.find('\a'), std::string::npos) << where;                           // no other fatal message
            EXPECT_EQ(r.err.find(std::string(p.program) + ": "), std::string::npos) << where;  // nor losses
            EXPECT_FALSE(fileExists(dir / p.target)) << where;
        }
        ::unlink((dir / p.target).c_str());
    }
    // The whole file converts: the cuts fail for being cuts.
    writeFile(dir / "song.wrk", work);
    EXPECT_EQ(run(p.program, {"song.wrk", p.target}, "tttt", dir.path()).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, EveryCutOfAWorkFile,
                         ::testing::Values(WorkReader{"wrkexport", "song.asc", "ERROR: Not a Quimbala 2.0 file \a\n"},
                                           WorkReader{"wrkcopyist", "song.str", "Not a Quimbala 2.0 file...\a\n"},
                                           WorkReader{"wrkmidi", "song.mid", "ERROR: Not a Quimbala 2.0 file \a\n"},
                                           WorkReader{"wrkroll", "song.svg", "ERROR: Not a Quimbala 2.0 file \a\n"}),
                         [](const auto& test) { return std::string(test.param.program); });

// Every cut of a MIDI file ends with one of the reader's messages for an input
// that ends too early, and the tracks finished before the cut stay written;
// a copy with damaged bytes ends with status 0 or 1, never with a signal.
TEST(Faults, EveryCutOrDamageOfAMidiFileEndsWithItsStatus)
{
    Track first = Track()
                      .meta(0, 0x03, "name")
                      .tempo(0, 500000)
                      .meta(0, 0x58, bytes({3, 2, 24, 8}))
                      .meta(0, 0x59, bytes({0xFD, 0}))
                      .noteOn(0, 0, 60, 64)
                      .event(0, {64, 64})
                      .event(48, {0x80, 60, 0})
                      .event(0, {0xE0, 0, 64})
                      .event(10, {0xA0, 60, 5})
                      .event(0, {0xD0, 7})
                      .sysex(0, 0xF0, bytes({0x43, 0xF7}))
                      .endOfTrack(48);
    Track second = Track().event(0, {0xC0, 5}).event(0, {6}).endOfTrack();
    const std::string file = midiFile(1, 96, {first, second});
    const std::string endings[] = {"fatal error: premature EOF\n", "fatal error: EOF while expecting MThd\n",
                                   "fatal error: EOF while expecting MTrk\n"};
    const std::size_t secondTrackAt = file.size() - second.chunk().size();
    TempDir dir;
    for (std::size_t n = 0; n < file.size(); ++n) {
        writeFile(dir / "song.mid", file.substr(0, n));
        RunResult r = run("smfscore", {"song.mid"}, "", dir.path());
        std::string where = "cut at " + std::to_string(n);
        ASSERT_EQ(r.status, 1) << where;
        EXPECT_NE(std::find(std::begin(endings), std::end(endings), r.err), std::end(endings))
            << where << ": " << r.err;
        bool firstVoiceWritten = r.out.find("vco track0") != std::string::npos;
        EXPECT_EQ(firstVoiceWritten, n >= secondTrackAt) << where;
    }
    std::uint32_t seed = 12345;
    for (int k = 0; k < 100; ++k) {
        std::string damaged = file;
        for (int flips = 0; flips < 3; ++flips) {
            seed = seed * 1103515245u + 12345u;
            damaged[14 + (seed >> 8) % (file.size() - 14)] = static_cast<char>(seed >> 24);
        }
        writeFile(dir / "song.mid", damaged);
        RunResult r = run("smfscore", {"song.mid"}, "", dir.path());
        EXPECT_TRUE(r.status == 0 || r.status == 1) << "damage " << k << ": status " << r.status;
    }
    writeFile(dir / "song.mid", file);
    EXPECT_EQ(run("smfscore", {"song.mid"}, "", dir.path()).status, 0);
}

// Every cut of a MIDI file is refused by midiwrk as one cut short (or, cut
// before its header, as no MIDI file), and leaves no work file.
TEST(Faults, EveryCutOfAMidiFileIsRefusedByMidiwrk)
{
    Track first = Track().meta(0, 0x03, "name").tempo(0, 500000).noteOn(0, 0, 60, 64).event(48, {0x80, 60, 0});
    const std::string file = midiFile(1, 96,
                                      {first.sysex(0, 0xF0, bytes({0x43, 0xF7})).endOfTrack(48),
                                       Track().event(0, {0xC0, 5}).event(0, {6}).endOfTrack()});
    TempDir dir;
    for (std::size_t n = 0; n < file.size(); ++n) {
        writeFile(dir / "song.mid", file.substr(0, n));
        RunResult r = run("midiwrk", {"song.mid", "song.wrk"}, "", dir.path());
        std::string where = "cut at " + std::to_string(n);
        ASSERT_EQ(r.status, 1) << where;
        bool told = r.err.starts_with("ERROR: MIDI file cut short: ") || r.err.starts_with("ERROR: Not a MIDI file: ");
        EXPECT_TRUE(told) << where << ": " << r.err;
        EXPECT_FALSE(fileExists(dir / "song.wrk")) << where;
    }
    writeFile(dir / "song.mid", file);
    EXPECT_EQ(run("midiwrk", {"song.mid", "song.wrk"}, "", dir.path()).status, 0);
}

// ---- the text-ending byte and NUL bytes in text inputs

TEST(Faults, TextEndingAndNulBytesInTextInputs)
{
    const struct {
        const char* what;
        const char* program;
        std::vector<std::pair<std::string, std::string>> files;  // name, contents; the first is the source
        int status;
        std::string errPart;  // found in standard error
        std::string outPart;  // found in standard output
    } cases[] = {
        // The counted line after the 0x1A is missing, and so is everything after it.
        {"0x1A inside a counted section",
         "wrkimport",
         {{"song.asc", "[STREAM]\n1\n2\n0 0 N 60 64 1\n\x1A"
                       "0 0 N 61 64 1\n[END]\n"}},
         0,
         "SYNTAX ERROR line 4: Bad number of data parameters in [STREAM]\n \n",
         ""},
        // A 0x1A ends the text of the include file only; the main file goes on.
        {"0x1A in an include file",
         "scorecomp",
         {{"song.sc", "VCO\n@include inc.sc\nG q\nEND\n"},
          {"inc.sc", "C q\n\x1A"
                     "D q\n"}},
         0,
         "",
         "0 0 N 60 64 119\r\n0 120 N 67 64 119\r\n[END]\r\n"},
        // A NUL byte is an invalid character: the input ends there, inside a voice.
        {"NUL in an include file",
         "scorecomp",
         {{"song.sc", "VCO\n@include inc.sc\nG q\nEND\n"}, {"inc.sc", "C q\nD\0 q\n"s}},
         2,
         "include file <inc.sc>\n[1] C q\n[2] D\0^ q\nsyntax error near line [2] \n"s,
         ""},
        {"NUL between voices",
         "scorecomp",
         {{"song.sc", "VCO\nEND\n\0VCO\n"s}},
         0,
         "warning: [3]: input ends at an invalid character",
         "[END]\r\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& [name, contents] : c.files)
            writeFile(dir / name, contents);
        std::vector<std::string> args{c.files[0].first};
        if (std::string(c.program) == "wrkimport")
            args.push_back("song.wrk");
        RunResult r = run(c.program, args, "", dir.path());
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.out.find(c.outPart), std::string::npos) << c.what << ": " << r.out;
    }
}

}  // namespace
