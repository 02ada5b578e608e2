// wrkmidi's own behaviour: its -d option, the MIDI events that come out of
// small work files, the lines that tell what was lost, and its failures.
// Every MIDI file is read back twice, by Debian's midicsv and by the
// project's own reader, and both must give the expected events: a file that
// only this project can read fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include "fixtures/work.hpp"
#include "smf/read.hpp"
#include "support/run.hpp"

using namespace fixtures;
using namespace testsupport;

namespace {

// ---- the two readers, both writing midicsv's lines

std::vector<std::string> readByMidicsv(const std::string& path)
{
    // The path is passed as an argument and becomes $0 of the shell command, so blanks or quotes
    // in it need no escaping. If midicsv is not installed, `command -v` fails and so does the
    // status check below.
    RunResult r = run("/bin/sh", {"-c", "command -v midicsv >/dev/null && midicsv \"$0\"", path});
    EXPECT_EQ(r.status, 0) << "midicsv is missing (scripts/install-tools installs it) or refused the file: " << r.err;
    return linesOf(r.out);
}

// Every value gets its separator in front, so the result can be added straight to an event's name:
// {3, 60, 100} gives ", 3, 60, 100".
std::string joined(std::initializer_list<long> values)
{
    std::string text;
    for (long v : values)
        text += ", " + std::to_string(v);
    return text;
}

// Copies the bytes without any escaping, while midicsv doubles quotes and escapes unprintable
// characters. Names in these tests therefore have to be plain text, or the two listings would
// differ.
std::string quoted(std::size_t n, const smf::Byte* d)
{
    return ", \"" + std::string(reinterpret_cast<const char*>(d), n) + "\"";
}

// The count comes first, then each byte in decimal: the bytes 43 10 F7 in hex give ", 3, 67, 16,
// 247".
std::string byteList(std::size_t n, const smf::Byte* d)
{
    std::string text = ", " + std::to_string(n);
    for (std::size_t k = 0; k < n; ++k)
        text += ", " + std::to_string(d[k]);
    return text;
}

// The project's reader, writing its hooks' calls as midicsv's lines.
class Listing : public smf::MidiHooks {
public:
    // Keeps a reference to the bytes, not a copy, so the string must outlive the Listing.
    explicit Listing(const std::string& midi) : input_(midi) {}

    std::vector<std::string> read()
    {
        // Mf_read pulls its input through Mf_getc and calls the other hooks as it goes, so lines_
        // is filled in file order. The last line is added here because midicsv ends its listing
        // with one and no hook stands for it. An object reads once: at_, track_ and lines_ are not
        // reset.
        smf::Mf_read(reading_, *this);
        lines_.push_back("0, 0, End_of_file");
        return lines_;
    }

private:
    using Byte = smf::Byte;

    // Takes the tick from the reader's running state, so it is right only when called from within
    // a hook.
    void add(const std::string& kind, const std::string& rest = "")
    {
        lines_.push_back(std::to_string(track_) + ", " + std::to_string(reading_.Mf_currentTime) + ", " + kind + rest);
    }

    // The cast turns the byte 0xFF, which starts every meta event, into 255; as a negative char it
    // would look like -1, the end of the input.
    int Mf_getc() override { return at_ < input_.size() ? static_cast<unsigned char>(input_[at_++]) : -1; }
    // Anything the reader objects to fails the test, even where its listing agrees with midicsv's.
    void Mf_onError(std::string_view message) override { ADD_FAILURE() << "the project's reader: " << message; }
    void Mf_onHeader(std::int16_t f, std::int16_t t, std::int16_t d) override
    {
        lines_.push_back("0, 0, Header" + joined({f, t, d}));
    }
    // Counts up before writing, so the first track is 1, as in midicsv's listing; 0 stays for the
    // lines that belong to the whole file.
    void Mf_onTrackStart() override { lines_.push_back(std::to_string(++track_) + ", 0, Start_track"); }
    void Mf_onNoteOff(std::int16_t c, std::int16_t k, std::int16_t v) override { add("Note_off_c", joined({c, k, v})); }
    void Mf_onNoteOn(std::int16_t c, std::int16_t k, std::int16_t v) override { add("Note_on_c", joined({c, k, v})); }
    void Mf_onKeyPressure(std::int16_t c, std::int16_t k, std::int16_t v) override
    {
        add("Poly_aftertouch_c", joined({c, k, v}));
    }
    void Mf_onController(std::int16_t c, std::int16_t n, std::int16_t v) override
    {
        add("Control_c", joined({c, n, v}));
    }
    void Mf_onProgram(std::int16_t c, std::int16_t p) override { add("Program_c", joined({c, p})); }
    void Mf_onChannelPressure(std::int16_t c, std::int16_t v) override { add("Channel_aftertouch_c", joined({c, v})); }
    void Mf_onPitchBend(std::int16_t c, std::int16_t lo, std::int16_t hi) override
    {
        // Joins two 7-bit halves, the low one first: 0 and 64 give 8192, the centre position, and
        // 127 and 127 give 16383.
        add("Pitch_bend_c", joined({c, lo | hi << 7}));
    }
    // The sysex message begins with its F0, which midicsv leaves out.
    void Mf_onSysex(std::size_t n, const Byte* d) override { add("System_exclusive", byteList(n - 1, d + 1)); }
    // An escape event has no F0 to leave out, so its bytes are listed from the first one on.
    void Mf_onArbitrary(std::size_t n, const Byte* d) override { add("System_exclusive_packet", byteList(n, d)); }
    void Mf_onText(std::int16_t type, std::size_t n, const Byte* d) override
    {
        // wrkmidi's names use types 3 and 1. Any other type gets a word that midicsv does not
        // write, so an unexpected text event makes the listings differ.
        add(type == 3 ? "Title_t" : type == 1 ? "Text_t" : "Meta_" + std::to_string(type), quoted(n, d));
    }
    void Mf_onEndOfTrack() override { add("End_track"); }
    void Mf_onTempo(std::uint32_t t) override { add("Tempo", joined({static_cast<long>(t)})); }
    void Mf_onTimeSignature(std::int16_t n, std::int16_t d, std::int16_t c, std::int16_t b) override
    {
        add("Time_signature", joined({n, d, c, b}));
    }
    void Mf_onKeySignature(std::int16_t sf, std::int16_t minor) override
    {
        // The first number counts sharps, or flats when it is negative: -3 is three flats.
        add("Key_signature", joined({sf}) + (minor ? ", \"minor\"" : ", \"major\""));
    }

    // A reference, valid only while the caller's string lives.
    const std::string& input_;
    std::size_t at_ = 0;
    // 0 until the first track starts, then the number of the track being read.
    int track_ = 0;
    smf::MidiReading reading_;
    std::vector<std::string> lines_;
};

std::vector<std::string> readByProject(const std::string& midi)
{
    // The Listing lives only within this expression, and the string it refers to outlives it as
    // the caller's argument.
    return Listing(midi).read();
}

// ---- running wrkmidi

// A track's lines as "tick, kind, values", without the track number and its Start_track.
using TrackLines = std::vector<std::string>;

struct Midi {
    std::string header;              // "format, tracks, division"
    // One entry for each Start_track line, in file order, so tracks[k] is the file's track k + 1.
    std::vector<TrackLines> tracks;  // the conductor first
};

// The lines of midicsv's listing, grouped by track.
Midi grouped(const std::vector<std::string>& listing)
{
    Midi midi;
    for (const std::string& line : listing) {
        // For "2, 480, Note_on_c, 3, 60, 100" the track is 2 and `rest` is "480, Note_on_c, 3, 60,
        // 100", the form in which the tests write their expected lines.
        std::size_t first = line.find(", ");
        std::size_t second = line.find(", ", first + 2);
        int track = std::stoi(line.substr(0, first));
        std::string rest = line.substr(first + 2);
        // "0, Header, " is 11 characters long, which leaves "1, 2, 120" of the header line. The
        // End_of_file line carries track 0 and is dropped by the test on `track` below. An event
        // line needs its Start_track line before it, since it goes to the last track begun.
        if (rest.starts_with("0, Header, "))
            midi.header = rest.substr(11);
        else if (rest == "0, Start_track")
            midi.tracks.emplace_back();
        else if (track > 0 && second != std::string::npos)
            midi.tracks.back().push_back(rest);
    }
    return midi;
}

class WrkMidi : public ::testing::Test {
protected:
    // Converts a work file given as bytes, with the options given; the MIDI
    // file, read by both readers, comes back in `midi` after a complete conversion.
    RunResult convert(const std::string& work, std::vector<std::string> options = {})
    {
        writeFile(dir / "song.wrk", work);
        ::unlink((dir / "song.mid").c_str());
        // The options go before the two names: from the first name on, wrkmidi takes every word
        // for a name.
        options.push_back("song.wrk");
        options.push_back("song.mid");
        RunResult r = run("wrkmidi", options, "", dir.path());
        // Emptied before every run, so after a failed conversion a test cannot find the tracks of
        // the one before.
        midi = {};
        // Only a complete conversion leaves a file to read. The readers check each other here, and
        // the tests then compare just the one grouped listing.
        if (r.status == 0) {
            std::vector<std::string> listing = readByMidicsv(dir / "song.mid");
            EXPECT_EQ(readByProject(readFile(dir / "song.mid")), listing);
            midi = grouped(listing);
        }
        return r;
    }
    // The one track after the conductor.
    TrackLines onlyTrack() const
    {
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and this method
        // has one to return. The empty list below keeps a failed count from indexing past the end.
        EXPECT_EQ(midi.tracks.size(), 2u);
        return midi.tracks.size() > 1 ? midi.tracks[1] : TrackLines{};
    }

    TempDir dir;
    Midi midi;
};

const std::string kBanner = "\nQuimbala (TM) Release 2.0 .WRK ===> .MID File Conversion Utility\n";

TEST_F(WrkMidi, AnEmptySongIsAConductorTrackAlone)
{
    // Even a song without tracks gets the conductor track: the header reads format 1, one track
    // and the default division of 120.
    RunResult r = convert(WorkBuilder().end().str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(midi.header, "1, 1, 120");
    ASSERT_EQ(midi.tracks.size(), 1u);
    EXPECT_EQ(midi.tracks[0], TrackLines{"0, End_track"});
}

TEST_F(WrkMidi, EventsComeOutInTimeOrder)
{
    // A note becomes a Note On and a Note Off with velocity 64, at its time plus its length: 480 +
    // 120 = 600. At one tick the Note Offs of earlier notes come first, then the stored events in
    // stored order. A zero-length note is the exception: its Note Off follows its own Note On
    // directly, since placed with the others it would come before it.
    const struct {
        const char* what;
        // Each holds time, status, two data bytes and a length. The length counts for notes alone:
        // the 9 of the 0xA1 event leaves no trace, and neither does the second data byte of a
        // program or channel pressure event.
        std::vector<Event> events;
        // The End of Track is due at the tick of the last event written, Note Offs included. For
        // the latest time and the longest note that is 16777215 + 65535 = 16842750, more than a
        // work file's own 24-bit time can hold.
        TrackLines lines;
    } cases[] = {
        {"a note",
         {{480, 0x93, 60, 100, 120}},
         {"480, Note_on_c, 3, 60, 100", "600, Note_off_c, 3, 60, 64", "600, End_track"}},
        {"stored out of order, equal times kept in stored order",
         {{200, 0xB0, 7, 1, 0}, {100, 0xB0, 7, 2, 0}, {200, 0xB0, 7, 3, 0}, {0, 0xC0, 5, 0, 0}},
         {"0, Program_c, 0, 5", "100, Control_c, 0, 7, 2", "200, Control_c, 0, 7, 1", "200, Control_c, 0, 7, 3",
          "200, End_track"}},
        {"Note Offs of earlier notes before the events of their tick",
         {{0, 0x90, 60, 90, 120}, {120, 0x90, 62, 91, 120}, {120, 0xB0, 64, 127, 0}},
         {"0, Note_on_c, 0, 60, 90", "120, Note_off_c, 0, 60, 64", "120, Note_on_c, 0, 62, 91",
          "120, Control_c, 0, 64, 127", "240, Note_off_c, 0, 62, 64", "240, End_track"}},
        {"a zero-length note's Note Off right after its Note On",
         {{10, 0x90, 60, 90, 0}, {10, 0x90, 64, 80, 5}, {10, 0x91, 67, 70, 0}},
         {"10, Note_on_c, 0, 60, 90", "10, Note_off_c, 0, 60, 64", "10, Note_on_c, 0, 64, 80",
          "10, Note_on_c, 1, 67, 70", "10, Note_off_c, 1, 67, 64", "15, Note_off_c, 0, 64, 64", "15, End_track"}},
        {"Note Offs of one tick in the order of their Note Ons",
         {{100, 0x90, 62, 90, 50}, {0, 0x90, 60, 90, 150}, {100, 0x90, 61, 90, 50}},
         {"0, Note_on_c, 0, 60, 90", "100, Note_on_c, 0, 62, 90", "100, Note_on_c, 0, 61, 90",
          "150, Note_off_c, 0, 60, 64", "150, Note_off_c, 0, 62, 64", "150, Note_off_c, 0, 61, 64", "150, End_track"}},
        {"overlapping notes of one key as they are",
         {{0, 0x90, 60, 90, 100}, {50, 0x90, 60, 91, 100}},
         {"0, Note_on_c, 0, 60, 90", "50, Note_on_c, 0, 60, 91", "100, Note_off_c, 0, 60, 64",
          "150, Note_off_c, 0, 60, 64", "150, End_track"}},
        {"the longest note from the latest time",
         {{16777215, 0x9F, 127, 1, 65535}},
         {"16777215, Note_on_c, 15, 127, 1", "16842750, Note_off_c, 15, 127, 64", "16842750, End_track"}},
        {"every channel kind",
         {{0, 0xA1, 61, 80, 9},
          {1, 0xB5, 7, 100, 0},
          {2, 0xC9, 5, 77, 3},
          {3, 0xDA, 90, 1, 0},
          {4, 0xEE, 0, 64, 0},
          {5, 0xEF, 0x7F, 0x7F, 0}},
         {"0, Poly_aftertouch_c, 1, 61, 80", "1, Control_c, 5, 7, 100", "2, Program_c, 9, 5",
          "3, Channel_aftertouch_c, 10, 90", "4, Pitch_bend_c, 14, 8192", "5, Pitch_bend_c, 15, 16383",
          "5, End_track"}},
        {"no events", {}, {"0, End_track"}},
    };
    for (const auto& c : cases) {
        RunResult r = convert(WorkBuilder().trackEvents(1, c.events).end().str());
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(onlyTrack(), c.lines) << c.what;
    }
}

// A chord of more sounding notes than wrkmidi keeps in a plain list of Note
// Offs, many of them ending together, and notes after it.
TEST_F(WrkMidi, NoteOffsOfALargeChordInTimeOrder)
{
    // All 100 notes start at tick 0 and each has a key of its own, so a Note Off can be told from
    // every other by its key.
    const unsigned kChord = 100;
    std::vector<Event> events;
    TrackLines ons, offs;
    std::vector<std::pair<unsigned, unsigned>> ends;  // tick, key
    for (unsigned k = 0; k < kChord; ++k) {
        // 37 and 50 have no common factor, so the lengths 1 to 50 come up twice each, for keys k
        // and k + 50: keys 0 and 50 both end at tick 1, keys 1 and 51 at tick 38. That makes pairs
        // of Note Offs with equal ticks.
        unsigned dur = 1 + k * 37 % 50;
        events.push_back({0, 0x90, static_cast<std::uint8_t>(k), 90, static_cast<std::uint16_t>(dur)});
        ons.push_back("0, Note_on_c, 0, " + std::to_string(k) + ", 90");
        ends.emplace_back(dur, k);
    }
    // The sort must be stable and look at the tick alone: notes that end together keep the order
    // of their Note Ons, which is the order in which they were added.
    std::stable_sort(ends.begin(), ends.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto [tick, key] : ends)
        offs.push_back(std::to_string(tick) + ", Note_off_c, 0, " + std::to_string(key) + ", 64");
    // After the chord has ended, the later of two notes ends first, at 1005 + 2 = 1007 against
    // 1000 + 10 = 1010, so the queue must still sort after it was emptied.
    events.push_back({1000, 0x90, 60, 90, 10});
    events.push_back({1005, 0x90, 61, 90, 2});
    TrackLines lines = ons;
    lines.insert(lines.end(), offs.begin(), offs.end());
    lines.insert(lines.end(), {"1000, Note_on_c, 0, 60, 90", "1005, Note_on_c, 0, 61, 90",
                               "1007, Note_off_c, 0, 61, 64", "1010, Note_off_c, 0, 60, 64", "1010, End_track"});
    RunResult r = convert(WorkBuilder().trackEvents(1, events).end().str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(onlyTrack(), lines);
}

// A track of thousands of notes, some lone and some in chords of hundreds,
// of every length: the Note Offs' queue fills, empties, grows and turns into
// a heap and back many times over. The expected order is made here from the
// rule alone: by tick, a tick's Note Offs of earlier notes before its other
// events, each group in the order of the notes' Note Ons.
TEST_F(WrkMidi, ThousandsOfNotesOfAnyLengthInTimeOrder)
{
    // One expected line with its sort key. The text leaves out the tick, which is put in front
    // after sorting.
    struct Line {
        std::uint32_t tick;
        int group;  // 0 for the Note Offs of earlier notes, 1 for the events stored at the tick
        std::string text;
    };
    std::vector<Event> events;
    std::vector<Line> lines;
    // A fixed start value, so every run builds the same track. The order of the calls to next() is
    // part of this: moving one changes the whole track.
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::uint32_t time = 0;
    for (unsigned k = 0; k < 4000; ++k) {
        // Now and then a chord of 300 notes at one tick, else a step of a few ticks.
        bool chord = k % 1000 >= 500 && k % 1000 < 800;
        // For k from 500 to 799 in every thousand the time stands still, which makes four chords
        // of 300 notes. Otherwise it moves on by 0 to 7 ticks, so it never falls and the stored
        // events are in time order.
        time += chord ? 0 : next(8);
        // Every 97th note has length 0, inside chords too. Other chord notes last 1 to 2000 ticks
        // and outlive many later notes; lone notes last 0 to 39.
        auto dur = static_cast<std::uint16_t>(k % 97 == 0 ? 0 : chord ? 1 + next(2000) : next(40));
        auto key = static_cast<std::uint8_t>(next(128));
        auto channel = static_cast<std::uint8_t>(k % 16);
        events.push_back({time, static_cast<std::uint8_t>(0x90 | channel), key, 90, dur});
        std::string values = std::to_string(channel) + ", " + std::to_string(key);
        lines.push_back({time, 1, "Note_on_c, " + values + ", 90"});
        // A zero-length note's Note Off is put in the group of stored events. Since it is added
        // right behind its Note On, the stable sort keeps the two together; in group 0 it would
        // come before the note began.
        lines.push_back({time + dur, dur == 0 ? 1 : 0, "Note_off_c, " + values + ", 64"});
    }
    // Compares tick and group only. Lines equal in both stay in the order they were added, which
    // is the order of the Note Ons.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.group < b.group;
    });
    TrackLines expected;
    for (const Line& line : lines)
        expected.push_back(std::to_string(line.tick) + ", " + line.text);
    // After sorting, the last line has the highest tick, and the track ends there.
    expected.push_back(std::to_string(lines.back().tick) + ", End_track");
    RunResult r = convert(WorkBuilder().trackEvents(1, events).end().str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(onlyTrack(), expected);
}

TEST_F(WrkMidi, WhatAMidiTrackCannotHoldIsCounted)
{
    // Each event is counted under one heading. The first two are notes of velocity 0, 0xF0 is a
    // system event, and 0x81 and 0x05 lie below 0x90. The note with 200 and 255 has two bytes too
    // high but counts as one event; with the controller 128 and the program 200 that makes three.
    RunResult r = convert(WorkBuilder()
                              .trackEvents(0, {{0, 0x90, 60, 0, 10},
                                               {1, 0x90, 61, 0, 0},
                                               {2, 0xF0, 248, 0, 0},
                                               {3, 0x81, 60, 64, 7},
                                               {4, 0x05, 1, 2, 3},
                                               {5, 0x90, 200, 255, 10},
                                               {6, 0xB0, 128, 5, 0},
                                               {7, 0xC0, 200, 255, 0},
                                               {8, 0xC0, 5, 255, 0}})
                              .end()
                              .str());
    EXPECT_EQ(r.status, 0);
    // The second data byte of a program change is not written, so not clamped.
    EXPECT_EQ(onlyTrack(), (TrackLines{"5, Note_on_c, 0, 127, 127", "6, Control_c, 0, 127, 5", "7, Program_c, 0, 127",
                                       "8, Program_c, 0, 5", "15, Note_off_c, 0, 127, 64", "15, End_track"}));
    // One line for each kind of loss, with the noun in the singular for a count of 1.
    EXPECT_EQ(r.err, "wrkmidi: 2 notes of velocity 0 left out\n"
                     "wrkmidi: 1 system event left out\n"
                     "wrkmidi: 2 events with a status below 0x90 left out\n"
                     "wrkmidi: 3 events with a data byte above 127 written as 127\n");
}

// A track found out of time order after some of it was written is written
// again in order: its names once, each loss counted once.
TEST_F(WrkMidi, ATrackOutOfOrderIsWrittenOnceWithItsLossesCountedOnce)
{
    // The first four events are in order and may be written before the one at tick 2 shows that
    // the track is not. The velocity 0 note, the system event and the data byte 200 are then met a
    // second time, so counts carried over from the first attempt would come out as 2.
    RunResult r = convert(WorkBuilder()
                              .trackStats(2, "Late", "", 0, 0, 0, 0, 0)
                              .trackEvents(2, {{5, 0x90, 60, 0, 10},
                                               {6, 0xF0, 1, 0, 0},
                                               {7, 0xB0, 200, 1, 0},
                                               {8, 0x90, 62, 80, 4},
                                               {2, 0x90, 61, 90, 5}})
                              .end()
                              .str());
    EXPECT_EQ(r.status, 0);
    // The note from tick 2 ends at 2 + 5 = 7, before the controller stored at that tick.
    EXPECT_EQ(onlyTrack(), (TrackLines{"0, Title_t, \"Late\"", "2, Note_on_c, 0, 61, 90", "7, Note_off_c, 0, 61, 64",
                                       "7, Control_c, 0, 127, 1", "8, Note_on_c, 0, 62, 80",
                                       "12, Note_off_c, 0, 62, 64", "12, End_track"}));
    EXPECT_EQ(r.err, "wrkmidi: 1 note of velocity 0 left out\n"
                     "wrkmidi: 1 system event left out\n"
                     "wrkmidi: 1 event with a data byte above 127 written as 127\n");
}

TEST_F(WrkMidi, TrackNamesComeFromTheLastTrackStatsRecordWhereverItStands)
{
    // Many cases use this one note, which ends at tick 10.
    const Event note = {0, 0x90, 60, 100, 10};
    // A name may stand after the events it belongs to, and the last record for a track number
    // wins, so names have to be known before the first track is written. Track event records of
    // one number that follow each other directly become one MIDI track, sorted across the records;
    // any other record between them splits them into two tracks, which both get the name.
    const struct {
        const char* what;
        // Kept without an end record, which the loop adds.
        WorkBuilder work;
        std::vector<TrackLines> tracks;
    } cases[] = {
        {"both names",
         WorkBuilder().trackStats(3, "Piano", "Grand", 0, 0, 0, 0, 1).trackEvents(3, {note}),
         {{"0, Title_t, \"Piano\"", "0, Text_t, \"Grand\"", "0, Note_on_c, 0, 60, 100", "10, Note_off_c, 0, 60, 64",
           "10, End_track"}}},
        {"after the events, the last of several",
         WorkBuilder()
             .trackStats(3, "Old", "", 0, 0, 0, 0, 0)
             .trackEvents(3, {})
             .trackStats(3, "New", "", 0, 0, 0, 0, 0),
         {{"0, Title_t, \"New\"", "0, End_track"}}},
        {"an empty first name, a second one",
         WorkBuilder().trackStats(3, "", "Strings", 0, 0, 0, 0, 0).trackEvents(3, {}),
         {{"0, Text_t, \"Strings\"", "0, End_track"}}},
        {"another track's names",
         WorkBuilder().trackStats(4, "Bass", "", 0, 0, 0, 0, 0).trackEvents(3, {}),
         {{"0, End_track"}}},
        {"two records of one track that another record parts are two tracks",
         WorkBuilder()
             .trackStats(3, "Drums", "", 0, 0, 0, 0, 0)
             .trackEvents(3, {note})
             .trackStats(9, "", "", 0, 0, 0, 0, 0)
             .trackEvents(3, {}),
         {{"0, Title_t, \"Drums\"", "0, Note_on_c, 0, 60, 100", "10, Note_off_c, 0, 60, 64", "10, End_track"},
          {"0, Title_t, \"Drums\"", "0, End_track"}}},
        {"records of one track in time order, a note sounding from one into the next",
         WorkBuilder()
             .trackStats(3, "Long", "", 0, 0, 0, 0, 0)
             .trackEvents(3, {{0, 0x90, 60, 100, 25}})
             .trackEvents(3, {{20, 0x90, 62, 90, 10}})
             .trackEvents(4, {{5, 0x90, 64, 80, 1}}),
         {{"0, Title_t, \"Long\"", "0, Note_on_c, 0, 60, 100", "20, Note_on_c, 0, 62, 90", "25, Note_off_c, 0, 60, 64",
           "30, Note_off_c, 0, 62, 64", "30, End_track"},
          {"5, Note_on_c, 0, 64, 80", "6, Note_off_c, 0, 64, 64", "6, End_track"}}},
        {"records of one track in a row are one track, their events in time order",
         WorkBuilder()
             .trackStats(3, "Long", "", 0, 0, 0, 0, 0)
             .trackEvents(3, {{20, 0x90, 62, 90, 10}})
             .trackEvents(3, {{0, 0x90, 60, 100, 25}})
             .trackEvents(3, {})
             .trackEvents(4, {}),
         {{"0, Title_t, \"Long\"", "0, Note_on_c, 0, 60, 100", "20, Note_on_c, 0, 62, 90", "25, Note_off_c, 0, 60, 64",
           "30, Note_off_c, 0, 62, 64", "30, End_track"},
          {"0, End_track"}}},
    };
    for (const auto& c : cases) {
        // The cases are const, so end() is called on a copy of the builder.
        RunResult r = convert(WorkBuilder(c.work).end().str());
        EXPECT_EQ(r.status, 0) << c.what;
        // The loop below indexes midi.tracks by the expected count, so a wrong number of tracks
        // has to stop the test here. The 1 is the conductor.
        ASSERT_EQ(midi.tracks.size(), c.tracks.size() + 1) << c.what;
        EXPECT_EQ(midi.header, "1, " + std::to_string(c.tracks.size() + 1) + ", 120") << c.what;
        for (std::size_t k = 0; k < c.tracks.size(); ++k)
            EXPECT_EQ(midi.tracks[k + 1], c.tracks[k]) << c.what << " " << k;
    }
}

// Changes byte 12 of the default vars body and nothing else. Judging by the expected signatures
// the value counts semitones above C: 7 gives one sharp, as for G major, and 3 gives three flats,
// as for E flat major.
std::string varsWithKey(unsigned key)
{
    std::string body = defaultVarsBody();
    body[12] = static_cast<char>(key);
    return body;
}

// At one tick the order is time signature, key signature, tempo, then system exclusive, whatever
// the order of the records. Entries of one kind at one tick keep their order in the file.
TEST_F(WrkMidi, TheConductorTrackHoldsTheMapsTheKeyAndTheSysexSentAtTheStart)
{
    const struct {
        const char* what;
        // A meter entry names the measure where it starts, counted from 1, with 0 treated like 1.
        // At division 96 a 6/8 measure has 6 * 96 * 4 / 8 = 288 ticks, so measure 3 begins at (3 -
        // 1) * 288 = 576. The denominator is stored as a power of two: code 3 means 8.
        WorkBuilder work;
        // Division 1 makes a 1/32 measure an eighth of a tick long. Measures 5, 9 and 11 then
        // begin at 0.5, 1 and 1.25 and are written at 0, 1 and 1. Rounding each measure's length
        // down instead of the sum would leave them all at 0.
        std::vector<std::string> options;
        // A tempo is 60000000 / bpm microseconds per quarter note, rounded to nearest: 512 gives
        // 117187.5, written as 117188, and 7 gives 8571429. The field has 24 bits, so bpm 3, which
        // would need 20000000, is written as 16777215. Tick 268435455 is the largest that a
        // four-byte variable-length number holds, and an entry one tick later is left out.
        TrackLines conductor;
        // What was left out, one line per reason. A sysex buffer is sent when its autosend value
        // is not 0, so both 1 and 2 count as sent. Data that begins with F0 gets a closing F7 if
        // it has none, and other data goes out as an escape event.
        std::string err;
    } cases[] = {
        {"the order at tick 0 and after, whatever the records' order",
         WorkBuilder()
             .sysex(1, 1, "GM on", std::string("\xF0\x7E\x7F\x09\x01\xF7", 6))
             .tempoMap({{480, 100}, {0, 120}})
             .vars(varsWithKey(7))
             .meterMap({{2, 3, 2}, {1, 4, 2}}),
         {},
         {"0, Time_signature, 4, 2, 24, 8", "0, Key_signature, 1, \"major\"", "0, Tempo, 500000",
          "0, System_exclusive, 5, 126, 127, 9, 1, 247", "480, Time_signature, 3, 2, 24, 8", "480, Tempo, 600000",
          "480, End_track"},
         ""},
        {"tempi: rounding, the largest, one tick in file order, bpm 0, out of reach",
         WorkBuilder()
             .tempoMap({{0, 512}, {0, 0}, {10, 7}, {10, 3}, {268435455, 60}})
             .tempoMap({{268435456, 90}, {5, 0}}),
         {},
         {"0, Tempo, 117188", "10, Tempo, 8571429", "10, Tempo, 16777215", "268435455, Tempo, 1000000",
          "268435455, End_track"},
         "wrkmidi: 2 tempo entries of bpm 0 left out\nwrkmidi: 1 tempo entry beyond tick 268435455 left out\n"},
        {"meters in measure order at a division of 96",
         WorkBuilder().meterMap({{3, 2, 1}, {0, 6, 3}, {3, 5, 2}, {4, 0, 2}, {5, 3, 6}}),
         {"-d", "96"},
         {"0, Time_signature, 6, 3, 24, 8", "576, Time_signature, 2, 1, 24, 8", "576, Time_signature, 5, 2, 24, 8",
          "576, End_track"},
         "wrkmidi: 2 meter entries with a numerator of 0 or a denominator code above 5 left out\n"},
        {"measure starts summed exactly and rounded down where written",
         WorkBuilder().meterMap({{1, 1, 5}, {5, 1, 5}, {9, 1, 5}, {11, 1, 0}}),
         {"-d1"},
         {"0, Time_signature, 1, 5, 24, 8", "0, Time_signature, 1, 5, 24, 8", "1, Time_signature, 1, 5, 24, 8",
          "1, Time_signature, 1, 0, 24, 8", "1, End_track"},
         ""},
        {"a meter beyond reach",
         WorkBuilder().meterMap({{65535, 4, 2}}),
         {"-d", "32767"},
         {"0, End_track"},
         "wrkmidi: 1 meter entry beyond tick 268435455 left out\n"},
        {"the last vars record's key",
         WorkBuilder().vars(varsWithKey(2)).vars(varsWithKey(3)),
         {},
         {"0, Key_signature, -3, \"major\"", "0, End_track"},
         ""},
        {"a key above 11",
         WorkBuilder().vars(varsWithKey(12)),
         {},
         {"0, End_track"},
         "wrkmidi: 1 key signature of a KeySig above 11 left out\n"},
        {"sysex: F7 appended, an escape, not sent, empty",
         WorkBuilder()
             .sysex(1, 1, "a", std::string("\xF0\x43\x10", 3))
             .sysex(2, 0, "b", std::string("\xF0\x01\xF7", 3))
             .sysex(3, 2, "c", std::string("\x43\x90\xF7", 3))
             .sysex(4, 1, "d", "")
             .sysex(5, 1, "e", std::string("\xF0", 1)),
         {},
         {"0, System_exclusive, 3, 67, 16, 247", "0, System_exclusive_packet, 3, 67, 144, 247",
          "0, System_exclusive, 1, 247", "0, End_track"},
         "wrkmidi: 1 sysex buffer with autosend 0 left out\nwrkmidi: 1 sysex buffer without data left out\n"},
    };
    for (const auto& c : cases) {
        RunResult r = convert(WorkBuilder(c.work).end().str(), c.options);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        // Tells an empty conductor from a list without one, and protects the index below.
        ASSERT_EQ(midi.tracks.size(), 1u) << c.what;
        EXPECT_EQ(midi.tracks[0], c.conductor) << c.what;
    }
}

// The header counts its tracks in 16 bits: the conductor and 65,534 more.
TEST_F(WrkMidi, TracksBeyondTheHeadersCountAreLeftOut)
{
    // 65535 tracks and the conductor make 65536, one more than the header's 16-bit count can tell,
    // so the last one has to go.
    WorkBuilder work;
    for (int k = 0; k < 65535; ++k)
        work.trackEvents(static_cast<unsigned>(k), {});
    // Runs the program directly and checks raw bytes below, without reading tens of thousands of
    // tracks through both readers.
    writeFile(dir / "song.wrk", work.end().str());
    RunResult r = run("wrkmidi", {"song.wrk", "song.mid"}, "", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "wrkmidi: 1 track beyond the 65534 a MIDI file can hold left out\n");
    // Every track, the conductor's too, is its End of Track alone: 12 bytes.
    const std::string empty = "MTrk" + std::string("\0\0\0\4\0\xFF\x2F\0", 8);
    std::string written = readFile(dir / "song.mid");
    // 14 bytes of header chunk and 65535 tracks of 12 bytes each. The substr() calls below rely on
    // this size.
    ASSERT_EQ(written.size(), 14u + 65535u * empty.size());
    // From offset 8 the header holds the format 1, the track count FF FF and the division 78 in
    // hex, which is 120.
    EXPECT_EQ(written.substr(8, 6), std::string("\0\1\xFF\xFF\0\x78", 6));
    EXPECT_EQ(written.substr(written.size() - empty.size()), empty);
}

TEST_F(WrkMidi, TheDivisionOption)
{
    // The value may be attached or stand in a word of its own, leading zeros are allowed, the last
    // -d wins, and -- ends the options without setting one.
    const struct {
        std::vector<std::string> options;
        std::string division;
    } accepted[] = {
        {{}, "120"},
        {{"-d", "1"}, "1"},
        {{"-d32767"}, "32767"},
        {{"-d", "0096"}, "96"},
        {{"-d", "5", "-d", "480"}, "480"},
        {{"--"}, "120"},
    };
    for (const auto& c : accepted) {
        RunResult r = convert(WorkBuilder().trackEvents(0, {{0, 0x90, 60, 100, 480}}).end().str(), c.options);
        EXPECT_EQ(r.status, 0) << c.division;
        EXPECT_EQ(midi.header, "1, 2, " + c.division);
        // Event times are the work file's, whatever the division.
        EXPECT_EQ(onlyTrack().back(), "480, End_track");
    }

    // Valid divisions are 1 to 32767, in digits only, so a sign, trailing letters or an empty
    // value is refused. In a MIDI header the top bit of the division marks another time format,
    // which is why 32768 is out. The message repeats the value as it was typed.
    const struct {
        std::vector<std::string> options;
        std::string err;
    } refused[] = {
        {{"-d", "0"}, "ERROR: Invalid division 0\a\n"},
        {{"-d", "32768"}, "ERROR: Invalid division 32768\a\n"},
        {{"-d", "99999999999999999999"}, "ERROR: Invalid division 99999999999999999999\a\n"},
        {{"-d", "12x"}, "ERROR: Invalid division 12x\a\n"},
        {{"-d", "-5"}, "ERROR: Invalid division -5\a\n"},
        {{"-d", "+5"}, "ERROR: Invalid division +5\a\n"},
        {{"-d", ""}, "ERROR: Invalid division \a\n"},
        {{"-dx"}, "ERROR: Invalid division x\a\n"},
        {{"-x"}, "ERROR: Unknown option -x\a\n"},
        {{"--help"}, "ERROR: Unknown option --help\a\n"},
    };
    // convert() would delete song.mid first, so this part calls run() itself: a refused option
    // must leave an existing target as it was.
    writeFile(dir / "song.mid", "kept");
    for (const auto& c : refused) {
        writeFile(dir / "song.wrk", WorkBuilder().end().str());
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"song.wrk", "song.mid"});
        RunResult r = run("wrkmidi", args, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        // Options are checked before the banner is printed, so a refusal writes nothing to
        // standard output.
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(readFile(dir / "song.mid"), "kept") << c.err;
    }
    // A missing value, at the end of the command line.
    RunResult r = run("wrkmidi", {"-d"}, "", dir.path());
    // An option without its value is reported like an empty one, and not taken for a request to
    // ask for file names.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Invalid division \a\n");
}

TEST_F(WrkMidi, EveryWordFromTheFirstNameOnIsAName)
{
    // After -- the word -d is the source name. It has no extension, so the file opened is -d.WRK,
    // and "out" becomes out.MID in the same way.
    writeFile(dir / "-d.WRK", WorkBuilder().end().str());
    RunResult r = run("wrkmidi", {"-d", "96", "--", "-d", "out"}, "", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(grouped(readByMidicsv(dir / "out.MID")).header, "1, 1, 96");

    // Three names after the option: both are asked for, as for any converter.
    writeFile(dir / "song.wrk", WorkBuilder().end().str());
    // Three names are too many, so the program prompts for both. The answers are song.wrk and an
    // empty line, which accepts the suggested song.MID.
    r = run("wrkmidi", {"-d", "96", "song.wrk", "-d", "48"}, "song.wrk\n\n", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "SOURCE Work File [.WRK]: TARGET MIDI File [song.MID]: ");
    // The division stays 96: the -d 48 after the first name was one of the surplus names and not
    // an option.
    EXPECT_EQ(grouped(readByMidicsv(dir / "song.MID")).header, "1, 1, 96");
}

TEST_F(WrkMidi, ASourceThatCannotSeekIsReadTwiceAllTheSame)
{
    // The name stands after the events, so it is known only once the whole source was read, and
    // the events then have to be read a second time.
    std::string work =
        WorkBuilder().trackEvents(2, {{0, 0x90, 60, 100, 10}}).trackStats(2, "Late", "", 0, 0, 0, 0, 0).end().str();
    // The source name leads to standard input, which run() feeds with the work file's bytes, so
    // going back to its start by seeking is not possible.
    ASSERT_EQ(::symlink("/dev/stdin", (dir / "piped.WRK").c_str()), 0);
    RunResult r = run("wrkmidi", {"piped.WRK", "piped.mid"}, work, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    Midi piped = grouped(readByMidicsv(dir / "piped.mid"));
    ASSERT_EQ(piped.tracks.size(), 2u);
    // The title can be there only if the first pass found the name, and the test before this one
    // shows that the track itself was written too.
    EXPECT_EQ(piped.tracks[1].front(), "0, Title_t, \"Late\"");
}

// The first pass reads every record but the events, the second only the
// events: what either says about the file is said once.
TEST_F(WrkMidi, EachRecordIsReportedOnce)
{
    // The two short records promise more than they hold. In the event, 0x90000010 is the status
    // 0x90 in the top byte and the time 16 below it; its length of 5 puts the Note Off at 21. The
    // tempo entry at tick 30 has bpm 96, which gives 60000000 / 96 = 625000. Record type 7 is
    // skipped without a message, type 42 with one.
    RunResult r = convert(WorkBuilder()
                              .record(42, "abc")
                              .record(7, "region")
                              .record(2, Bytes().u16(1).u16(3).u32(0x90000010).u8(60).u8(90).u16(5).str())
                              .record(4, Bytes().u16(2).u32(30).u32(0).u16(96).zeros(8).str())
                              .end()
                              .str());
    EXPECT_EQ(r.status, 0);
    // Compares everything from the first "Unknown" to the end of the output, so a second report of
    // the same record would fail. Standard error is compared as a whole for the same reason.
    EXPECT_EQ(r.out.substr(r.out.find("Unknown")), "Unknown record type 42, skipping...\n");
    EXPECT_EQ(r.err, "Tempo map record holds 1 of its 2 entries.\nTrack events record holds 1 of its 3 events.\n");
    EXPECT_EQ(midi.tracks[0], (TrackLines{"30, Tempo, 625000", "30, End_track"}));
    EXPECT_EQ(onlyTrack(), (TrackLines{"16, Note_on_c, 0, 60, 90", "21, Note_off_c, 0, 60, 64", "21, End_track"}));
}

TEST_F(WrkMidi, Failures)
{
    // Expected at the end of standard output, not on standard error.
    const std::string kTruncated = "Unexpected end-of-file or read error!\n Aborted.";
    // One note of velocity 0, which a complete conversion would report as left out. It has no end
    // record, so the conversion fails, and an empty standard error then shows that losses are told
    // only after success.
    const std::string losing = WorkBuilder().trackEvents(1, {{0, 0x90, 60, 0, 10}}).str();
    // Taking 3 bytes off the end cuts into the 8-byte event, and the last case announces 1000
    // bytes where only 2 and the end record follow.
    const struct {
        const char* what;
        std::string work;
        std::string err;
        std::string outEnd;
    } cases[] = {
        {"not a work file", "RIFF....WAVEfmt ", "ERROR: Not a Quimbala 2.0 file \a\n", ""},
        {"no end record, losses untold", losing, "", kTruncated},
        {"cut inside a record", losing.substr(0, losing.size() - 3), "", kTruncated},
        {"a length beyond the end", WorkBuilder().recordWithLength(7, 1000, "xx").end().str(), "", kTruncated},
    };
    for (const auto& c : cases) {
        RunResult r = convert(c.work);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        // An empty outEnd matches any output, so for the first case only the status and the
        // message count.
        EXPECT_TRUE(r.out.ends_with(c.outEnd)) << c.what;
        // A cut work file leaves no partial MIDI file.
        if (!c.outEnd.empty()) {
            EXPECT_FALSE(fileExists(dir / "song.mid")) << c.what;
        }
    }

    RunResult r = run("wrkmidi", {"missing.wrk", "song.mid"}, "", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Cannot open Quimbala file missing.wrk\a\n");
    // song.wrk is still the cut file of the last case above. That the message is about the MIDI
    // file shows that the target is opened before the cut record is noticed.
    r = run("wrkmidi", {"song.wrk", "nodir/song.mid"}, "", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Cannot open MIDI file nodir/song.mid\a\n");
    ASSERT_EQ(::symlink("/dev/full", (dir / "full.mid").c_str()), 0);
    // The added FF is the end record, which makes the work file complete, so the only thing that
    // can fail now is writing to the full device.
    writeFile(dir / "song.wrk", losing + "\xFF");
    r = run("wrkmidi", {"song.wrk", "full.mid"}, "", dir.path());
    EXPECT_EQ(r.status, 1);
    // The whole text is compared: after a failed write the left-out note is not reported either.
    EXPECT_EQ(r.err, "ERROR: Cannot write MIDI file full.mid\a\n");
}

}  // namespace
