// midiwrk's own behaviour: the records that small MIDI files give, every
// rule and every loss line; the failures on MIDI files that cannot be read;
// the track and sysex limits and a track of more events than a record holds;
// and the round trip through wrkmidi, read by Debian's midicsv, on files of
// the shapes real songs have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

#include "fixtures/midi.hpp"
#include "fixtures/work.hpp"
#include "support/run.hpp"

using namespace testsupport;
using namespace fixtures;

namespace {

// ---- a work file as lines, read from its bytes without the project's reader

std::uint32_t le(const std::string& s, std::size_t at, unsigned width)
{
    // Reads `width` bytes of `s` from `at`, lowest byte first: 2C 01 gives 0x2C + 0x100 = 300.
    // Bytes past the end of the string count as 0, so a short record gives a wrong listing rather
    // than a crash. The width may be at most 4, the size of the result. The step through unsigned
    // char keeps a byte such as 0xFF from spreading its sign bit over the higher bytes.
    std::uint32_t v = 0;
    for (unsigned k = 0; k < width && at + k < s.size(); ++k)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + k])) << (8 * k);
    return v;
}

std::string hex(const std::string& s)
{
    // Two lower-case digits a byte with nothing between, so F0 43 becomes "f043".
    std::string text;
    char b[4];
    for (char c : s) {
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
        text += b;
    }
    return text;
}

std::string varsLine(const std::string& body)
{
    // The byte at offset 12 is the song's key. It is set to 0 in copies of both bodies, so what is
    // compared is the rest, and a body that differs anywhere else, or in length, is shown whole in
    // hex.
    std::string plain = body;
    if (plain.size() > 12)
        plain[12] = 0;
    std::string defaults = defaultVarsBody();
    defaults[12] = 0;
    if (plain != defaults)
        return "vars " + hex(body);
    return "vars key " + std::to_string(le(body, 12, 1));
}

void eventLines(const std::string& body, std::vector<std::string>& lines)
{
    // The body is a track number and an event count of two bytes apiece, then eight bytes an
    // event. The count is printed as the record states it and is not checked against the events
    // that follow.
    lines.push_back("events " + std::to_string(le(body, 0, 2)) + ": " + std::to_string(le(body, 2, 2)));
    // Stops at the last whole event; a shorter tail is not listed and shows up only where the
    // bytes themselves are compared.
    for (std::size_t at = 4; at + 8 <= body.size(); at += 8) {
        // One word holds both the time and the status: the low 24 bits are the tick, the high 8
        // the status byte. The bytes 00 00 00 90 3C 64 78 00 print as "  0 90 60 100 120": tick,
        // status in hex, two data bytes, duration. The two leading spaces let a test tell event
        // lines from record lines.
        std::uint32_t word = le(body, at, 4);
        char text[64];
        std::snprintf(text, sizeof text, "  %u %02x %u %u %u", word & 0xFFFFFF, word >> 24, le(body, at + 4, 1),
                      le(body, at + 5, 1), le(body, at + 6, 2));
        lines.push_back(text);
    }
}

std::string tempoLine(const std::string& body)
{
    // Gives "tick:beats a minute" for each entry of 18 bytes, as in "tempo 0:120 240:150". The
    // first two bytes of the body are passed over, not printed.
    std::string text = "tempo";
    for (std::size_t at = 2; at + 18 <= body.size(); at += 18) {
        text += " " + std::to_string(le(body, at, 4)) + ":" + std::to_string(le(body, at + 8, 2));
        // Bytes 4 to 7 and 10 to 17 of an entry are expected to be zero. Anything else there is
        // marked in the text, so it can't hide behind a right tick and tempo.
        if (le(body, at + 4, 4) != 0 || body.substr(at + 10, 8) != std::string(8, '\0'))
            text += "(reserved set)";
    }
    return text;
}

std::string meterLine(const std::string& body)
{
    // Gives "measure:numerator/power" for each entry of 12 bytes. The denominator stays a power of
    // two, so 4/4 from measure 1 reads "1:4/2" and 7/8 from measure 5 reads "5:7/3".
    std::string text = "meter";
    for (std::size_t at = 2; at + 12 <= body.size(); at += 12) {
        text += " " + std::to_string(le(body, at + 4, 2)) + ":" + std::to_string(le(body, at + 6, 1)) + "/" +
                std::to_string(le(body, at + 7, 1));
        if (le(body, at, 4) != 0 || le(body, at + 8, 4) != 0)
            text += "(reserved set)";
    }
    return text;
}

std::string statsLine(const std::string& body)
{
    // Two names of varying length stand in the middle, each after its own length byte, so later
    // offsets depend on both. With "Piano" and an empty second name, n1 is 5, the second length is
    // at offset 8, n2 is 0 and the five closing bytes start at offset 9.
    std::size_t n1 = le(body, 2, 1);
    std::size_t n2 = le(body, 3 + n1, 1);
    std::size_t at = 4 + n1 + n2;
    return "stats " + std::to_string(le(body, 0, 2)) + " \"" + body.substr(3, n1) + "\" \"" + body.substr(4 + n1, n2) +
           "\" " + std::to_string(le(body, at, 1)) + " " + std::to_string(le(body, at + 1, 1)) + " " +
           std::to_string(le(body, at + 2, 1)) + " " + std::to_string(le(body, at + 3, 1)) + " " +
           std::to_string(le(body, at + 4, 1));
}

std::string sysexLine(const std::string& body)
{
    // The stated length is printed beside the data, which is taken as everything after the name,
    // so a length that doesn't fit the data can be seen in the line.
    std::size_t name = le(body, 4, 1);
    return "sysex " + std::to_string(le(body, 0, 1)) + " len " + std::to_string(le(body, 1, 2)) + " auto " +
           std::to_string(le(body, 3, 1)) + " \"" + body.substr(5, name) + "\" " + hex(body.substr(5 + name));
}

std::vector<std::string> listing(const std::string& work)
{
    // Turns a whole work file into lines, a line for a record and one more for each event.
    // Comparing two listings lets gtest name the record that differs, where comparing raw bytes
    // would just say that they do.
    std::vector<std::string> lines;
    // The length 9 is given on both sides so that the comparison covers exactly the eight letters
    // and the 0x1A byte. With anything else in front, the one line returned shows the first 16
    // bytes in hex.
    if (work.substr(0, 9) != std::string("QUIMBALA\x1a", 9))
        return {"no work file: " + hex(work.substr(0, 16))};
    lines.push_back("header " + std::to_string(le(work, 9, 2)));
    // Records start after the 9 bytes of signature and the 2 bytes of version, which "header"
    // prints as one number: 00 02 gives 512.
    std::size_t at = 11;
    while (at < work.size()) {
        unsigned id = static_cast<unsigned char>(work[at]);
        // The record with id 255 closes the file and has no length or body, so it must be caught
        // before a length is read. Plain "end" also says that not a byte follows it.
        if (id == 255) {
            lines.push_back(at + 1 == work.size() ? "end" : "end, then bytes");
            break;
        }
        std::uint32_t length = le(work, at + 1, 4);
        // substr shortens the body to what is there. A last record cut short then carries `at`
        // past the end of the file, the loop stops, and the listing has no "end" line.
        std::string body = work.substr(at + 5, length);
        at += 5 + length;
        switch (id) {
        case 1:
            lines.push_back(statsLine(body));
            break;
        case 2:
            eventLines(body, lines);
            break;
        case 3:
            lines.push_back(varsLine(body));
            break;
        case 4:
            lines.push_back(tempoLine(body));
            break;
        case 5:
            lines.push_back(meterLine(body));
            break;
        case 6:
            lines.push_back(sysexLine(body));
            break;
        default:
            // An id not decoded here still gets a line, so a record nobody expected makes the
            // listings differ.
            lines.push_back("record " + std::to_string(id));
        }
    }
    return lines;
}

// ---- expected work files

std::string varsWithKey(unsigned key)
{
    // Everything but the key stays at the defaults, which is what lets varsLine print the short
    // form "vars key N".
    std::string body = defaultVarsBody();
    body[12] = static_cast<char>(key);
    return body;
}

// The records before the tracks: the vars with the key, the maps.
WorkBuilder songStart(unsigned key, const std::vector<std::pair<std::uint32_t, unsigned>>& tempos = {{0, 120}},
                      const std::vector<WorkBuilder::Meter>& meters = {{1, 4, 2}})
{
    // The default arguments are what midiwrk is expected to write for a song that sets neither:
    // 120 beats a minute from tick 0 and 4/4 from measure 1. Sysex records, where a case has them,
    // are added to this result and so come before the tracks.
    return WorkBuilder().vars(varsWithKey(key)).tempoMap(tempos).meterMap(meters);
}

WorkBuilder& track(WorkBuilder& b, unsigned tnum, const std::string& name1, const std::string& name2,
                   const std::vector<Event>& events)
{
    // A track is a stats record with its names and then an event record of the same number. The
    // builder comes in by reference and goes out again, so a caller with more than one track must
    // keep it in a variable.
    return b.trackStats(tnum, name1, name2, 0, 0, 0, 0, 1).trackEvents(tnum, events);
}

std::string oneTrack(WorkBuilder b, const std::vector<Event>& events, const std::string& name1 = "")
{
    // The builder is taken by value, so the result of songStart can be passed straight in.
    return track(b, 0, name1, "", events).end().str();
}

std::string timeSignature(unsigned numerator, unsigned denPower)
{
    // The denominator is given as its power of two, as in the MIDI event: timeSignature(3, 2) is
    // 3/4 and timeSignature(6, 3) is 6/8. The last two bytes are the usual 24 MIDI clocks to a
    // metronome click and 8 thirty-second notes to a quarter.
    return bytes({numerator, denPower, 24, 8});
}

// This is the wording for a count of one; a case that expects more puts an "s" right after it.
const std::string kMeta = "text, lyric, marker, cue point, copyright or other meta event";

// Runs midiwrk in a temporary directory and keeps the work file of the last good run in `work`.
// gtest makes a new fixture object for each test, but the calls inside one test share the
// directory and the file names.
class MidiWrk : public ::testing::Test {
protected:
    RunResult convert(const std::string& midi, std::vector<std::string> args = {})
    {
        // The work file of an earlier call is deleted before the run, so a file found afterwards
        // was written by this run.
        writeFile(dir / "song.mid", midi);
        ::unlink((dir / "song.wrk").c_str());
        // The options must come before the two file names, so the names are added at the end of
        // what the caller gave.
        args.insert(args.end(), {"song.mid", "song.wrk"});
        RunResult r = run("midiwrk", args, "", dir.path());
        // After a failed run `work` is empty, not the bytes of the run before.
        work = r.status == 0 ? readFile(dir / "song.wrk") : "";
        return r;
    }

    TempDir dir;
    std::string work;
};

// Compared as the beginning of standard output; what midiwrk prints after it is left open.
const std::string kBanner = "\nQuimbala (TM) Release 2.0 .MID ===> .WRK File Conversion Utility\n";

// Each case is a MIDI file with the options, the exact work file expected and the exact loss lines
// expected on standard error. An empty loss string demands that nothing at all is reported.
TEST_F(MidiWrk, Records)
{
    // At 100 bytes the name is longer than the 79 that a work file's track name keeps.
    const std::string longName(100, 'n');
    // Events at ticks 2, 6, 9, 10 and a note from 11 to 18, at 480 ticks to the quarter.
    const std::string atDivision480 = midiFile(1, 480,
                                               {Track()
                                                    .event(2, {0xB0, 7, 1})
                                                    .event(4, {0xB0, 7, 2})
                                                    .event(3, {0xB0, 7, 3})
                                                    .event(1, {0xB0, 7, 4})
                                                    .noteOn(1, 0, 60, 90)
                                                    .noteOff(7, 0, 60)});
    // The times in the cases are worked by hand. For meters at 120 ticks a quarter, a 3/4 measure
    // is 360 ticks, so tick 720 opens measure 3; the 2/2 from there has measures of 480, so tick
    // 1220 lies inside measure 4 and the 7/8 moves to measure 5. For keys, the number is the major
    // key's semitones above C: two flats, B flat, give 10, and three flats in minor give E flat,
    // 3.
    const struct {
        const char* what;
        // For the SMPTE files, the first division byte is the negated frame rate and the second
        // the ticks a frame. 0xE728 is 25 frames of 40 ticks, 1000 ticks a second, so 500 ticks
        // last half a second: one quarter at 120 beats a minute, 120 ticks. With 0xE350, tick
        // 13187 falls at 1320 when counted at 29.97 frames a second, and would fall at 1319 at 30.
        std::string midi;
        // With "-d 120" on a file of 480, ticks 2, 6, 9 and 10 become 0.5, 1.5, 2.25 and 2.5,
        // which round to 1, 2, 2 and 3. Rounding the steps between events instead would put the
        // third at 3. The note from 11 to 18 has both ends rounded, to 3 and 5, and so lasts 2.
        std::vector<std::string> args;
        // Tempi are stored as whole beats a minute, 60,000,000 divided by the MIDI tempo: 465172
        // gives 128.98, kept as 129, and a tempo of 1 is held at 65535. Both count as rounded in
        // the loss line, while 600000 gives exactly 100 and does not.
        std::string work;
        // The order of the lines counts as well as their words, since the whole of standard error
        // is compared as one string. Singular and plural forms are part of it.
        std::string losses;
    } cases[] = {
        {"a conductor track gives no track; its tempo, meter and key reach the song",
         midiFile(1, 120,
                  {Track()
                       .meta(0, 3, "Song")
                       .tempo(0, 500000)
                       .meta(0, 0x58, timeSignature(3, 2))
                       .meta(0, 0x59, bytes({0xFE, 0}))
                       .endOfTrack(1920),
                   Track().meta(0, 3, "Piano").noteOn(0, 0, 60, 100).noteOff(120, 0, 60).endOfTrack()}),
         {},
         oneTrack(songStart(10, {{0, 120}}, {{1, 3, 2}}), {{0, 0x90, 60, 100, 120}}, "Piano"),
         "midiwrk: 1 " + kMeta + " left out\n"},
        {"times rescaled from the absolute tick, halves up",
         atDivision480,
         {"-d", "120"},
         oneTrack(
             songStart(0),
             {{1, 0xB0, 7, 1, 0}, {2, 0xB0, 7, 2, 0}, {2, 0xB0, 7, 3, 0}, {3, 0xB0, 7, 4, 0}, {3, 0x90, 60, 90, 2}}),
         ""},
        {"the file's own division rescales nothing",
         atDivision480,
         {"-d", "480"},
         oneTrack(
             songStart(0),
             {{2, 0xB0, 7, 1, 0}, {6, 0xB0, 7, 2, 0}, {9, 0xB0, 7, 3, 0}, {10, 0xB0, 7, 4, 0}, {11, 0x90, 60, 90, 7}}),
         ""},
        {"a Note On of velocity 0 ends a note; each end the earliest unended one of its channel and key",
         midiFile(1, 120,
                  {Track()
                       .message(0, bytes({0x90, 60, 100}))
                       .message(10, bytes({0x90, 60, 80}))
                       .message(0, bytes({0x91, 60, 70}))
                       .message(10, bytes({0x90, 60, 0}))
                       .message(10, bytes({0x80, 60, 0}))
                       .message(0, bytes({0x91, 60, 0}))}),
         {},
         oneTrack(songStart(0), {{0, 0x90, 60, 100, 20}, {10, 0x90, 60, 80, 20}, {10, 0x91, 60, 70, 20}}),
         ""},
        {"channel events keep their bytes, a pitch wheel low seven bits first",
         midiFile(1, 120,
                  {Track()
                       .event(0, {0xA0, 60, 32})
                       .event(1, {0xB0, 10, 64})
                       .event(1, {0xC5, 7})
                       .event(1, {0xD5, 48})
                       .event(1, {0xE5, 0x11, 0x40})
                       .event(1, {0x11, 0x41})}),
         {},
         oneTrack(songStart(0), {{0, 0xA0, 60, 32, 0},
                                 {1, 0xB0, 10, 64, 0},
                                 {2, 0xC5, 7, 0, 0},
                                 {3, 0xD5, 48, 0, 0},
                                 {4, 0xE5, 0x11, 0x40, 0},
                                 {5, 0xE5, 0x11, 0x41, 0}}),
         ""},
        {"format 0: a track per channel in channel order, each with the track's names",
         midiFile(0, 120,
                  {Track()
                       .meta(0, 3, "Song")
                       .meta(0, 1, "by us")
                       .noteOn(0, 9, 36, 100)
                       .noteOn(0, 0, 60, 90)
                       .noteOff(60, 9, 36)
                       .noteOff(60, 0, 60)}),
         {},
         [] {
             // The builder needs a name because track takes it by reference; a lambda called on
             // the spot gives it one inside the table.
             WorkBuilder b = songStart(0);
             // Channel 0 comes first although the file's first note is on channel 9: the tracks
             // are numbered by channel, not by first appearance.
             track(b, 0, "Song", "by us", {{0, 0x90, 60, 90, 120}});
             return track(b, 1, "Song", "by us", {{0, 0x99, 36, 100, 60}}).end().str();
         }(),
         ""},
        {"notes without an end or too long, ends without a note",
         midiFile(1, 120,
                  {Track()
                       .noteOn(0, 0, 60, 100)
                       .noteOn(0, 0, 62, 100)
                       .noteOff(70000, 0, 62)
                       .noteOff(0, 0, 64)
                       .noteOn(0, 0, 65, 1)
                       .endOfTrack(10)}),
         {},
         oneTrack(songStart(0), {{0, 0x90, 60, 100, 65535}, {0, 0x90, 62, 100, 65535}, {70000, 0x90, 65, 1, 10}}),
         "midiwrk: 2 notes without an end, ended at their track's end\n"
         "midiwrk: 2 notes longer than 65535 ticks cut to 65535\n"
         "midiwrk: 1 Note Off without a note to end left out\n"},
        {"a note without an End of Track ends with the track's last event",
         midiFile(1, 120, {Track().noteOn(0, 0, 60, 100).event(30, {0xC0, 1})}),
         {},
         oneTrack(songStart(0), {{0, 0x90, 60, 100, 30}, {30, 0xC0, 1, 0, 0}}),
         "midiwrk: 1 note without an end, ended at its track's end\n"},
        {"a note that ends past every 32-bit tick is cut, and an event there left out",
         midiFile(1, 1, {Track().noteOn(0, 0, 60, 100).noteOff(0x0FFFFFFF, 0, 60).event(0, {0xC0, 1})}),
         {"-d", "32767"},
         oneTrack(songStart(0), {{0, 0x90, 60, 100, 65535}}),
         "midiwrk: 1 note longer than 65535 ticks cut to 65535\n"
         "midiwrk: 1 event past tick 16777215 left out\n"},
        {"an event past tick 16777215 is left out",
         midiFile(1, 120, {Track().event(16777215, {0xC0, 1}).event(1, {0xC0, 2})}),
         {},
         oneTrack(songStart(0), {{16777215, 0xC0, 1, 0, 0}}),
         "midiwrk: 1 event past tick 16777215 left out\n"},
        {"tempi from every track in time order, 120 first, rounded",
         midiFile(1, 120,
                  {Track().tempo(480, 465172).tempo(0, 600000).tempo(480, 1),
                   Track().tempo(240, 400000).event(0, {0xC0, 1})}),
         {},
         oneTrack(songStart(0, {{0, 120}, {240, 150}, {480, 129}, {480, 100}, {960, 65535}}), {{240, 0xC0, 1, 0, 0}}),
         "midiwrk: 2 tempi rounded to whole beats a minute, 1 to 65535\n"},
        {"time signatures at their measures, one inside a measure at the next barline",
         midiFile(1, 120,
                  {Track()
                       .meta(0, 0x58, timeSignature(3, 2))
                       .meta(720, 0x58, timeSignature(2, 1))
                       .meta(500, 0x58, timeSignature(5, 6))
                       .meta(0, 0x58, timeSignature(7, 3))
                       .meta(0, 0x58, timeSignature(0, 2)),
                   Track().event(0, {0xC0, 1})}),
         {},
         oneTrack(songStart(0, {{0, 120}}, {{1, 3, 2}, {3, 2, 1}, {5, 7, 3}}), {{0, 0xC0, 1, 0, 0}}),
         "midiwrk: 1 time signature inside a measure moved to the next barline\n"
         "midiwrk: 2 time signatures of numerator 0 or in 64ths or finer left out\n"},
        {"measures are counted at the work file's division; 4/4 first when none stands at the start",
         midiFile(1, 120, {Track().meta(720, 0x58, timeSignature(3, 2)), Track().event(0, {0xC0, 1})}),
         {"-d", "96"},
         oneTrack(songStart(0, {{0, 120}}, {{1, 4, 2}, {3, 3, 2}}), {{0, 0xC0, 1, 0, 0}}),
         "midiwrk: 1 time signature inside a measure moved to the next barline\n"},
        {"a time signature past measure 65535 is left out",
         midiFile(1, 8,
                  {Track().meta(0, 0x58, timeSignature(1, 5)).meta(70000, 0x58, timeSignature(4, 2)),
                   Track().event(0, {0xC0, 1})}),
         {"-d", "8"},
         oneTrack(songStart(0, {{0, 120}}, {{1, 1, 5}}), {{0, 0xC0, 1, 0, 0}}),
         "midiwrk: 1 time signature past measure 65535 left out\n"},
        {"the earliest key signature, a minor key as its relative major",
         midiFile(1, 120,
                  {Track().meta(100, 0x59, bytes({1, 0})),
                   Track().meta(0, 0x59, bytes({9, 0})).meta(0, 0x59, bytes({0xFD, 1})).event(0, {0xC0, 1})}),
         {},
         oneTrack(songStart(3), {{0, 0xC0, 1, 0, 0}}),
         "midiwrk: 2 key signatures after the first or of more than 7 sharps or flats left out\n"},
        {"sysex messages in buffers, sent when at the start",
         midiFile(1, 120,
                  {Track().sysex(0, 0xF0, "\x43\x10\x4C\xF7").sysex(0, 0xF7, "\xF8").sysex(100, 0xF0, "\x7E\x7F\xF7"),
                   Track().event(0, {0xC0, 1})}),
         {},
         oneTrack(songStart(0)
                      .sysex(0, 1, "", "\xF0\x43\x10\x4C\xF7")
                      .sysex(1, 1, "", "\xF8")
                      .sysex(2, 0, "", "\xF0\x7E\x7F\xF7"),
                  {{0, 0xC0, 1, 0, 0}}),
         "midiwrk: 1 sysex message after tick 0 stored with autosend 0\n"},
        {"a sysex message longer than a buffer holds is left out",
         midiFile(1, 120, {Track().sysex(0, 0xF0, std::string(65535, '\x01')).event(0, {0xC0, 1})}),
         {},
         oneTrack(songStart(0), {{0, 0xC0, 1, 0, 0}}),
         "midiwrk: 1 sysex message longer than 65535 bytes left out\n"},
        {"the first Track Name and the first Text at tick 0 name the track; other meta events are counted",
         midiFile(1, 120,
                  {Track()
                       .meta(0, 3, "Lead")
                       .meta(0, 1, "by someone")
                       .meta(0, 3, "Second name")
                       .meta(0, 5, "la")
                       .meta(0, 0x21, bytes({0}))
                       .meta(0, 0x7F, "x")
                       .meta(0, 0x00, bytes({0, 1}))
                       .meta(10, 1, "later text")
                       .event(0, {0xC0, 1})}),
         {},
         [] {
             // The six counted events are the second name, the lyric, the three of types 0x21,
             // 0x7F and 0x00, and the text at tick 10, which comes too late to be the second name.
             WorkBuilder b = songStart(0);
             return track(b, 0, "Lead", "by someone", {{10, 0xC0, 1, 0, 0}}).end().str();
         }(),
         "midiwrk: 6 " + kMeta + "s left out\n"},
        {"a long name is cut, once for the MIDI track",
         midiFile(0, 120, {Track().meta(0, 3, longName).event(0, {0xC0, 1}).event(0, {0xC1, 2})}),
         {},
         [&] {
             // Both channels' tracks get the shortened name, yet the loss line counts one, since
             // one MIDI track had the long name.
             WorkBuilder b = songStart(0);
             track(b, 0, longName.substr(0, 79), "", {{0, 0xC0, 1, 0, 0}});
             return track(b, 1, longName.substr(0, 79), "", {{0, 0xC1, 2, 0, 0}}).end().str();
         }(),
         "midiwrk: 1 track name longer than 79 bytes cut to 79\n"},
        {"SMPTE: the ticks taken at 120 beats a minute, its tempi left out",
         midiFile(1, 0xE728,
                  {Track().tempo(0, 600000).noteOn(0, 0, 60, 100).noteOff(500, 0, 60).noteOn(250, 0, 62, 90)}),
         {},
         oneTrack(songStart(0), {{0, 0x90, 60, 100, 120}, {180, 0x90, 62, 90, 0}}),
         "midiwrk: 1 note without an end, ended at its track's end\n"
         "midiwrk: 1 tempo of a file timed in SMPTE frames left out\n"},
        {"SMPTE at 29 frames is drop frame, 29.97 a second",
         midiFile(1, 0xE350, {Track().noteOn(0, 0, 60, 100).noteOff(1199, 0, 60).event(11988, {0xC0, 1})}),
         {},
         oneTrack(songStart(0), {{0, 0x90, 60, 100, 120}, {1320, 0xC0, 1, 0, 0}}),
         ""},
        {"chunks of unknown type are passed over",
         midiHeader(1, 1, 120) + chunk("XFIH", "junk") + Track().noteOn(0, 0, 60, 100).noteOff(5, 0, 60).chunk(),
         {},
         oneTrack(songStart(0), {{0, 0x90, 60, 100, 5}}),
         ""},
    };
    for (const auto& c : cases) {
        RunResult r = convert(c.midi, c.args);
        // A failed conversion leaves no work file to compare, so this ends the whole test, while
        // the expectations below go on to the next case.
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner) << c.what;
        EXPECT_EQ(r.err, c.losses) << c.what;
        // The listings come first for a readable difference; the byte comparison after them
        // catches what a listing leaves out, such as the leading bytes of the maps.
        EXPECT_EQ(listing(work), listing(c.work)) << c.what;
        EXPECT_TRUE(work == c.work) << c.what << ": the bytes differ";
    }
}

// A track beyond the 256th and a sysex message beyond the 256th are left out.
TEST_F(MidiWrk, TheLimitsOfAWorkFile)
{
    // 257 tracks with one sysex message apiece go one past both limits in the same file. Each has
    // a channel event too, as a track without any would not become a track of the work file.
    std::vector<Track> tracks(257);
    for (unsigned k = 0; k < tracks.size(); ++k)
        tracks[k].sysex(0, 0xF0, "\x7D\xF7").event(0, {0xC0, k % 128});
    RunResult r = convert(midiFile(1, 120, tracks));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "midiwrk: 1 track beyond the 256 a work file holds left out\n"
                     "midiwrk: 1 sysex message beyond the 256 buffers left out\n");
    std::vector<std::string> lines = listing(work);
    // Counts the lines that begin with `head`. The heads end in a space, so "stats 255 " can match
    // no longer number.
    auto starting = [&](const std::string& head) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(head); });
    };
    EXPECT_EQ(starting("stats "), 256);
    EXPECT_EQ(starting("sysex "), 256);
    // Track numbers run from 0, so the last of 256 is 255.
    EXPECT_EQ(starting("stats 255 "), 1);
    EXPECT_EQ(lines.back(), "end");
}

// A track of more events than a record holds goes on in a second record of its number, right after the first.
TEST_F(MidiWrk, ALongTrackTakesMoreThanOneRecord)
{
    // The events stand one to a tick from 1 to 65537. The event count of a record has two bytes,
    // which hold 65535 at most, so two events are left for the second record.
    Track t;
    for (unsigned k = 0; k < 65537; ++k)
        t.message(1, bytes({0xB0, 7, k % 128}));
    // The file says format 0 and still has two track chunks. The second one's events, on channel 0
    // like the first's, are expected as track 1 and not joined to track 0.
    RunResult r = convert(midiFile(0, 120, {t, Track().event(0, {0xC0, 3})}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> heads;
    // Event lines begin with two spaces and are dropped here, which leaves one line a record and
    // shows the order of the records.
    for (const std::string& line : listing(work))
        if (!line.starts_with("  "))
            heads.push_back(line);
    // The second event record follows without a stats record of its own: the track has one stats
    // record, however many records its events need.
    EXPECT_EQ(heads, (std::vector<std::string>{"header 512", "vars key 0", "tempo 0:120", "meter 1:4/2",
                                               "stats 0 \"\" \"\" 0 0 0 0 1", "events 0: 65535", "events 0: 2",
                                               "stats 1 \"\" \"\" 0 0 0 0 1", "events 1: 1", "end"}));
    // The last event has k = 65536, whose remainder by 128 is 0, and stands at tick 65537. Finding
    // it shows that ticks run on in the second record instead of starting again.
    std::vector<std::string> lines = listing(work);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  65537 b0 7 0 0"), lines.end());
}

// One reading with the tracks in a spill file, two readings where no spill
// can be made, and standard output, which cannot seek: the same work file,
// the same losses, and the same failure of a file that cannot be read.
TEST_F(MidiWrk, EveryWayOfWritingGivesTheSameWorkFile)
{
    // The song is built to touch much at once: a tempo that needs rounding, a Note Off without a
    // note, a note without an end, a late text, a note too long, and more events in one track than
    // a record holds.
    Track conductor;
    conductor.meta(0, 3, "Song").tempo(0, 500000).meta(0, 0x59, bytes({2, 0})).sysex(0, 0xF0, "\x7D\xF7");
    conductor.meta(960, 0x58, timeSignature(3, 2)).tempo(0, 400001);
    Track lead;
    lead.meta(0, 3, "Lead").noteOn(0, 0, 60, 100).noteOff(0, 0, 61);
    for (unsigned k = 0; k < 70000; ++k)
        lead.message(1, bytes({0xB0, 7, k % 128}));
    lead.noteOn(0, 1, 64, 90).meta(0, 1, "text");
    const std::string song = midiFile(1, 96, {conductor, lead, Track().noteOn(5, 9, 36, 100).noteOff(80000, 9, 36)});
    const std::string smallSong = midiFile(0, 96, {Track().tempo(0, 600000).noteOn(0, 3, 60, 1).noteOff(7, 3, 60)});

    // midiwrk without a folder for temporary files.
    auto withoutSpill = [&](const std::string& midi) {
        // This leaves `work` alone on purpose: it still holds the bytes of the ordinary run, which
        // the second way is compared with.
        writeFile(dir / "song.mid", midi);
        ::unlink((dir / "song.wrk").c_str());
        // env sets TMPDIR for this one program, to a folder this test does not create. The program
        // is given by its path because env, not the run helper, starts it.
        return run("/usr/bin/env", {"TMPDIR=" + dir / "none", programPath("midiwrk"), "song.mid", "song.wrk"}, "",
                   dir.path());
    };

    RunResult once = convert(song);
    ASSERT_EQ(once.status, 0) << once.err;
    // With no losses at all, the comparison of the two loss reports below would show nothing.
    EXPECT_NE(once.err, "");
    RunResult twice = withoutSpill(song);
    EXPECT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(twice.err, once.err);
    EXPECT_TRUE(readFile(dir / "song.wrk") == work) << "two readings give other bytes than one";

    // Three bytes are missing from the last track chunk, and the two before it are whole. That
    // chunk starts at 14 bytes of header + 50 of the conductor + 210,037 of the long track =
    // 210101, the offset in the message. A change to the first two tracks changes this number.
    const std::string cutShort = song.substr(0, song.size() - 3);
    const std::string failure =
        "ERROR: MIDI file cut short: the chunk at byte 210101 runs past the end of the file\a\n";
    RunResult failed = convert(cutShort);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, failure);
    // The old work file was deleted before the run, so this shows that the failed run left none of
    // its own, not even a partial one.
    EXPECT_FALSE(fileExists(dir / "song.wrk"));
    failed = withoutSpill(cutShort);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, failure);
    EXPECT_FALSE(fileExists(dir / "song.wrk"));

    RunResult file = convert(smallSong);
    ASSERT_EQ(file.status, 0) << file.err;
    // This reads the song.mid that the convert call just above wrote, so the two must stay in this
    // order.
    RunResult piped = run("midiwrk", {"song.mid", "-"}, "", dir.path());
    EXPECT_EQ(piped.status, 0) << piped.err;
    // The whole of standard output has to equal the file, so the banner may not be printed there
    // when the work file goes to "-".
    EXPECT_TRUE(piped.out == work) << "standard output gets other bytes than a file";
}

TEST_F(MidiWrk, FilesThatCannotBeRead)
{
    // The offsets in the messages follow from the layout: the header chunk takes bytes 0 to 13,
    // the track chunk's head 14 to 21, the first delta time is at 22 and the first status byte at
    // 23.
    const std::string good = midiFile(1, 120, {Track().noteOn(0, 0, 60, 100).noteOff(5, 0, 60)});
    const struct {
        const char* what;
        std::string midi;
        std::string err;
    } cases[] = {
        {"an empty file", "", "Not a MIDI file: expecting MThd at byte 0"},
        {"another kind of file", std::string("RIFF\x10\0\0\0RMIDdata", 16),
         "Not a MIDI file: expecting MThd at byte 0"},
        {"a header cut short", good.substr(0, 11),
         "MIDI file cut short: the chunk at byte 0 runs past the end of the file"},
        {"a chunk head cut short", good.substr(0, 18), "MIDI file cut short: the file ends inside a chunk at byte 18"},
        {"a track chunk cut short", good.substr(0, good.size() - 2),
         "MIDI file cut short: the chunk at byte 14 runs past the end of the file"},
        {"a track the header announces is missing", midiHeader(1, 2, 120) + Track().event(0, {0xC0, 1}).chunk(),
         "MIDI file cut short: a track chunk the header announces is missing at byte 25"},
        {"an unknown chunk past the end", midiHeader(1, 1, 120) + chunkWithLength("XFIH", 100, "ab"),
         "MIDI file cut short: the chunk at byte 14 runs past the end of the file"},
        {"running status first", midiFile(1, 120, {Track().raw(bytes({0, 60, 100}))}),
         "Running status with no status before it at byte 23"},
        {"a status byte that begins no event", midiFile(1, 120, {Track().event(0, {0xC0, 1}).raw(bytes({0, 0xF4}))}),
         "No event begins with byte 0xf4 at byte 26"},
        {"a data byte after a meta event", midiFile(1, 120, {Track().endOfTrack().raw(bytes({0, 0x40}))}),
         "No event begins with byte 0x40 at byte 27"},
        {"no tracks", midiHeader(1, 0, 120), "No tracks announced in the MIDI file header at byte 0"},
        {"a division of 0", midiFile(1, 0, {Track().event(0, {0xC0, 1})}),
         "No time in the MIDI file's division 0 at byte 12"},
        {"a division of 0 in a file cut short: the division is told",
         midiFile(1, 0, {Track().event(0, {0xC0, 1}).endOfTrack()}).substr(0, 27),
         "No time in the MIDI file's division 0 at byte 12"},
        {"SMPTE without ticks a frame", midiFile(1, 0xE700, {Track().event(0, {0xC0, 1})}),
         "No time in the MIDI file's division -6400 at byte 12"},
    };
    for (const auto& c : cases) {
        writeFile(dir / "song.mid", c.midi);
        // The output file exists beforehand with known text, written anew for each case. An input
        // that can't be read must leave it as it was, neither emptied nor deleted.
        writeFile(dir / "song.wrk", "kept");
        RunResult r = run("midiwrk", {"song.mid", "song.wrk"}, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.what;
        // One error line is the whole of standard error: no loss lines may come before it.
        EXPECT_EQ(r.err, "ERROR: " + c.err + "\a\n") << c.what;
        EXPECT_EQ(readFile(dir / "song.wrk"), "kept") << c.what;
    }
}

// ---- the round trip: midiwrk -d D, then wrkmidi -d D, both read by midicsv

struct Note {
    // Velocity is that of the Note On. Times are absolute ticks, and `end` stays -1 for a note
    // that is never ended.
    int channel, key, velocity;
    long start, end;
};

// A song as midicsv lists it: its notes (each Note Off ending the earliest
// unended note of its channel and key), its other channel events, its tempi,
// meters and key, each list in a line of text per item, grouped by the track
// they stand in among the tracks with channel events.
struct Heard {
    // Notes and events carry their group number in the text; the lines of `maps` don't, because a
    // tempo or sysex message may come back in another track than it came from.
    std::vector<std::string> notes;
    std::vector<std::string> events;
    std::vector<std::string> maps;
    std::map<std::tuple<int, int, int>, std::vector<Note>> noteTimes;  // by group, channel and key
};

std::vector<std::string> fieldsOf(const std::string& line)
{
    // Splits at commas and drops the blanks before a field: "2, 0, Note_on_c, 0, 60, 100" gives
    // six fields, the first three being track, tick and kind. Quoted texts are split at their
    // commas as well, which does no harm because hear uses no text fields.
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f.substr(f.find_first_not_of(' ')));
    return fields;
}

// byChannel: a track's events grouped by channel (format 0, whose channels become tracks).
Heard hear(const std::string& path, bool byChannel)
{
    // The path is handed to the shell as $0 and quoted there, so it needs no escaping of its own.
    RunResult r = run("/bin/sh", {"-c", "midicsv \"$0\"", path});
    EXPECT_EQ(r.status, 0) << r.err;
    Heard heard;
    std::map<std::pair<int, int>, std::vector<std::size_t>> open;  // by channel and key, the earliest first
    std::vector<Note> notes;
    std::vector<std::pair<int, std::string>> events;  // channel, then the line
    int group = -1;
    std::string lastTrack;
    // Moves the finished track's notes and events into the result. It runs at the start of the
    // next track and once after the last line, because group numbers depend on which channels the
    // whole track used.
    auto flush = [&] {
        // The map is ordered by channel, so with byChannel the channels 0, 1 and 9 get 0, 1 and 2
        // within the track, the same order midiwrk gives the tracks it makes from format 0.
        // Otherwise the whole track shares one number.
        std::map<int, int> groupOf;
        for (const auto& [channel, line] : events)
            groupOf.emplace(channel, 0);
        for (const Note& note : notes)
            groupOf.emplace(note.channel, 0);
        int n = 0;
        for (auto& [channel, g] : groupOf)
            g = byChannel ? n++ : 0;
        for (const Note& note : notes) {
            int g = group + groupOf[note.channel];
            heard.notes.push_back(std::to_string(g) + ": " + std::to_string(note.channel) + " " +
                                  std::to_string(note.key) + " " + std::to_string(note.velocity) + " " +
                                  std::to_string(note.start) + "-" + std::to_string(note.end));
            // Notes are added in the order of their Note Ons, so each list here is in order of
            // starts, which the half-tick test relies on when it pairs notes by position.
            heard.noteTimes[{g, note.channel, note.key}].push_back(note);
        }
        for (const auto& [channel, line] : events)
            heard.events.push_back(std::to_string(group + groupOf[channel]) + ": " + line);
        // A track without channel events, such as a conductor, takes no number. Otherwise a
        // conductor track on one side alone would shift the groups and nothing would match.
        if (!groupOf.empty())
            group += byChannel ? static_cast<int>(groupOf.size()) : 1;
        notes.clear();
        events.clear();
        // The queues hold positions in `notes`, which mean nothing once that is emptied.
        open.clear();
    };
    group = 0;
    for (const std::string& line : linesOf(r.out)) {
        std::vector<std::string> f = fieldsOf(line);
        if (f.size() < 3)
            continue;
        const std::string& kind = f[2];
        long tick = std::stol(f[1]);
        if (kind == "Start_track") {
            flush();
        } else if (kind == "Note_on_c" && std::stoi(f[5]) > 0) {
            int ch = std::stoi(f[3]), key = std::stoi(f[4]);
            // A position is kept rather than a pointer, since `notes` may move in memory as it
            // grows.
            open[{ch, key}].push_back(notes.size());
            notes.push_back({ch, key, std::stoi(f[5]), tick, -1});
        } else if (kind == "Note_on_c" || kind == "Note_off_c") {
            // A Note On of velocity 0 lands here too, so both ways of ending a note look alike
            // afterwards. An end with no open note is ignored, and release velocities are not
            // kept.
            auto& queue = open[{std::stoi(f[3]), std::stoi(f[4])}];
            if (!queue.empty()) {
                notes[queue.front()].end = tick;
                queue.erase(queue.begin());
            }
        } else if (kind.ends_with("_c")) {
            // Reached by controllers, programs, pitch wheels and the like. Note events also end in
            // "_c" and have to be taken by the branches above first.
            std::string text = f[1] + " " + kind;
            for (std::size_t k = 3; k < f.size(); ++k)
                text += " " + f[k];
            events.emplace_back(std::stoi(f[3]), text);
        } else if (kind == "Tempo" || kind == "Time_signature" || kind == "Key_signature" ||
                   kind == "System_exclusive") {
            std::string text = f[1] + " " + kind;
            // At most two values are kept, for a meter its numerator and denominator without the
            // clock bytes. A sysex message is kept whole, as its bytes are what must come back.
            for (std::size_t k = 3; k < f.size() && (k < 5 || kind == "System_exclusive"); ++k)
                text += " " + f[k];
            heard.maps.push_back(text);
        }
    }
    // No Start_track follows the last track, so its notes would be lost without this call.
    flush();
    // Sorting takes the file order out of the comparison, so events of one tick may come back in
    // another order. The sort is by text, with "10" before "9"; it just has to be the same for
    // both files.
    std::sort(heard.notes.begin(), heard.notes.end());
    std::sort(heard.events.begin(), heard.events.end());
    std::sort(heard.maps.begin(), heard.maps.end());
    return heard;
}

// A song of real-world shape: a conductor track (format 1) with tempo and
// meter changes and a key, tracks of overlapping chords, running status,
// a drum track of short notes, a sysex message at the start, controllers,
// program changes and a pitch wheel; deterministic, from `seed`.
std::string realSong(unsigned format, unsigned division, unsigned seed)
{
    // Unsigned arithmetic wraps around by definition, so a seed gives the same song on any
    // platform with a 32-bit unsigned.
    unsigned state = seed * 2654435761u + 1;
    auto next = [&](unsigned n) {
        // A linear congruential generator. Its low bits repeat after short periods, so eight are
        // dropped before the remainder is taken. `n` must not be 0.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    Track conductor;
    conductor.meta(0, 3, "Tempo track")
        .tempo(0, 500000)
        .meta(0, 0x58, timeSignature(4, 2))
        .meta(0, 0x59, bytes({0xFF, 0}));
    // The changes are placed so that nothing is lost. The 3/4 starts after 8 quarters, two
    // measures of 4/4, and the 6/8 another 9 quarters on, three measures of 3/4, so both stand on
    // barlines. The tempi are exactly 120, 150 and 80 beats a minute.
    conductor.tempo(division * 8, 400000).meta(0, 0x58, timeSignature(3, 2)).tempo(division * 3, 750000);
    conductor.meta(division * 6, 0x58, timeSignature(6, 3)).endOfTrack(division * 12);

    std::vector<Track> tracks;
    for (unsigned channel : {0u, 1u, 9u}) {
        Track t;
        // The sysex message stands at tick 0, since a later one would be stored with autosend 0
        // and give a loss line the round-trip tests don't expect.
        t.meta(0, 3, "Part " + std::to_string(channel)).sysex(0, 0xF0, "\x7E\x7F\x09\x01\xF7");
        t.event(0, {0xC0 | channel, next(128)}).event(0, {0xB0 | channel, 7, 100});
        // A sounding note that still needs its end: the tick of that end, and its key.
        struct Pending {
            std::uint64_t at;
            unsigned key;
        };
        std::vector<Pending> pending;
        // `now` is where the next note starts, `last` the tick of the last message written. Delta
        // times are always taken from `last`, so it must be updated after every message that moves
        // time.
        std::uint64_t now = 0, last = 0;
        for (unsigned k = 0; k < 300; ++k) {
            // About one note in three starts together with the one before, which makes the chords;
            // the others come up to an eighth note later.
            now += next(3) == 0 ? 0 : next(division / 2 + 1);
            std::stable_sort(pending.begin(), pending.end(),
                             [](const Pending& a, const Pending& b) { return a.at < b.at; });
            // Ends due by now are written before the new note, those at the same tick included. A
            // key struck again at that moment is thus ended first.
            while (!pending.empty() && pending.front().at <= now) {
                t.message(static_cast<std::uint32_t>(pending.front().at - last),
                          bytes({0x90 | channel, pending.front().key, 0}));
                last = pending.front().at;
                pending.erase(pending.begin());
            }
            // Keys 35 to 46 on the drum channel and 48 to 71 elsewhere: few enough that a key is
            // often struck while it still sounds, which tests the pairing of ends with the
            // earliest note.
            unsigned key = channel == 9 ? 35 + next(12) : 48 + next(24);
            // The velocity runs from 1 to 127; a 0 would make this the end of a note.
            t.message(static_cast<std::uint32_t>(now - last), bytes({0x90 | channel, key, 1 + next(127)}));
            last = now;
            // Lengths start at 1 tick and reach two quarters at most, 960 ticks at division 480,
            // far from the limit of 65535.
            unsigned length = channel == 9 ? 1 + next(4) : 1 + next(division * 2);
            pending.push_back({now + length, key});
            // The two data bytes are drawn inside a braced list, which C++ evaluates from left to
            // right, so the song stays the same from one compiler to the next.
            if (next(10) == 0)
                t.message(0, bytes({0xE0 | channel, next(128), next(128)}));
            if (next(15) == 0)
                t.message(0, bytes({0xB0 | channel, 1, next(128)}));
        }
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Pending& a, const Pending& b) { return a.at < b.at; });
        for (const Pending& p : pending) {
            // Notes still sounding are ended by real Note Offs, while those ended in the loop got
            // a Note On of velocity 0, so a track can have both forms.
            t.message(static_cast<std::uint32_t>(p.at - last), bytes({0x80 | channel, p.key, 64}));
            last = p.at;
        }
        tracks.push_back(t.endOfTrack(0));
    }
    if (format == 1) {
        tracks.insert(tracks.begin(), conductor);
        return midiFile(1, division, tracks);
    }
    // Format 0: every track's events in one, in time order: merged here from the tracks' bodies.
    struct Timed {
        std::uint64_t at;
        std::string message;
    };
    std::vector<Timed> all;
    tracks.insert(tracks.begin(), conductor);
    // Takes each body apart into messages with absolute ticks. There are no bounds checks: this
    // relies on the bodies being well formed, as they were built just above.
    for (const Track& t : tracks) {
        const std::string& body = t.body();
        std::uint64_t at = 0;
        std::size_t k = 0;
        unsigned running = 0;
        while (k < body.size()) {
            std::uint32_t delta = 0;
            unsigned char c;
            // A variable-length number: seven bits a byte, the highest first, with the top bit set
            // on all but the last. The bytes 81 70 give 1 * 128 + 112 = 240.
            do {
                c = static_cast<unsigned char>(body[k++]);
                delta = delta << 7 | (c & 0x7F);
            } while (c & 0x80);
            at += delta;
            unsigned char status = static_cast<unsigned char>(body[k]);
            std::string message;
            if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                std::size_t start = k;
                // A meta event has a type byte after FF; a sysex event has its length straight
                // after the status.
                k += status == 0xFF ? 2 : 1;
                std::uint32_t length = 0;
                do {
                    c = static_cast<unsigned char>(body[k++]);
                    length = length << 7 | (c & 0x7F);
                } while (c & 0x80);
                k += length;
                // The message is copied from its status byte on, with type and length, so it can
                // be written again as it is.
                message = body.substr(start, k - start);
                // Meta and sysex events cancel running status in a MIDI file.
                running = 0;
                // Each track's End of Track is dropped, since the merged track may have just one,
                // at its very end.
                if (status == 0xFF && body[start + 1] == 0x2F)
                    continue;
            } else {
                if (status & 0x80) {
                    running = status;
                    ++k;
                }
                // The mask matches the statuses C0 to DF, program change and channel pressure,
                // which have one data byte; the other channel messages have two.
                unsigned size = (running & 0xE0) == 0xC0 ? 1 : 2;
                // The status is put back even where the track left it out, because after merging
                // the message before this one may belong to another channel.
                message = std::string(1, static_cast<char>(running)) + body.substr(k, size);
                k += size;
            }
            all.push_back({at, message});
        }
    }
    // The sort must be stable: at one tick the conductor's messages stay first and each track's
    // keep their order. That makes "Tempo track" the name midiwrk takes and the other three the
    // ones it reports.
    std::stable_sort(all.begin(), all.end(), [](const Timed& a, const Timed& b) { return a.at < b.at; });
    Track merged;
    std::uint64_t last = 0;
    for (const Timed& t : all) {
        merged.message(static_cast<std::uint32_t>(t.at - last), t.message);
        last = t.at;
    }
    return midiFile(0, division, {merged.endOfTrack(0)});
}

// Adds the way back to the fixture. The files stay in its directory, so a test can look at
// song.wrk and back.mid afterwards.
class RoundTrip : public MidiWrk {
protected:
    // midiwrk -d `through`, then wrkmidi -d `back`; what comes back, and midiwrk's losses.
    Heard roundTrip(const std::string& midi, unsigned through, unsigned back, bool byChannel, std::string& losses)
    {
        writeFile(dir / "in.mid", midi);
        RunResult r = run("midiwrk", {"-d", std::to_string(through), "in.mid", "song.wrk"}, "", dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        // Saved before `r` is used again for wrkmidi, so the losses are midiwrk's alone.
        losses = r.err;
        r = run("wrkmidi", {"-d", std::to_string(back), "song.wrk", "back.mid"}, "", dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return hear(dir / "back.mid", byChannel);
    }
};

TEST_F(RoundTrip, EveryNoteAndEventComesBackAtTheFilesOwnDivision)
{
    for (unsigned format : {0u, 1u}) {
        for (unsigned division : {96u, 120u, 192u, 384u, 480u}) {
            std::string midi = realSong(format, division, division + format);
            writeFile(dir / "orig.mid", midi);
            // In format 0 the channels share one track, so they are grouped by channel here to
            // match the tracks that come back. The converted file is heard without that, as its
            // channels already have tracks of their own.
            Heard original = hear(dir / "orig.mid", format == 0);
            std::string losses;
            Heard back = roundTrip(midi, division, division, false, losses);
            std::string what = "format " + std::to_string(format) + ", division " + std::to_string(division);
            // The track names that name no track of the work file are all it does not hold: the
            // conductor's, or in format 0 all but the first.
            EXPECT_EQ(losses,
                      format == 1 ? "midiwrk: 1 " + kMeta + " left out\n" : "midiwrk: 3 " + kMeta + "s left out\n")
                << what;
            EXPECT_EQ(back.notes, original.notes) << what;
            EXPECT_EQ(back.events, original.events) << what;
            EXPECT_EQ(back.maps, original.maps) << what;
            // Guards against two empty lists comparing equal. Three tracks of 300 notes make 900.
            EXPECT_GT(original.notes.size(), 800u) << what;
            EXPECT_GT(original.events.size(), 50u) << what;
            EXPECT_EQ(original.maps.size(), 10u) << what;  // 3 tempi, 3 meters, a key, 3 sysex messages
        }
    }
}

TEST_F(RoundTrip, AtDivision120EveryTimeIsWithinHalfATick)
{
    for (unsigned division : {96u, 192u, 384u, 480u, 1000u}) {
        std::string midi = realSong(1, division, division);
        writeFile(dir / "orig.mid", midi);
        Heard original = hear(dir / "orig.mid", false);
        std::string losses;
        Heard back = roundTrip(midi, 120, 120, false, losses);
        // Looking up a missing key below would add an empty list, so a lost group is caught by the
        // sizes, here and again inside the loop.
        ASSERT_EQ(back.noteTimes.size(), original.noteTimes.size()) << division;
        // The notes of one key of one channel and track come back in the order of their starts.
        for (const auto& [key, o] : original.noteTimes) {
            const std::vector<Note>& b = back.noteTimes[key];
            ASSERT_EQ(b.size(), o.size()) << division;
            for (std::size_t k = 0; k < o.size(); ++k) {
                // The exact time at division 120, not rounded. Tick 1003 at division 1000 is
                // 120.36 and may come back as 120. Start and end are checked apart because each is
                // rounded from its own absolute tick; a rounded length added to a rounded start
                // could be off by more than a half.
                double start = static_cast<double>(o[k].start) * 120 / division;
                double end = static_cast<double>(o[k].end) * 120 / division;
                EXPECT_LE(std::abs(static_cast<double>(b[k].start) - start), 0.5) << division << ", note " << k;
                EXPECT_LE(std::abs(static_cast<double>(b[k].end) - end), 0.5) << division << ", note " << k;
                EXPECT_EQ(b[k].velocity, o[k].velocity) << division << ", note " << k;
            }
        }
    }
}

// A track of more events than one record holds goes out as two records and comes back as one MIDI track.
TEST_F(RoundTrip, ALongTrackComesBackWhole)
{
    Track t;
    // Messages come in pairs: a Note On after 1 tick, then 3 ticks later the same key with
    // velocity 0. k / 2 % 12 is the same for both of a pair, so 140,000 messages make 70,000
    // notes, each 3 ticks long.
    for (unsigned k = 0; k < 140000; ++k)
        t.message(k % 2 == 0 ? 1 : 3, bytes({0x90, 60 + k / 2 % 12, k % 2 == 0 ? 90u : 0u}));
    // These bring the work file's track to 70,000 notes + 6,000 controllers = 76,000 events, since
    // a note is one event with a duration there. A first record takes 65,535 and a second the
    // other 10,465.
    for (unsigned k = 0; k < 6000; ++k)
        t.message(1, bytes({0xB0, 7, k % 128}));
    std::string midi = midiFile(1, 120, {t.endOfTrack(0)});
    writeFile(dir / "orig.mid", midi);
    Heard original = hear(dir / "orig.mid", false);
    std::string losses;
    Heard back = roundTrip(midi, 120, 120, false, losses);
    EXPECT_EQ(losses, "");
    ASSERT_EQ(original.notes.size(), 70000u);
    EXPECT_EQ(back.notes, original.notes);
    EXPECT_EQ(back.events, original.events);
    // Reads the song.wrk that roundTrip left, and counts its event records by the [STREAM]
    // headings in the exported text.
    RunResult r = run("wrkexport", {"song.wrk", "song.asc"}, "", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::string ascii = readFile(dir / "song.asc");
    std::size_t streams = 0;
    for (std::size_t at = ascii.find("[STREAM]"); at != std::string::npos; at = ascii.find("[STREAM]", at + 1))
        ++streams;
    EXPECT_EQ(streams, 2u) << "76,000 events need two records";
    // The count shows that the second record did not become a MIDI track of its own.
    RunResult midicsv = run("/bin/sh", {"-c", "midicsv back.mid | grep -c Start_track"}, "", dir.path());
    EXPECT_EQ(midicsv.out, "2\n") << "the conductor and one track";
}

}  // namespace
