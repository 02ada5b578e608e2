// The programs in a chain, as users run them: a MIDI file through smfscore
// and scorecomp, score text through wrkimport into a work file, and that work
// file out again through wrkexport, wrkcopyist and wrkmidi.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <tuple>

#include "fixtures/midi.hpp"
#include "fixtures/work.hpp"
#include "support/run.hpp"

using namespace fixtures;
using namespace testsupport;

namespace {

// The event lines of an ASCII text, without CRs, each as "channel time letter data...".
std::vector<std::string> eventLines(const std::string& asc)
{
    std::vector<std::string> lines;
    std::istringstream in(asc);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::istringstream words(line);
        std::string channel, time, letter;
        if (words >> channel >> time >> letter && letter.size() == 1 &&
            std::string("NKCPMWX").find(letter[0]) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

std::int32_t int32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return static_cast<std::int32_t>(v);
}

std::int16_t int16At(const std::string& bytes, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                 << 8);
}

// A note as a listener hears it: start, key, velocity, length.
using Note = std::tuple<long, int, int, long>;

// The notes of every track of a MIDI file as midicsv reads it, each Note On
// paired with the first Note Off (or Note On of velocity 0) of its track,
// channel and key after it; in order of time, then key.
std::vector<Note> notesOf(const std::string& path)
{
    RunResult r = run("/bin/sh", {"-c", "midicsv \"$0\"", path});
    EXPECT_EQ(r.status, 0) << "midicsv: " << r.err;
    std::vector<Note> notes;
    std::map<std::tuple<int, int, int>, std::vector<std::pair<long, int>>> sounding;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int track, channel, key, velocity;
        long time;
        std::string kind;
        char comma;
        if (!(fields >> track >> comma >> time >> comma >> kind >> channel >> comma >> key >> comma >> velocity))
            continue;
        auto& started = sounding[{track, channel, key}];
        bool on = kind == "Note_on_c," && velocity > 0;
        if (on)
            started.push_back({time, velocity});
        else if ((kind == "Note_on_c," || kind == "Note_off_c,") && !started.empty()) {
            notes.push_back({started.front().first, key, started.front().second, time - started.front().first});
            started.erase(started.begin());
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

class Chain : public ::testing::Test {
protected:
    // Runs a program in the test's folder; standard output goes to `stdoutFile` when given.
    RunResult step(const std::string& program, const std::vector<std::string>& args, const std::string& stdoutFile = "",
                   const std::string& input = "")
    {
        RunResult r = run(program, args, input, dir.path());
        if (!stdoutFile.empty())
            writeFile(dir / stdoutFile, r.out);
        return r;
    }
    TempDir dir;
};

// Division 120 makes one tick one tick on both sides: smfscore scales by
// 120 / 24 = 5 and scorecomp multiplies by its default scale of 5.
std::string songMidi()
{
    Track conductor;
    conductor.tempo(0, 500000)
        .meta(0, 0x58, bytes({3, 2, 24, 8}))
        .meta(0, 0x59, bytes({2, 0}))  // D major
        .endOfTrack(480);
    Track notes;
    notes.event(0, {0xC0, 5})
        .event(0, {0xB0, 7, 100})
        .noteOn(0, 0, 62, 100)
        .noteOn(0, 0, 66, 90)  // a chord with the D
        .noteOff(120, 0, 62)
        .noteOff(0, 0, 66)
        .noteOn(0, 0, 65, 80)  // F natural, in the key of D
        .event(60, {0xB0, 10, 30})
        .event(0, {0xC0, 6})  // a program change in the middle of the note
        .noteOn(60, 0, 65, 0)
        .event(120, {0xE0, 0x00, 0x40})  // after a gap: the wheel's centre
        .noteOn(0, 0, 60, 70)
        .noteOff(120, 0, 60)
        .endOfTrack(0);
    return midiFile(1, 120, {conductor, notes});
}

TEST_F(Chain, MidiFileToScoreToAsciiKeepsEveryNote)
{
    writeFile(dir / "song.mid", songMidi());
    RunResult score = step("smfscore", {"song.mid"}, "song.sc");
    ASSERT_EQ(score.status, 0) << score.err;
    RunResult asc = step("scorecomp", {"song.sc"});
    ASSERT_EQ(asc.status, 0) << asc.err;
    EXPECT_EQ(asc.err, "");

    // Lengths are written one tick short; the key of D does not turn F into F sharp;
    // neither the tempo, key and meter statements nor the program change lengthen a note.
    const std::vector<std::string> expected = {
        "1 0 P 5",       "1 0 C 7 100", "1 0 N 62 100 119", "1 0 N 66 90 119",   "1 120 N 65 80 119",
        "1 180 C 10 30", "1 180 P 6",   "1 360 W 0 64",     "1 360 N 60 70 119",
    };
    EXPECT_EQ(eventLines(asc.out), expected);
    EXPECT_NE(asc.out.find("[END]"), std::string::npos);
}

TEST_F(Chain, DurationNamesAndNumbersCompileAlike)
{
    writeFile(dir / "song.mid", songMidi());
    step("smfscore", {"song.mid"}, "plain.sc");
    step("smfscore", {"-t", "song.mid"}, "named.sc");
    EXPECT_NE(readFile(dir / "plain.sc"), readFile(dir / "named.sc"));
    RunResult plain = step("scorecomp", {"plain.sc"});
    RunResult named = step("scorecomp", {"named.sc"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(named.out, plain.out);
}

TEST_F(Chain, StepsBeyondTheCompilersLargestNumberKeepTheirTime)
{
    // 200,000 ticks at division 24 (scale 1) between the two notes.
    Track track;
    track.noteOn(0, 0, 60, 64).noteOff(24, 0, 60).noteOn(199976, 0, 62, 64).noteOff(24, 0, 62).endOfTrack(40000);
    writeFile(dir / "long.mid", midiFile(0, 24, {track}));
    ASSERT_EQ(step("smfscore", {"long.mid"}, "long.sc").status, 0);
    RunResult asc = step("scorecomp", {"-s", "1", "long.sc"});
    ASSERT_EQ(asc.status, 0) << asc.err;
    EXPECT_EQ(asc.err, "");
    EXPECT_EQ(eventLines(asc.out), (std::vector<std::string>{"0 0 N 60 64 23", "0 200000 N 62 64 23"}));
}

// A score with chords, ties, a key, bends, controllers and seventeen voices.
std::string richScore()
{
    std::string score = "# a rich score\n"
                        "VCO Lead\n"
                        "\tpatch 12\n"
                        "\tC 0,q 100\n\tE 0,q\n\tG q\n"
                        "\tkey F\n\tB e\n\ttie e\n"
                        "\tccont s 7 90\n"
                        "\tbend 0 128\n\tbend e 255\n"
                        "\trest 30000\n"
                        "\tnote HC 0x10 0x7F\n"
                        "end\n";
    for (int v = 1; v < 17; ++v)
        score += "vco\n\tLLC q," + std::to_string(v) + "\nend\n";
    return score;
}

TEST_F(Chain, CompiledScoreImportsWithoutASyntaxErrorAndExportsTheSameEvents)
{
    writeFile(dir / "rich.sc", richScore());
    RunResult asc = step("scorecomp", {"rich.sc"}, "rich.asc");
    ASSERT_EQ(asc.status, 0) << asc.err;
    RunResult import = step("wrkimport", {"rich.asc", "rich.wrk"});
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.err.find("SYNTAX ERROR"), std::string::npos) << import.err;
    RunResult exported = step("wrkexport", {"rich.wrk", "back.asc"});
    ASSERT_EQ(exported.status, 0) << exported.err;

    // The same events come back, the voice number standing as its channel (low four bits).
    std::vector<std::string> compiled = eventLines(asc.out);
    std::vector<std::string> back = eventLines(readFile(dir / "back.asc"));
    ASSERT_EQ(compiled.size(), 9u + 16u);
    ASSERT_EQ(back.size(), compiled.size());
    for (std::size_t k = 0; k < back.size(); ++k) {
        std::istringstream words(compiled[k]);
        int voice;
        std::string rest;
        words >> voice;
        std::getline(words, rest);
        EXPECT_EQ(back[k], std::to_string(voice & 15) + rest) << k;
    }
    // Every voice became a selected track.
    std::string text = readFile(dir / "back.asc");
    std::size_t selected = 0;
    for (std::size_t at = text.find(" *\r\n"); at != std::string::npos; at = text.find(" *\r\n", at + 1))
        ++selected;
    EXPECT_EQ(selected, 17u);
}

TEST_F(Chain, CompiledScoreBecomesCopyistNotes)
{
    writeFile(dir / "duo.sc", "vco Upper\n\tE q 90\n\tG 0,h\n\tC h\nend\nvco Lower\n\tLC w\nend\n");
    ASSERT_EQ(step("scorecomp", {"duo.sc"}, "duo.asc").status, 0);
    std::string asc = readFile(dir / "duo.asc");
    // The sequencer's key of A comes from a [VARS] section.
    writeFile(dir / "duo.asc",
              asc.substr(0, asc.find("[TRACK]")) + "[VARS]\r\nKeySig=9\r\n" + asc.substr(asc.find("[TRACK]")));
    ASSERT_EQ(step("wrkimport", {"duo.asc", "duo.wrk"}).status, 0);
    RunResult copy = step("wrkcopyist", {"duo.wrk", "duo.str"}, "", "tb");
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_NE(copy.out.find("Enter clef for track 2\n"), std::string::npos);

    std::string str = readFile(dir / "duo.str");
    ASSERT_EQ(str.size(), 254u + 10 * (4 + 2));
    EXPECT_EQ(int16At(str, 0), 2);  // tracks
    EXPECT_EQ(int16At(str, 8), 3);  // three sharps
    EXPECT_EQ(str.substr(14, 3), "tbt");
    // pitch, start and duration of each note record: ticks times 21, lengths one tick short.
    const std::int32_t records[][3] = {
        {4, 0, 119 * 21}, {7, 2520, 239 * 21}, {0, 2520, 239 * 21}, {0, 2520, -1}, {-12, 0, 479 * 21}, {-12, 0, -1},
    };
    for (std::size_t k = 0; k < std::size(records); ++k) {
        std::size_t at = 254 + 10 * k;
        EXPECT_EQ(int16At(str, at), records[k][0]) << k;
        EXPECT_EQ(int32At(str, at + 2), records[k][1]) << k;
        EXPECT_EQ(int32At(str, at + 6), records[k][2]) << k;
    }
}

TEST_F(Chain, BothWorkFileReadersTellTheSameStory)
{
    std::string work = WorkBuilder().record(9, "offsets").record(77, "x").trackEvents(1, {}).str();
    writeFile(dir / "cut.wrk", work);
    RunResult exported = step("wrkexport", {"cut.wrk", "cut.asc"});
    RunResult copied = step("wrkcopyist", {"cut.wrk", "cut.str"});
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(copied.status, 1);
    auto tail = [](const std::string& out) { return out.substr(out.find("Unknown record type 77")); };
    EXPECT_EQ(tail(exported.out), tail(copied.out));
    EXPECT_FALSE(fileExists(dir / "cut.asc"));
    EXPECT_FALSE(fileExists(dir / "cut.str"));
}

TEST_F(Chain, MidiFileToWorkFileAndBack)
{
    writeFile(dir / "song.mid", songMidi());
    step("smfscore", {"song.mid"}, "song.sc");
    ASSERT_EQ(step("scorecomp", {"song.sc"}, "song.asc").status, 0);
    RunResult import = step("wrkimport", {"song.asc", "song.wrk"});
    ASSERT_EQ(import.status, 0);
    EXPECT_EQ(import.err.find("SYNTAX ERROR"), std::string::npos);
    ASSERT_EQ(step("wrkexport", {"song.wrk", "again.asc"}).status, 0);
    ASSERT_EQ(step("wrkimport", {"again.asc", "again.wrk"}).status, 0);
    EXPECT_EQ(readFile(dir / "again.wrk"), readFile(dir / "song.wrk"));
}

// A song at 256 ticks to the quarter, a division that is no multiple of 24:
// key and channel pressure, drums on MIDI channel 10 in the melody's track,
// a change of tempo and of meter, a key. Through smfscore -c, scorecomp -m
// and wrkimport, the work file keeps every one of them at 120 ticks to the
// quarter.
TEST_F(Chain, AMidiFileKeepsItsMusicIntoTheWorkFile)
{
    Track conductor;
    conductor.tempo(0, 500000)
        .meta(0, 0x58, bytes({4, 2, 24, 8}))
        .meta(0, 0x59, bytes({0xFD, 0}))  // E flat major
        .tempo(512, 400000)
        .meta(512, 0x58, bytes({3, 2, 24, 8}))  // 3/4 from the second measure, at tick 1024
        .endOfTrack(0);
    Track band;
    band.noteOn(0, 0, 63, 100)
        .noteOn(0, 9, 36, 120)  // bass drum
        .event(64, {0xA0, 63, 50})
        .noteOff(64, 9, 36)
        .event(0, {0xD0, 70})
        .noteOff(128, 0, 63)
        .noteOn(0, 9, 38, 90)  // snare
        .noteOff(256, 9, 38)
        .event(0, {0xB9, 7, 99})
        .endOfTrack(0);
    writeFile(dir / "song.mid", midiFile(1, 256, {conductor, band}));
    ASSERT_EQ(step("smfscore", {"-c", "song.mid"}, "song.sc").status, 0);
    RunResult compiled = step("scorecomp", {"-m", "song.sc"}, "song.asc");
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    RunResult imported = step("wrkimport", {"song.asc", "song.wrk"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err.find("SYNTAX ERROR"), std::string::npos) << imported.err;
    ASSERT_EQ(step("wrkexport", {"song.wrk", "back.asc"}).status, 0);
    std::string back = readFile(dir / "back.asc");

    const std::vector<std::string> expected = {
        "0 0 N 63 100 119", "9 0 N 36 120 59", "0 30 K 63 50", "0 60 M 70", "9 120 N 38 90 119", "9 240 C 7 99",
    };
    EXPECT_EQ(eventLines(back), expected) << back;
    EXPECT_NE(back.find(crlf("[TEMPOMAP]\n2\n0 120\n240 150\n")), std::string::npos) << back;
    EXPECT_NE(back.find(crlf("[METERMAP]\n2\n1 4/4\n2 3/4\n")), std::string::npos) << back;
    EXPECT_NE(back.find(crlf("\nKeySig=3\n")), std::string::npos) << back;
}

// A MIDI file through smfscore, scorecomp and wrkimport into a work file,
// and out again through wrkmidi at the division of the chain: the notes come
// back at their times with their keys and velocities, and each one tick
// shorter, since scorecomp writes every length one tick short.
TEST_F(Chain, MidiFileThroughTheWorkFileBackToAMidiFile)
{
    writeFile(dir / "song.mid", songMidi());
    ASSERT_EQ(step("smfscore", {"song.mid"}, "song.sc").status, 0);
    ASSERT_EQ(step("scorecomp", {"song.sc"}, "song.asc").status, 0);
    ASSERT_EQ(step("wrkimport", {"song.asc", "song.wrk"}).status, 0);
    RunResult back = step("wrkmidi", {"-d", "120", "song.wrk", "back.mid"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.err, "");

    std::vector<Note> expected = notesOf(dir / "song.mid");
    ASSERT_EQ(expected.size(), 4u);
    for (Note& note : expected)
        std::get<3>(note) -= 1;
    EXPECT_EQ(notesOf(dir / "back.mid"), expected);
}

}  // namespace
