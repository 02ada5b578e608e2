/*
 * Feeds hand-built MIDI files to Mf_read and compares the hook calls it makes, written out as
 * text, with the expected log. A Recorder is both the source of the bytes and the receiver of the
 * hooks, and it reads each event's time and offset from the same MidiReading that Mf_read is
 * working on. Good files go through readWith, which reads them both bytewise and in one block; bad
 * ones go through expectFailures or are checked for the kind and place of their failure. The last
 * test repeats mixed files with many block sizes, so that the reader's ways of taking input must
 * agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "fixtures/midi.hpp"
#include "smf/read.hpp"

using namespace smf;
using namespace fixtures;
using namespace std::string_literals;

namespace {

// Each byte becomes a space and two lowercase digits, so bytes F0 43 give " f0 43". No bytes give
// an empty string, which is why the log line of an empty payload ends at its colon.
std::string hex(std::size_t length, const Byte* data)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t k = 0; k < length; ++k)
        out += std::string(" ") + kDigits[data[k] >> 4] + kDigits[data[k] & 15];
    return out;
}

// The space comes before each number, so the result can be joined straight to a word: "on" with 0,
// 60, 64 gives "on 0 60 64".
std::string numbers(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += " " + std::to_string(v);
    return out;
}

// A client that reads from a string and logs every hook call, one line each,
// with the time the reading gives the event.
class Recorder : public MidiHooks {
public:
    // The settings go into the reading here, because Mf_read takes them from there and has no
    // parameter of its own for them.
    explicit Recorder(std::string bytes, MidiSettings settings = {}) : input(std::move(bytes))
    {
        reading.settings = settings;
    }

    std::string input;
    // Both ways of giving input advance this one position, so it tells how many bytes have been
    // handed out, not how many the reader has used.
    std::size_t inputAt = 0;
    std::string calls;
    // Mf_read must be given this very object: timed() takes the current time and the event's start
    // from it while a hook runs.
    MidiReading reading;

    // The cast keeps a byte 0xFF apart from the end of input: it comes out as 255, while -1 is
    // left to mean that nothing remains.
    int Mf_getc() override { return inputAt < input.size() ? static_cast<unsigned char>(input[inputAt++]) : -1; }
    // Blocks of blockSize bytes, or with 0 the single bytes of Mf_getc.
    std::span<const Byte> Mf_getBlock() override
    {
        if (blockSize == 0)
            return MidiHooks::Mf_getBlock();
        // The last block is cut to what remains, and after it the span is empty, which marks the
        // end. The span points into input itself, so input must not change during a reading.
        std::size_t n = std::min(blockSize, input.size() - inputAt);
        const auto* at = reinterpret_cast<const Byte*>(input.data() + inputAt);
        inputAt += n;
        return {at, n};
    }
    std::size_t blockSize = 0;
    // Whether each event's line also gives where the reading says it began.
    bool withOffsets = false;

    // The message ends the log; the reading stops there.
    void Mf_onError(std::string_view message) override { calls += "error: " + std::string(message); }

    // The header and the track start are logged without a time, as no event has set one for them
    // yet.
    void Mf_onHeader(std::int16_t f, std::int16_t t, std::int16_t d) override { log("header" + numbers({f, t, d})); }
    void Mf_onTrackStart() override { log("start"); }
    void Mf_onTrackEnd() override { log(timed("end")); }
    void Mf_onNoteOff(std::int16_t c, std::int16_t a, std::int16_t b) override
    {
        log(timed("off" + numbers({c, a, b})));
    }
    void Mf_onNoteOn(std::int16_t c, std::int16_t a, std::int16_t b) override { log(timed("on" + numbers({c, a, b}))); }
    void Mf_onKeyPressure(std::int16_t c, std::int16_t a, std::int16_t b) override
    {
        log(timed("kp" + numbers({c, a, b})));
    }
    void Mf_onController(std::int16_t c, std::int16_t a, std::int16_t b) override
    {
        log(timed("cc" + numbers({c, a, b})));
    }
    void Mf_onProgram(std::int16_t c, std::int16_t a) override { log(timed("pc" + numbers({c, a}))); }
    void Mf_onChannelPressure(std::int16_t c, std::int16_t a) override { log(timed("cp" + numbers({c, a}))); }
    void Mf_onPitchBend(std::int16_t c, std::int16_t a, std::int16_t b) override
    {
        log(timed("pb" + numbers({c, a, b})));
    }
    // The count includes the leading F0, so a packet with three payload bytes is logged as 4.
    void Mf_onSysex(std::size_t n, const Byte* d) override
    {
        log(timed("sysex " + std::to_string(n) + ":" + hex(n, d)));
    }
    // Unlike a sysex, an escape is given without its status byte: the F7 that introduces it is in
    // neither the count nor the bytes.
    void Mf_onArbitrary(std::size_t n, const Byte* d) override
    {
        log(timed("arb " + std::to_string(n) + ":" + hex(n, d)));
    }
    void Mf_onSequenceNumber(std::uint16_t n) override { log(timed("seq " + std::to_string(n))); }
    void Mf_onText(std::int16_t t, std::size_t n, const Byte* d) override
    {
        log(timed("text " + std::to_string(t) + " " + std::to_string(n) + ":" + hex(n, d)));
    }
    void Mf_onEndOfTrack() override { log(timed("eot")); }
    void Mf_onTempo(std::uint32_t t) override { log(timed("tempo " + std::to_string(t))); }
    void Mf_onSmpte(std::int16_t h, std::int16_t m, std::int16_t s, std::int16_t f, std::int16_t x) override
    {
        log(timed("smpte" + numbers({h, m, s, f, x})));
    }
    void Mf_onTimeSignature(std::int16_t n, std::int16_t d, std::int16_t c, std::int16_t b) override
    {
        log(timed("timesig" + numbers({n, d, c, b})));
    }
    void Mf_onKeySignature(std::int16_t sf, std::int16_t mi) override { log(timed("keysig" + numbers({sf, mi}))); }
    void Mf_onSequencerSpecific(std::size_t n, const Byte* d) override
    {
        log(timed("seqspec " + std::to_string(n) + ":" + hex(n, d)));
    }
    void Mf_onMetaMisc(std::int16_t t, std::size_t n, const Byte* d) override
    {
        log(timed("meta " + std::to_string(t) + " " + std::to_string(n) + ":" + hex(n, d)));
    }

private:
    // Every hook's line ends in a newline, but Mf_onError adds its message without one. Expected
    // logs of failed readings therefore end right after the message.
    void log(const std::string& line)
    {
        calls += line;
        calls += '\n';
    }

    // The time is read when the hook runs, so a line shows what a client would see at that moment.
    // For example, a note-on after a delta of 10 gives "on 0 62 64 @10".
    std::string timed(const std::string& line) const
    {
        std::string at = withOffsets ? " at " + std::to_string(reading.itemStart) : "";
        return line + " @" + std::to_string(reading.Mf_currentTime) + at;
    }
};

// The log of a reading a byte at a time. The same file given in one block,
// where the reader takes events whole, must give the same log.
std::string readWith(const std::string& bytes, MidiSettings settings = {})
{
    Recorder recorder(bytes, settings);
    Mf_read(recorder.reading, recorder);
    Recorder whole(bytes, settings);
    // One more than the file's size makes the first block hold the whole file, and keeps the size
    // from being 0 for an empty file, which would switch back to single bytes.
    whole.blockSize = bytes.size() + 1;
    Mf_read(whole.reading, whole);
    EXPECT_EQ(whole.calls, recorder.calls) << "in one block";
    // The result of Mf_read is not looked at here, but an error still shows, since its message
    // becomes part of the log that the caller compares.
    return recorder.calls;
}

// One track of the given body in a format 0 file.
std::string oneTrack(const Track& track)
{
    return midiFile(0, 96, {track});
}

// What the log of a one-track file holds between its start and end lines.
std::string inTrack(const std::string& events, std::uint32_t endTime)
{
    // The end line carries the time of the last event, so endTime is the sum of the track's
    // deltas.
    return "header 0 1 96\nstart\n" + events + "end @" + std::to_string(endTime) + "\n";
}

TEST(MidiReader, ChannelMessagesAndRunningStatus)
{
    // Times are running sums of the deltas: 0 to 6 in the first case add up to 21. The bytes 81 80
    // 00 are seven-bit groups 1, 0, 0, so 1 * 128 * 128 = 16384. The six-byte delta holds 39 one
    // bits, of which the low 32 remain, 4294967295; the next delta of 2 wraps the time to 1. Data
    // bytes with the high bit set are kept as they are, because a channel message takes its data
    // by count.
    const struct {
        const char* what;
        Track track;
        std::string events;
        std::uint32_t end;
    } cases[] = {
        {"every kind, with its channel",
         Track()
             .event(0, {0x80, 60, 1})
             .event(1, {0x91, 61, 2})
             .event(2, {0xA2, 62, 3})
             .event(3, {0xB3, 7, 100})
             .event(4, {0xC4, 5})
             .event(5, {0xD5, 90})
             .event(6, {0xEF, 0, 64}),
         "off 0 60 1 @0\non 1 61 2 @1\nkp 2 62 3 @3\ncc 3 7 100 @6\npc 4 5 @10\ncp 5 90 @15\npb 15 0 64 @21\n", 21},
        {"running status repeats the kind", Track().event(0, {0x90, 60, 64}).event(10, {62, 64}).event(0, {64, 0}),
         "on 0 60 64 @0\non 0 62 64 @10\non 0 64 0 @10\n", 10},
        {"a program change under running status takes one byte", Track().event(0, {0xC0, 5}).event(0, {6}),
         "pc 0 5 @0\npc 0 6 @0\n", 0},
        {"a new status replaces the running one",
         Track().event(0, {0x90, 60, 64}).event(0, {0x80, 60, 0}).event(0, {61, 0}),
         "on 0 60 64 @0\noff 0 60 0 @0\noff 0 61 0 @0\n", 0},
        {"data bytes are passed unmasked", Track().event(0, {0x90, 0xC8, 0xFF}).event(0, {0xC1, 0x80}),
         "on 0 200 255 @0\npc 1 128 @0\n", 0},
        {"a three-byte delta time", Track().raw(bytes({0x81, 0x80, 0x00, 0xC0, 1})), "pc 0 1 @16384\n", 16384},
        {"a delta time beyond 32 bits keeps its low bits and the time wraps",
         Track().raw(bytes({0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 1})).event(2, {0xC0, 2}),
         "pc 0 1 @4294967295\npc 0 2 @1\n", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readWith(oneTrack(c.track)), inTrack(c.events, c.end)) << c.what;
}

TEST(MidiReader, MetaEvents)
{
    // Numbers are read high byte first, and bytes that a payload lacks count as 0: a tempo of the
    // one byte 07 is 0x070000 = 458752. Bytes beyond the needed ones are ignored, as the fourth
    // tempo byte shows. SMPTE and key signature bytes are signed, so 0xFD is three flats, whereas
    // sequence numbers and tempos are unsigned. The time signature's second value stays the stored
    // power of two: 3 stands for eighths.
    const struct {
        const char* what;
        unsigned type;
        std::string data;
        std::string call;
    } cases[] = {
        {"sequence number", 0x00, bytes({0x12, 0x34}), "seq 4660"},
        {"sequence number from unsigned bytes", 0x00, bytes({0xFF, 0xFE}), "seq 65534"},
        {"sequence number without bytes", 0x00, "", "seq 0"},
        {"text", 0x01, "Hi", "text 1 2: 48 69"},
        {"text of type 10", 0x0A, "x", "text 10 1: 78"},
        {"text of type 15", 0x0F, "", "text 15 0:"},
        {"end of track with a payload", 0x2F, "ab", "eot"},
        {"tempo", 0x51, bytes({0x07, 0xA1, 0x20}), "tempo 500000"},
        {"tempo from unsigned bytes", 0x51, bytes({0xFF, 0xFF, 0xFF, 0x99}), "tempo 16777215"},
        {"tempo with one byte", 0x51, bytes({0x07}), "tempo 458752"},
        {"SMPTE offset as signed bytes", 0x54, bytes({1, 2, 3, 0x80, 0xFF}), "smpte 1 2 3 -128 -1"},
        {"time signature", 0x58, bytes({6, 3, 0x24, 8}), "timesig 6 3 36 8"},
        {"time signature cut short", 0x58, bytes({3}), "timesig 3 0 0 0"},
        {"key signature with flats", 0x59, bytes({0xFD, 0x00}), "keysig -3 0"},
        {"key signature of a minor key", 0x59, bytes({0x00, 0x01}), "keysig 0 1"},
        {"key signature without bytes", 0x59, "", "keysig 0 0"},
        {"sequencer-specific", 0x7F, bytes({0, 0, 0x41, 1, 2}), "seqspec 5: 00 00 41 01 02"},
        {"any other type", 0x21, bytes({3}), "meta 33 1: 03"},
        {"type 0x7E", 0x7E, "", "meta 126 0:"},
    };
    // The delta of 3 shows that a meta event is given its own time, and that the track's end keeps
    // it.
    for (const auto& c : cases)
        EXPECT_EQ(readWith(oneTrack(Track().meta(3, c.type, c.data))), inTrack(c.call + " @3\n", 3)) << c.what;
}

TEST(MidiReader, SystemExclusiveAndEscapes)
{
    // With keepApart, a sysex that does not end in F7 stays open and following F7 packets are
    // added to it. In the continued case F0, two bytes, one byte and two bytes make 6, reported
    // once at the last packet's time, 5 + 5 = 10. Without it each packet is reported by itself,
    // ended or not, and F7 packets are arbitrary bytes. An F7 packet after a closed sysex is
    // arbitrary in both modes.
    const struct {
        const char* what;
        bool keepApart;
        Track track;
        std::string events;
        std::uint32_t end;
    } cases[] = {
        {"a whole sysex", false, Track().sysex(0, 0xF0, bytes({0x43, 0x12, 0xF7})), "sysex 4: f0 43 12 f7 @0\n", 0},
        {"an unterminated sysex is reported whole", false, Track().sysex(0, 0xF0, bytes({0x43, 0x12, 0x00})),
         "sysex 4: f0 43 12 00 @0\n", 0},
        {"an empty sysex", false, Track().sysex(1, 0xF0, ""), "sysex 1: f0 @1\n", 1},
        {"an escape carries arbitrary bytes", false, Track().sysex(2, 0xF7, bytes({0xF8, 0xFA})), "arb 2: f8 fa @2\n",
         2},
        {"an empty escape", false, Track().sysex(0, 0xF7, ""), "arb 0: @0\n", 0},
        {"kept apart: a terminated sysex is reported at once", true, Track().sysex(0, 0xF0, bytes({0x43, 0xF7})),
         "sysex 3: f0 43 f7 @0\n", 0},
        {"kept apart: continued until a packet ends in F7", true,
         Track().sysex(0, 0xF0, bytes({0x43, 0x12})).sysex(5, 0xF7, bytes({0x13})).sysex(5, 0xF7, bytes({0x14, 0xF7})),
         "sysex 6: f0 43 12 13 14 f7 @10\n", 10},
        {"kept apart: an empty continuation ends it", true, Track().sysex(0, 0xF0, bytes({0x43})).sysex(0, 0xF7, ""),
         "sysex 2: f0 43 @0\n", 0},
        {"kept apart: an escape after the end is arbitrary again", true,
         Track().sysex(0, 0xF0, bytes({0xF7})).sysex(0, 0xF7, bytes({1})), "sysex 2: f0 f7 @0\narb 1: 01 @0\n", 0},
        {"a meta payload after a sysex does not disturb it", false,
         Track().sysex(0, 0xF0, std::string(200, 'x')).meta(0, 0x01, "ab"),
         "sysex 201: f0" +
             [] {
                 // Spells out the 200 payload bytes, as 'x' is 0x78. With the F0 before them the
                 // sysex counts 201.
                 std::string h;
                 for (int k = 0; k < 200; ++k)
                     h += " 78";
                 return h;
             }() +
             " @0\ntext 1 2: 61 62 @0\n",
         0},
    };
    for (const auto& c : cases) {
        MidiSettings settings;
        settings.Mf_keepSysexApart = c.keepApart;
        EXPECT_EQ(readWith(oneTrack(c.track), settings), inTrack(c.events, c.end)) << c.what;
    }
}

// Turns on passing over unknown chunks by the field's name, so that the tables need not list the
// settings before it.
MidiSettings passingOver()
{
    MidiSettings settings;
    settings.Mf_passOverUnknownChunks = true;
    return settings;
}

// The length given may differ from the real size of the file: a smaller one makes a chunk that is
// really there count as running past the end.
MidiSettings withLength(std::size_t length)
{
    MidiSettings settings;
    settings.Mf_inputLength = length;
    return settings;
}

TEST(MidiReader, ChunksAndTheirLengths)
{
    // The two tracks differ in their program number alone, so the log shows which of them was read
    // and in what order.
    Track one = Track().event(0, {0xC0, 1});
    Track two = Track().event(0, {0xC0, 2});
    // Settings written as two values rely on the order of the fields in MidiSettings: the first
    // asks for a scan for the header, the second keeps sysex packets apart. The header word 0xE728
    // is read as signed, 0xE728 - 0x10000 = -6360. In the case with a declared length of 2, the
    // event takes 4 bytes and the next chunk is looked for after those 4. Chunks passed over do
    // not use up the header's track count, so both real tracks are still read.
    const struct {
        const char* what;
        MidiSettings settings;
        std::string file;
        std::string log;
    } cases[] = {
        {"a longer header is skipped to its end",
         {},
         chunk("MThd", be16(1) + be16(1) + be16(96) + "abcd") + one.chunk(),
         "header 1 1 96\nstart\npc 0 1 @0\nend @0\n"},
        {"a shorter header length still reads the three fields",
         {},
         chunkWithLength("MThd", 0, be16(0) + be16(1) + be16(480)) + one.chunk(),
         "header 0 1 480\nstart\npc 0 1 @0\nend @0\n"},
        {"header fields are signed",
         {},
         chunk("MThd", be16(0xFFFF) + be16(1) + be16(0xE728)) + one.chunk(),
         "header -1 1 -6360\nstart\npc 0 1 @0\nend @0\n"},
        {"each track starts at time 0",
         {},
         midiFile(1, 96, {Track().event(7, {0xC0, 1}), Track().event(3, {0xC0, 2})}),
         "header 1 2 96\nstart\npc 0 1 @7\nend @7\nstart\npc 0 2 @3\nend @3\n"},
        {"an open sysex does not carry into the next track: its escape is arbitrary",
         {false, true},
         midiFile(1, 96, {Track().sysex(0, 0xF0, bytes({0x43})), Track().sysex(0, 0xF7, bytes({1, 0xF7}))}),
         "header 1 2 96\nstart\nend @0\nstart\narb 2: 01 f7 @0\nend @0\n"},
        {"an event past the declared length is finished; the next chunk follows it",
         {},
         midiHeader(1, 2, 96) + chunkWithLength("MTrk", 2, bytes({0, 0x90, 60, 64})) + two.chunk(),
         "header 1 2 96\nstart\non 0 60 64 @0\nend @0\nstart\npc 0 2 @0\nend @0\n"},
        {"an empty track", {}, midiHeader(0, 1, 96) + chunk("MTrk", ""), "header 0 1 96\nstart\nend @0\n"},
        {"the end-of-track event does not end the chunk",
         {},
         oneTrack(Track().endOfTrack(1).event(1, {0xC0, 3})),
         "header 0 1 96\nstart\neot @1\npc 0 3 @2\nend @2\n"},
        {"bytes after the last track are not read",
         {},
         oneTrack(one) + "garbage",
         "header 0 1 96\nstart\npc 0 1 @0\nend @0\n"},
        {"scanning finds the header after other bytes",
         {true, false},
         "RIFFMMThMThd" + oneTrack(one).substr(4),
         "header 0 1 96\nstart\npc 0 1 @0\nend @0\n"},
        {"chunks of another type are passed over when asked, and not counted", passingOver(),
         midiHeader(1, 2, 96) + chunk("XFIR", "abc") + one.chunk() + chunk("MTrx", "") + two.chunk(),
         "header 1 2 96\nstart\npc 0 1 @0\nend @0\nstart\npc 0 2 @0\nend @0\n"},
        {"lengths within the input's are read", withLength(oneTrack(one).size()), oneTrack(one),
         "header 0 1 96\nstart\npc 0 1 @0\nend @0\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readWith(c.file, c.settings), c.log) << c.what;
}

// A client that gives the bytes and overrides nothing else.
class ByteSourceOnly : public MidiHooks {
public:
    // The string is held by reference and must outlive the client, so the tests keep the file in a
    // local variable and do not pass a temporary.
    explicit ByteSourceOnly(const std::string& bytes) : input(bytes) {}
    int Mf_getc() override { return inputAt < input.size() ? static_cast<unsigned char>(input[inputAt++]) : -1; }

    const std::string& input;
    std::size_t inputAt = 0;
};

TEST(MidiReader, HooksNotOverriddenSkipEverything)
{
    // Holds channel messages of one and of two data bytes, meta events, a sysex and an escape, so
    // that the inherited hooks meet each of these.
    std::string file = oneTrack(Track()
                                    .event(0, {0x90, 60, 64})
                                    .event(0, {0xC0, 1})
                                    .meta(0, 0x03, "name")
                                    .tempo(0, 500000)
                                    .meta(0, 0x58, bytes({4, 2, 24, 8}))
                                    .sysex(0, 0xF0, bytes({1, 0xF7}))
                                    .sysex(0, 0xF7, bytes({1}))
                                    .endOfTrack());
    ByteSourceOnly client(file);
    MidiReading reading;
    Mf_read(reading, client);
    // Hooks that do nothing must not stop the payloads from being consumed. Since the input comes
    // from Mf_getc, the position at the file's size shows that the reader went through to the last
    // byte.
    EXPECT_EQ(client.inputAt, file.size());
}

TEST(MidiReader, AMegabyteOfSysexIsReportedWhole)
{
    // The closing F7 replaces the last byte, so the payload stays at 1048576 bytes, and its length
    // needs three seven-bit groups in the file.
    std::string data(1 << 20, '\x55');
    data.back() = '\xF7';
    struct SysexKeeper : ByteSourceOnly {
        using ByteSourceOnly::ByteSourceOnly;
        // The bytes are copied inside the hook, so that the test does not depend on how long the
        // reader keeps its buffer.
        void Mf_onSysex(std::size_t n, const Byte* d) override { seen.assign(reinterpret_cast<const char*>(d), n); }
        std::string seen;
    };
    std::string file = oneTrack(Track().sysex(0, 0xF0, data));
    SysexKeeper client(file);
    MidiReading reading;
    Mf_read(reading, client);
    // The one byte more than the payload is the F0 in front, giving 1048577.
    EXPECT_EQ(client.seen.size(), data.size() + 1);
    EXPECT_EQ(client.seen, "\xF0" + data);
}

// The log holds just the lines that come before the error, and the message stands without the
// "error: " that the Recorder puts before it. The settings come last with a default, so that most
// rows can leave them out.
struct Failure {
    const char* what;
    std::string file;
    std::string log;
    std::string message;
    MidiSettings settings = {};
};

// Each reading stops at its error: Mf_read says so, and keeps the message.
void expectFailures(const std::vector<Failure>& cases)
{
    for (const Failure& c : cases) {
        Recorder recorder(c.file, c.settings);
        EXPECT_FALSE(Mf_read(recorder.reading, recorder)) << c.what;
        // The comparison is for the whole log, so it also fails if a hook, such as the track's
        // end, is called after the error.
        EXPECT_EQ(recorder.calls, c.log + "error: " + c.message) << c.what;
        EXPECT_EQ(recorder.reading.failure.message, c.message) << c.what;
        // The offset may equal the size, when the input ran out, but can't lie beyond it.
        EXPECT_LE(recorder.reading.failure.offset, c.file.size()) << c.what;
    }
}

TEST(MidiReader, ReadsEndAtTheirFirstError)
{
    // "MThd", the length, format 0 and half the track count: the file ends after 11 bytes.
    Recorder recorder("MThd" + be32(6) + be16(0) + "\1");
    EXPECT_FALSE(Mf_read(recorder.reading, recorder));
    // The offset tells how far the input had been read: 4 bytes of identifier, 4 of length, 2 of
    // format and 1 of the track count. It is not where the chunk began, which failure.at gives.
    EXPECT_EQ(recorder.reading.failure.offset, 11u);
}

TEST(MidiReader, HeaderAndChunkErrors)
{
    Track one = Track().event(0, {0xC0, 1});
    // Announces three tracks, so that files with two of them fail where the third is due, after
    // both have been logged in full.
    std::string header = midiHeader(1, 3, 96);
    std::string twoTracks = "header 1 3 96\nstart\npc 0 1 @0\nend @0\nstart\npc 0 1 @0\nend @0\n";
    // A header's hook runs once its three fields are read, so errors found later, in its extra
    // bytes or its track count, come after a header line. The count is signed: 0x8000 is -32768
    // and is treated like no tracks. The literals with zero bytes need the s suffix, since a plain
    // literal would end at its first zero when made into a string.
    expectFailures({
        {"not a MIDI file", "RIFF0000WAVE", "", "expecting MThd"},
        {"the header is not scanned for unless asked", "xMThd" + oneTrack(one).substr(4), "", "expecting MThd"},
        {"an empty file", "", "", "EOF while expecting MThd"},
        {"a cut identifier", "MTh", "", "EOF while expecting MThd"},
        {"scanning reaches the end", "MTMThMTh", "", "EOF while expecting MThd", {true, false}},
        {"a cut header length", "MThd\0\0"s, "", "premature EOF"},
        {"cut header fields", "MThd" + be32(6) + be16(0) + "\1", "", "premature EOF"},
        {"a header cut while skipping its extra bytes", chunkWithLength("MThd", 10, be16(0) + be16(1) + be16(96)),
         "header 0 1 96\n", "premature EOF"},
        {"no tracks", midiHeader(0, 0, 96), "header 0 0 96\n", "No tracks!"},
        {"a negative track count", midiHeader(1, 0x8000, 96), "header 1 -32768 96\n", "No tracks!"},
        {"fewer tracks than announced", header + one.chunk() + one.chunk(), twoTracks, "EOF while expecting MTrk"},
        {"another chunk where a track is due", header + one.chunk() + one.chunk() + chunk("XFIR", "") + one.chunk(),
         twoTracks, "expecting MTrk"},
        {"a cut track length", midiHeader(0, 1, 96) + "MTrk\0"s, "header 0 1 96\n", "premature EOF"},
        {"running status does not carry into the next track",
         midiFile(1, 96, {Track().event(0, {0x90, 60, 1}), Track().event(0, {61, 1})}),
         "header 1 2 96\nstart\non 0 60 1 @0\nend @0\nstart\n", "unexpected running status"},
    });
}

// A failure tells its kind and where the chunk or event that failed began, for
// a client that words its own messages.
TEST(MidiReader, FailuresTellTheirKindAndWhere)
{
    Track one = Track().event(0, {0xC0, 1});
    // Built before the table, because a later row calls one.event, which adds to the track itself.
    // Rows that need the single event must come before that one.
    const std::string file = oneTrack(one);
    // The places follow from the sizes: the header chunk takes bytes 0 to 13, the track's
    // identifier and length 14 to 21, and the three-byte event 22 to 24, so a second track is due
    // at 25. Chunk errors give the start of the chunk, and event errors the first byte after the
    // delta time: 23 for the first event, 26 for the second.
    const struct {
        const char* what;
        std::string file;
        MidiSettings settings;
        MidiError kind;
        std::uint64_t at;
    } cases[] = {
        {"no header", "RIFF0000", {}, MidiError::WrongChunk, 0},
        {"an empty file", "", {}, MidiError::EndBeforeChunk, 0},
        {"a missing track", midiHeader(1, 2, 96) + one.chunk(), {}, MidiError::EndBeforeChunk, 25},
        {"a cut chunk identifier", file.substr(0, 16), {}, MidiError::EndBeforeChunk, 14},
        {"a cut chunk length", file.substr(0, 20), {}, MidiError::EndInChunk, 14},
        {"a header past the input's length", file, withLength(13), MidiError::ChunkPastEnd, 0},
        {"a track past the input's length", file, withLength(file.size() - 1), MidiError::ChunkPastEnd, 14},
        {"an unknown chunk past it", midiHeader(0, 1, 96) + chunkWithLength("XFIR", 9, ""),
         [] {
             MidiSettings s = passingOver();
             // The input is said to end right after the unknown chunk's head, 14 + 8 = 22, while
             // the chunk claims 9 bytes more. Passing over a chunk is thus held to the same limit
             // as reading one.
             s.Mf_inputLength = 22;
             return s;
         }(),
         MidiError::ChunkPastEnd, 14},
        {"a running status first", oneTrack(Track().event(3, {0x40, 0x40})), {}, MidiError::NoRunningStatus, 23},
        {"a status that begins no event", oneTrack(one.event(0, {0xF4})), {}, MidiError::UnexpectedByte, 26},
        {"no tracks", midiHeader(0, 0, 96), {}, MidiError::NoTracks, 0},
    };
    for (const auto& c : cases) {
        // The offset in failure.at is counted from the start of the file, also for errors inside a
        // track.
        Recorder recorder(c.file, c.settings);
        EXPECT_FALSE(Mf_read(recorder.reading, recorder)) << c.what;
        EXPECT_EQ(recorder.reading.failure.kind, c.kind) << c.what;
        EXPECT_EQ(recorder.reading.failure.at, c.at) << c.what;
    }
}

TEST(MidiReader, EventErrors)
{
    // The log up to the first event. Where a case has a good event before the bad one, its line is
    // added to this.
    const std::string started = "header 0 1 96\nstart\n";
    // Lengths that lie must end in an error and not in a read past the input: 87 68 is 7 * 128 +
    // 104 = 1000, with three bytes behind it. A data byte gets one of two messages: before any
    // status there is nothing to repeat, while after a meta event or a sysex, which end the
    // running status, it is reported as an unexpected byte. The last case keeps sysex packets
    // apart, so the note-on breaks into an open sysex.
    expectFailures({
        {"a cut delta time", oneTrack(Track().raw(bytes({0x81}))), started, "premature EOF"},
        {"a delta time that never ends", oneTrack(Track().raw(std::string(100000, '\xFF'))), started, "premature EOF"},
        {"a cut channel message", oneTrack(Track().raw(bytes({0, 0x90, 60}))), started, "premature EOF"},
        {"a cut meta payload", oneTrack(Track().raw(bytes({0, 0xFF, 0x01, 5, 'a'}))), started, "premature EOF"},
        {"a sysex whose length lies", oneTrack(Track().raw(bytes({0, 0xF0, 0x87, 0x68, 1, 2, 3}))), started,
         "premature EOF"},
        {"a data byte before any status", oneTrack(Track().event(0, {0x40, 0x40})), started,
         "unexpected running status"},
        {"a data byte after a meta event", oneTrack(Track().endOfTrack().event(0, {0x40, 0x40})), started + "eot @0\n",
         "unexpected byte: 0x40"},
        {"a data byte after a sysex", oneTrack(Track().sysex(0, 0xF0, bytes({0xF7})).event(0, {0x05})),
         started + "sysex 2: f0 f7 @0\n", "unexpected byte: 0x05"},
        {"a system common status", oneTrack(Track().event(0, {0xF1, 0})), started, "unexpected byte: 0xf1"},
        {"a real-time status", oneTrack(Track().event(0, {0xF8})), started, "unexpected byte: 0xf8"},
        {"status 0xFE", oneTrack(Track().event(0, {0xFE})), started, "unexpected byte: 0xfe"},
        {"an open sysex followed by another event",
         oneTrack(Track().sysex(0, 0xF0, bytes({0x43})).event(0, {0x90, 60, 64})),
         started,
         "didn't find expected continuation of a sysex",
         {false, true}},
    });
}

// During each hook the reading says where its event began: at the status
// byte, or at the first data byte under running status.
TEST(MidiReader, EachEventsStartDuringItsHook)
{
    // The header takes bytes 0 to 13, the track's identifier and length 14 to 21.
    std::string file = oneTrack(Track()
                                    .event(0, {0x90, 60, 64})
                                    .event(0x80, {62, 64})
                                    .meta(0, 0x01, "ab")
                                    .event(0, {0xC0, 5})
                                    .sysex(0, 0xF0, bytes({1, 0xF7})));
    // The second note's delta of 0x80 takes two bytes, 26 and 27, so its first data byte is at 28.
    // The meta event takes 31 to 35, the program change 37 and 38, and the sysex begins at 40. The
    // end line repeats 40, as the track's end has no item of its own.
    const std::string expected = "header 0 1 96\nstart\non 0 60 64 @0 at 23\non 0 62 64 @128 at 28\n"
                                 "text 1 2: 61 62 @128 at 31\npc 0 5 @128 at 37\n"
                                 "sysex 3: f0 01 f7 @128 at 40\nend @128 at 40\n";
    // Size 0 gives single bytes through Mf_getc, and 100000 is more than the file, so all of it
    // comes in one block.
    for (std::size_t size : {0u, 100000u}) {
        Recorder recorder(file);
        recorder.blockSize = size;
        recorder.withOffsets = true;
        Mf_read(recorder.reading, recorder);
        EXPECT_EQ(recorder.calls, expected) << "blocks of " << size;
    }
}

// The input may come in blocks of any size: the reading makes the same calls,
// and stops at the same place, as one given a byte at a time, also where an
// event, its delta time or a payload spans the edge of a block.
TEST(MidiReader, BlocksOfAnySizeReadAsSingleBytes)
{
    // The deltas 0x3FFF, 0x1FFFFF and 0x0FFFFFFF are the largest of two, three and four bytes, and
    // the sysex of 300 bytes is longer than the middle block sizes, so its payload spans several
    // blocks.
    Track mixed = Track()
                      .event(0, {0x90, 60, 64})
                      .event(0x3FFF, {62, 64})
                      .event(0x1FFFFF, {0xC1, 5})
                      .event(0, {6})
                      .meta(0x0FFFFFFF, 0x03, "name")
                      .tempo(1, 500000)
                      .sysex(0, 0xF0, std::string(300, 'x'))
                      .event(0x80, {0xEF, 0, 64})
                      .sysex(2, 0xF7, bytes({1, 2}))
                      .endOfTrack();
    MidiSettings apart;
    apart.Mf_keepSysexApart = true;
    // The cut at 60 bytes leaves one of the sysex's 300 payload bytes. The delta 81 80 80 80 00 is
    // 2 to the 28th, the first that needs five bytes, and the six-byte one is 1 with leading zero
    // groups. The track length of 5 falls inside the second event, which takes bytes 4 to 6: that
    // event is finished, and the three bytes of the third are left where the next chunk is due.
    const struct {
        const char* what;
        std::string file;
        MidiSettings settings;
    } cases[] = {
        {"every kind of event", midiFile(1, 96, {mixed, mixed}), {}},
        {"an event past the chunk's length",
         midiHeader(0, 1, 96) + chunkWithLength("MTrk", 2, bytes({0, 0x90, 60, 64})),
         {}},
        {"a continued sysex", oneTrack(Track().sysex(0, 0xF0, bytes({0x43})).sysex(5, 0xF7, bytes({0x14, 0xF7}))),
         apart},
        {"an open sysex followed by another event",
         oneTrack(Track().sysex(0, 0xF0, bytes({0x43})).event(0, {0x90, 60, 64})), apart},
        {"a cut file", oneTrack(mixed).substr(0, 60), {}},
        {"a cut delta time", oneTrack(Track().raw(bytes({0, 0x90, 60, 64, 0x81}))), {}},
        {"delta times of four bytes and of more",
         oneTrack(Track()
                      .event(0x0FFFFFFF, {0x90, 60, 64})
                      .raw(bytes({0x81, 0x80, 0x80, 0x80, 0x00, 62, 64}))
                      .event(0x0FFFFFFF, {0xC0, 1})
                      .raw(bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 2}))
                      .endOfTrack()),
         {}},
        {"a track whose length ends it amid its events",
         midiHeader(1, 2, 96) + chunkWithLength("MTrk", 5, bytes({0, 0x90, 60, 64, 1, 61, 64, 0, 62, 64})),
         {}},
        {"a data byte before any status", oneTrack(Track().event(0x81, {0x40, 0x40})), {}},
        {"a status that begins no event", oneTrack(Track().event(0, {0x90, 60, 64}).event(0x100, {0xF4})), {}},
        {"a track past the input's length", oneTrack(mixed), withLength(oneTrack(mixed).size() - 1)},
    };
    for (const auto& c : cases) {
        // The bytewise reading is the measure for the others. What it should log is settled by the
        // other tests, so here no expected text is needed.
        Recorder single(c.file, c.settings);
        single.withOffsets = true;
        bool read = Mf_read(single.reading, single);
        // Small and odd sizes move the block edges through different places in the events. Size 1
        // differs from the reading above, as it gives its bytes as blocks and not through Mf_getc.
        for (std::size_t size : {1u, 2u, 3u, 5u, 7u, 8u, 64u, 100000u}) {
            Recorder blocks(c.file, c.settings);
            blocks.blockSize = size;
            blocks.withOffsets = true;
            EXPECT_EQ(Mf_read(blocks.reading, blocks), read) << c.what << ", blocks of " << size;
            EXPECT_EQ(blocks.calls, single.calls) << c.what << ", blocks of " << size;
            // Offsets must count the bytes the reader used, not those handed over: a block can
            // hold bytes well past the error, and the two readings would then differ.
            EXPECT_EQ(blocks.reading.failure.offset, single.reading.failure.offset) << c.what << ", blocks of " << size;
            EXPECT_EQ(blocks.reading.failure.at, single.reading.failure.at) << c.what << ", blocks of " << size;
        }
    }
}

}  // namespace
