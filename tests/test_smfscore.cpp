/*
 * Runs the smfscore program on small MIDI files built in memory and checks its output text, error
 * text and exit status against exact expectations. Track objects become file bytes through
 * midiFile, translate writes those to a temporary directory and starts the program there, and
 * voices cuts away the comments ahead of the first voice. Expected text is assembled with plain
 * newlines from the constants and voice(), then passed through crlf just before the comparison.
 * The expected numbers count 24 units to a quarter note, so at division 96 four ticks make one
 * unit, and what a division leaves over is carried to the next value.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "fixtures/midi.hpp"
#include "support/run.hpp"

using namespace fixtures;
using namespace testsupport;

namespace {

// Expected at the head of standard output even on runs that fail, so tests that compare the whole
// output put it first. It ends in a bare newline and has to go through crlf together with the text
// that follows.
const std::string kBanner = "#smfscore v1.1 09/20/89\n";
const std::string kUsage = "syntax: smfscore [-b][-c][-p poff][-s scale][-t] <filename>\n";
// Fits only a format 0 file of one track at division 96 translated without -s: the factor is 96 /
// 24 = 4, and the scaling line is absent once a scale is given.
const std::string kHeader96 = "#midi header: format=0 track count=1 division=96\n# scaling factor set to 4\n";

// A voice block: its header lines, the statements and the end line.
std::string voice(const std::string& statements, int track = 0, int poff = 64)
{
    // The poff line is part of the block even at its default of 64, so a test that passes -p must
    // hand the same value here or the header will not match.
    return "vco track" + std::to_string(track) + "\n\tpoff " + std::to_string(poff) + "\n" + statements + "end\n";
}

// GoogleTest builds a new fixture object for each test, so each one works in its own directory and
// can reuse the name song.mid. Tests that care about comments, errors or a failing status call
// translate or run; voices suits only translations that must succeed.
class SmfScore : public ::testing::Test {
protected:
    // Translates a file given as bytes; the options come before its name.
    RunResult translate(const std::string& file, std::vector<std::string> args = {})
    {
        // The file must exist before the program starts. The vector is a copy, so adding the name
        // does not change the caller's list, and adding it last keeps an option and its value
        // together, as in -p 32 song.mid.
        writeFile(dir / "song.mid", file);
        args.push_back("song.mid");
        return run("smfscore", args, "", dir.path());
    }

    // The voice blocks of a translation: everything from the first one on.
    std::string voices(const std::string& file, const std::vector<std::string>& args = {})
    {
        // The expectations here do not end the function, so a failed run still reaches the
        // caller's comparison and shows its text there.
        RunResult r = translate(file, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Only what stands before the first voice is cut. Comments of later tracks lie between the
        // voices and stay, so a caller with several tracks must expect lines such as #metaeot.
        // Without a voice the whole output comes back, which makes the mismatch readable.
        std::size_t at = r.out.find("vco track0");
        return at == std::string::npos ? r.out : r.out.substr(at);
    }

    // Also the working directory of the started program, which is why the file names on its
    // command line can be relative.
    TempDir dir;
};

// Covers two tracks from the first line to the last and fixes the order: the comments of a track
// come before its voice. The tempo track ends at tick 384, which is 384 / 4 = 96 units of rest;
// 500000 microseconds a quarter note are 60000000 / 500000 = 120 beats. The note lasts 96 / 4 = 24
// units. The end line gives the elapsed ticks, 96, and not the distance from the event before.
TEST_F(SmfScore, AWholeTranslation)
{
    Track tempo = Track().tempo(0, 500000).meta(0, 0x58, bytes({4, 2, 24, 8})).endOfTrack(384);
    Track notes = Track().meta(0, 0x03, "Hi").noteOn(0, 0, 60, 64).noteOff(96, 0, 60).endOfTrack();
    RunResult r = translate(midiFile(1, 96, {tempo, notes}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, crlf(kBanner +
                          "#midi header: format=1 track count=2 division=96\n# scaling factor set to 4\n"
                          "#Time signature=4/4  MIDI-clocks/click=24  32nd-notes/24-MIDI-clocks=8\n"
                          "#metaeot 384\n" +
                          voice("\tmetro 120 \n\tsig 4 4\n\trest 96\n") +
                          "#Meta Text, type=0x03 (Sequence/Track Name)  leng=2\n#     Text = <#H#i#>\n"
                          "#metaeot 96\n" +
                          voice("\tnote C 24 64\n", 1)));
}

TEST_F(SmfScore, CommentLines)
{
    // Two bytes that are expected as hex around two white space characters that are expected
    // unchanged. The newline in the text really breaks the comment line; the # that follows each
    // character then begins the next line, so the rest still reads as a comment.
    std::string text = std::string("\xE9\t\n\x7F", 4);
    const struct {
        const char* what;
        Track track;
        // Only the comment lines, without banner and header. A sysex length includes the leading
        // F0, so 5 bytes give 6 and 70000 give 70001. The time signature denominator is 2 to the
        // given power, held in 16 signed bits: power 15 gives -32768, power 16 gives 0, and the
        // byte 0xFF counts as -1 and gives 1.
        std::string comments;
    } cases[] = {
        {"track name", Track().meta(0, 0x03, "Hi"),
         "#Meta Text, type=0x03 (Sequence/Track Name)  leng=2\n#     Text = <#H#i#>\n"},
        {"other bytes as hex, white space as it is", Track().meta(0, 0x01, text),
         "#Meta Text, type=0x01 (Text Event)  leng=4\n#     Text = <#\\0xe9#\t#\n#\\0x7f#>\n"},
        {"each named text type", Track().meta(0, 2, "").meta(0, 4, "").meta(0, 5, "").meta(0, 6, "").meta(0, 7, ""),
         "#Meta Text, type=0x02 (Copyright Notice)  leng=0\n#     Text = <#>\n"
         "#Meta Text, type=0x04 (Instrument Name)  leng=0\n#     Text = <#>\n"
         "#Meta Text, type=0x05 (Lyric)  leng=0\n#     Text = <#>\n"
         "#Meta Text, type=0x06 (Marker)  leng=0\n#     Text = <#>\n"
         "#Meta Text, type=0x07 (Cue Point)  leng=0\n#     Text = <#>\n"},
        {"types above 8 show as 8", Track().meta(0, 0x0A, "x").meta(0, 0x08, ""),
         "#Meta Text, type=0x08 (Unrecognized)  leng=1\n#     Text = <#x#>\n"
         "#Meta Text, type=0x08 (Unrecognized)  leng=0\n#     Text = <#>\n"},
        {"sequencer-specific", Track().meta(0, 0x7F, "12345"), "#Meta event, sequencer-specific, type=0x7f leng=5\n"},
        {"unrecognized meta", Track().meta(0, 0x21, "\x01"), "#Meta event, unrecognized, type=0x21 leng=1\n"},
        {"sequence number", Track().meta(0, 0x00, bytes({0xFF, 0xFF})), "#Meta event, sequence number = 65535\n"},
        {"SMPTE offset", Track().meta(0, 0x54, bytes({1, 2, 3, 4, 5})),
         "#SMPTE, hour=1 minute=2 second=3 frame=4 fract-frame=5\n"},
        {"sysex counts its F0", Track().sysex(0, 0xF0, "12345"), "#sysex ignored length 6\n"},
        {"a long sysex has its full length", Track().sysex(0, 0xF0, std::string(70000, 'x')),
         "#sysex ignored length 70001\n"},
        {"escape", Track().sysex(0, 0xF7, "abc"), "#Arbitrary bytes, leng=3\n"},
        {"end of track", Track().endOfTrack(1536), "#metaeot 1536\n"},
        {"time signature 6/8", Track().meta(0, 0x58, bytes({6, 3, 36, 8})),
         "#Time signature=6/8  MIDI-clocks/click=36  32nd-notes/24-MIDI-clocks=8\n"},
        {"denominator powers 0, 15, 16 and -1",
         Track()
             .meta(0, 0x58, bytes({1, 0, 24, 8}))
             .meta(0, 0x58, bytes({1, 15, 24, 8}))
             .meta(0, 0x58, bytes({1, 16, 24, 8}))
             .meta(0, 0x58, bytes({1, 0xFF, 24, 8})),
         "#Time signature=1/1  MIDI-clocks/click=24  32nd-notes/24-MIDI-clocks=8\n"
         "#Time signature=1/-32768  MIDI-clocks/click=24  32nd-notes/24-MIDI-clocks=8\n"
         "#Time signature=1/0  MIDI-clocks/click=24  32nd-notes/24-MIDI-clocks=8\n"
         "#Time signature=1/1  MIDI-clocks/click=24  32nd-notes/24-MIDI-clocks=8\n"},
    };
    for (const auto& c : cases) {
        RunResult r = translate(midiFile(0, 96, {c.track}));
        EXPECT_EQ(r.status, 0) << c.what;
        std::string expected = crlf(kBanner + kHeader96 + c.comments);
        // The voice is cut off because its statements are the subject of other tests. If no voice
        // was written, find returns npos and substr keeps the whole output, so the comparison
        // still has something to show.
        EXPECT_EQ(r.out.substr(0, r.out.find("vco track0")), expected) << c.what;
    }
}

// One note of 120 ticks shows which scale was used. Division 96 gives 120 / 4 = 30, division 480
// gives 120 / 20 = 6, and division 100, no multiple of 24, gives 120 x 24 / 100 = 28.8, cut to 28.
// The word 0xE728 is read as signed, 59176 - 65536 = -6360; a division that is zero or negative
// leaves the ticks as they are, with no scaling line. A negative -s counts as not given.
TEST_F(SmfScore, HeaderCommentAndScale)
{
    Track note = Track().noteOn(0, 0, 60, 64).noteOff(120, 0, 60);
    const struct {
        const char* what;
        unsigned division;
        std::vector<std::string> args;
        std::string comments;
        std::string note;
    } cases[] = {
        {"division 96 gives scale 4", 96, {}, "division=96\n# scaling factor set to 4\n", "\tnote C 30 64\n"},
        {"division 480 gives scale 20", 480, {}, "division=480\n# scaling factor set to 20\n", "\tnote C 6 64\n"},
        {"division 100 gives 24 units to its 100 ticks",
         100,
         {},
         "division=100\n# scaling factor set to 100/24\n",
         "\tnote C 28 64\n"},
        {"division 256", 256, {}, "division=256\n# scaling factor set to 256/24\n", "\tnote C 11 64\n"},
        {"division 1", 1, {}, "division=1\n# scaling factor set to 1/24\n", "\tnote C 2880 64\n"},
        {"division 100 with a scale given", 100, {"-s", "5"}, "division=100\n", "\tnote C 24 64\n"},
        {"division 100 with a negative scale",
         100,
         {"-s", "-1"},
         "division=100\n# scaling factor set to 100/24\n",
         "\tnote C 28 64\n"},
        {"an SMPTE division is not scaled", 0xE728, {}, "division=-6360\n", "\tnote C 120 64\n"},
        {"division 0", 0, {}, "division=0\n", "\tnote C 120 64\n"},
        {"a scale given keeps", 96, {"-s", "5"}, "division=96\n", "\tnote C 24 64\n"},
        {"a negative scale is as none",
         96,
         {"-s", "-3"},
         "division=96\n# scaling factor set to 4\n",
         "\tnote C 30 64\n"},
    };
    for (const auto& c : cases) {
        RunResult r = translate(midiFile(0, c.division, {note}), c.args);
        // Compares the whole output, so an additional or absent scaling line is noticed. The track
        // has no end event, hence no #metaeot line is expected.
        EXPECT_EQ(r.out, crlf(kBanner + "#midi header: format=0 track count=1 " + c.comments + voice(c.note)))
            << c.what;
    }
}

// The linkList lines appear while the track is read, before its voice is written. Their second
// number is the channel, 3 for the status byte 0xE3. The bend value joins two 7-bit halves, 64 x
// 128 + 5 = 8197, and the statement shows it divided by poff: 8197 / 64 = 128. The debug text
// stands directly ahead of the statement and shares its line.
TEST_F(SmfScore, DebugLines)
{
    Track track = Track().noteOn(0, 0, 60, 64).event(0, {0xE3, 5, 64}).endOfTrack();
    RunResult r = translate(midiFile(0, 96, {track}), {"-d"});
    EXPECT_EQ(r.out, crlf(kBanner + kHeader96 +
                          "DEBUG: linkList(), 1 0 60 64\nDEBUG: linkList(), 5 3 5 64\nDEBUG: linkList(), 13 0 0 0\n"
                          "#metaeot 0\n" +
                          voice("\tnote C 0 64\n#DEBUG: lo=5 hi=64\n 8197\tbend 0 128\n")));
}

// The number after a pitch is the step to the next event, the one after a comma the duration; they
// are written once when equal. A chord member that starts together with the next note therefore
// has step 0, as in 0,24, and a note without an end has duration 0, as in 24,0. With -t the same
// values appear as names, q for 24 and e for 12.
TEST_F(SmfScore, Statements)
{
    // Bends are (high x 128 + low) / poff: bytes 0 and 0x40 give 8192 / 64 = 128, 0x7F twice gives
    // 16383 / 64 = 255, and poff -8 gives -1024. Key signature bytes are signed, so 0xFE means two
    // flats. Seven flats and seven sharps are written under their other names, B and Db, and a
    // count beyond seven gives C.
    const struct {
        const char* what;
        // Some events carry data bytes without a status byte, as event(24, {30}) does after a
        // channel pressure. They rely on MIDI running status, so the program has to apply the
        // previous status to them.
        Track track;
        std::vector<std::string> args;
        // Notes of 2 ticks at scale 4 show the carried remainder. The first has 2 / 4 = 0 with 2
        // left, but a note of some length lasts at least one unit, hence 0,1. The second adds the
        // 2 left over to its own 2 and gets 1 for both step and duration. With nothing left over
        // the third is like the first. A note of zero ticks stays at 0.
        std::string statements;
    } cases[] = {
        {"one note", Track().noteOn(0, 0, 60, 64).noteOff(96, 0, 60).endOfTrack(), {}, "\tnote C 24 64\n"},
        {"a chord",
         Track().noteOn(0, 0, 60, 64).noteOn(0, 0, 64, 64).noteOff(96, 0, 60).noteOff(0, 0, 64),
         {},
         "\tnote C 0,24 64\n\tnote E 24 64\n"},
        {"a rest between notes",
         Track().noteOn(0, 0, 60, 64).noteOff(48, 0, 60).noteOn(48, 0, 62, 80).noteOff(96, 0, 62),
         {},
         "\tnote C 12 64\n\trest 12\n\tnote D 24 80\n"},
        {"duration names",
         Track().noteOn(0, 0, 60, 64).noteOff(48, 0, 60).noteOn(48, 0, 62, 80).noteOff(96, 0, 62),
         {"-t"},
         "\tnote C e 64\n\trest e\n\tnote D q 80\n"},
        {"a chord with duration names",
         Track().noteOn(0, 0, 60, 64).noteOn(0, 0, 64, 64).noteOff(96, 0, 60),
         {"-t"},
         "\tnote C 0,q 64\n\tnote E q,0 64\n"},
        {"a first event later than 0",
         Track().noteOn(192, 0, 60, 64).noteOff(96, 0, 60),
         {},
         "\trest 48\n\tnote C 24 64\n"},
        {"a note that never ends", Track().noteOn(0, 0, 60, 64).endOfTrack(96), {}, "\tnote C 24,0 64\n"},
        {"a note shorter than a unit lasts one, the remainder kept",
         Track()
             .noteOn(0, 0, 60, 64)
             .noteOff(2, 0, 60)
             .noteOn(0, 0, 62, 64)
             .noteOff(2, 0, 62)
             .noteOn(0, 0, 64, 64)
             .noteOff(2, 0, 64),
         {},
         "\tnote C 0,1 64\n\tnote D 1 64\n\tnote E 0,1 64\n"},
        {"a note that ends where it starts stays of length 0",
         Track().noteOn(0, 0, 60, 64).noteOff(0, 0, 60),
         {},
         "\tnote C 0 64\n"},
        {"a note on of velocity 0 ends a note",
         Track().noteOn(0, 0, 60, 64).noteOn(96, 0, 60, 0).noteOn(96, 0, 62, 1),
         {},
         "\tnote C 24 64\n\trest 24\n\tnote D 0 1\n"},
        {"a note on of velocity 0 rests up to it, as the last event",
         Track().noteOn(0, 0, 60, 64).noteOff(48, 0, 60).noteOn(48, 0, 62, 0),
         {},
         "\tnote C 12 64\n\trest 12\n"},
        {"two starts end at the same end",
         Track().noteOn(0, 0, 60, 64).noteOn(48, 0, 60, 64).noteOff(48, 0, 60),
         {},
         "\tnote C 12,24 64\n\tnote C 12 64\n"},
        {"an end on another channel does not end the note",
         Track().noteOn(0, 0, 60, 64).noteOff(48, 1, 60).noteOff(48, 0, 60, 64),
         {},
         "\tnote C 12,24 64\n"},
        {"a note off of any velocity ends a note",
         Track().noteOn(0, 3, 67, 100).noteOff(24, 3, 67, 90),
         {},
         "\tnote G 6 100\n"},
        {"tempo, then the rest of its step",
         Track().tempo(0, 500000).noteOn(96, 0, 60, 64).noteOff(96, 0, 60),
         {},
         "\tmetro 120 \n\trest 24\n\tnote C 24 64\n"},
        {"program without a step",
         Track().event(0, {0xC0, 5}).noteOn(0, 0, 60, 64).noteOff(96, 0, 60),
         {},
         "\tpatch 5\n\tnote C 24 64\n"},
        {"program with a step",
         Track().event(0, {0xC0, 5}).event(96, {0xC0, 6}),
         {},
         "\tpatch 5\n\trest 24\n\tpatch 6\n"},
        {"key signature with two flats", Track().meta(0, 0x59, bytes({0xFE, 0})), {}, "\tkey Bb\n"},
        {"key signatures",
         Track().meta(0, 0x59, bytes({0xF9, 0})).meta(0, 0x59, bytes({7, 1})).meta(0, 0x59, bytes({8, 0})),
         {},
         "\tkey B\n\tkey Db\n\tkey C\n"},
        {"time signature",
         Track().meta(0, 0x58, bytes({3, 2, 24, 8})).meta(96, 0x58, bytes({6, 3, 36, 8})),
         {},
         "\tsig 3 4\n\trest 24\n\tsig 6 8\n"},
        {"controller",
         Track().event(0, {0xB0, 7, 100}).event(24, {0xB0, 10, 64}),
         {},
         "\tccont 6 7 100\n\tccont 0 10 64\n"},
        {"key pressure",
         Track().event(0, {0xA0, 61, 50}).event(24, {0xA0, 61, 0}),
         {},
         "\tkat 6 C# 50\n\tkat 0 C# 0\n"},
        {"channel pressure", Track().event(0, {0xD0, 40}).event(24, {30}), {}, "\tcat 6 40\n\tcat 0 30\n"},
        {"pitch bends: low byte first",
         Track().event(0, {0xE0, 0, 0x40}).event(0, {0x7F, 0x7F}).event(0, {0x40, 0}),
         {},
         "\tbend 0 128\n\tbend 0 255\n\tbend 0 1\n"},
        {"a bend's step",
         Track().event(0, {0xE0, 0, 0x40}).event(8, {0xE0, 0, 0x40}),
         {},
         "\tbend 2 128\n\tbend 0 128\n"},
        {"pitch bends with another poff",
         Track().event(0, {0xE0, 0, 0x40}).event(0, {0x7F, 0x7F}),
         {"-p", "32"},
         "\tbend 0 256\n\tbend 0 511\n"},
        {"pitch bends with a negative poff", Track().event(0, {0xE0, 0, 0x40}), {"-p", "-8"}, "\tbend 0 -1024\n"},
        {"without bends, a bend's step is a rest",
         Track().event(0, {0xE0, 0, 0x40}).event(8, {0xE0, 0, 0x40}),
         {"-b"},
         "\trest 2\n"},
        {"the end of track takes its step as a rest",
         Track().endOfTrack(0).event(96, {0xC0, 1}),
         {},
         "\trest 24\n\tpatch 1\n"},
        {"note offs write nothing", Track().noteOff(0, 0, 60).noteOff(96, 0, 62), {}, ""},
        {"a first note off rests up to it",
         Track().noteOff(96, 0, 60).event(96, {0xC0, 1}),
         {},
         "\trest 24\n\trest 24\n\tpatch 1\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        int poff = 64;
        // The poff in the voice header follows the option, so the expected block needs the same
        // number. The test recognises only a case whose arguments are exactly -p and its value; a
        // case that combines -p with other options would be compared with 64.
        if (args.size() == 2 && args[0] == "-p")
            poff = std::stoi(args[1]);
        EXPECT_EQ(voices(midiFile(0, 96, {c.track}), args), crlf(voice(c.statements, 0, poff))) << c.what;
    }
}

// With -c a voice says the channel of its channel messages: a chan line
// before the first such statement and before every later one on another channel.
TEST_F(SmfScore, ChannelLines)
{
    // Numbers here use scale 4 as in the other tables. What the cases fix is the memory behind the
    // chan lines: it starts empty in each voice, is changed by channel messages that write a
    // statement, and is left alone by tempo, meter, key and note ends. A note end on channel 1
    // between two statements of channel 0 thus adds no line.
    const struct {
        const char* what;
        std::vector<Track> tracks;
        std::vector<std::string> args;
        std::string voices;
    } cases[] = {
        {"a track of several channels",
         {Track()
              .noteOn(0, 0, 60, 64)
              .noteOff(96, 0, 60)
              .noteOn(0, 9, 36, 100)
              .noteOff(96, 9, 36)
              .noteOn(0, 0, 62, 64)
              .noteOff(96, 0, 62)},
         {},
         voice("\tchan 0\n\tnote C 24 64\n\tchan 9\n\tnote LLC 24 100\n\tchan 0\n\tnote D 24 64\n")},
        {"one channel is said once",
         {Track().event(0, {0xB3, 7, 1}).event(24, {7, 2}).event(24, {7, 3})},
         {},
         voice("\tchan 3\n\tccont 6 7 1\n\tccont 6 7 2\n\tccont 0 7 3\n")},
        {"every statement of a channel message",
         {Track()
              .event(0, {0xA1, 60, 5})
              .event(0, {0xB2, 7, 100})
              .event(0, {0xE3, 0, 64})
              .event(0, {0xC4, 9})
              .event(0, {0xD5, 40})
              .noteOn(0, 6, 60, 64)},
         {},
         voice("\tchan 1\n\tkat 0 C 5\n\tchan 2\n\tccont 0 7 100\n\tchan 3\n\tbend 0 128\n\tchan 4\n\tpatch 9\n"
               "\tchan 5\n\tcat 0 40\n\tchan 6\n\tnote C 0 64\n")},
        {"a chord across channels",
         {Track().noteOn(0, 0, 60, 64).noteOn(0, 1, 64, 64).noteOff(96, 0, 60).noteOff(0, 1, 64)},
         {},
         voice("\tchan 0\n\tnote C 0,24 64\n\tchan 1\n\tnote E 24 64\n")},
        {"tempo, meter and the end of a track say no channel and keep it",
         {Track()
              .noteOn(0, 2, 60, 64)
              .noteOff(96, 2, 60)
              .tempo(0, 500000)
              .meta(0, 0x58, bytes({3, 2, 24, 8}))
              .noteOn(96, 2, 62, 64)
              .noteOff(96, 2, 62)
              .endOfTrack()},
         {},
         voice("\tchan 2\n\tnote C 24 64\n\tmetro 120 \n\tsig 3 4\n\trest 24\n\tnote D 24 64\n")},
        {"a key statement says no channel",
         {Track().meta(0, 0x59, bytes({1, 0})).event(0, {0xC5, 1})},
         {},
         voice("\tkey G\n\tchan 5\n\tpatch 1\n")},
        {"the rest up to a statement comes before its chan line",
         {Track().noteOn(192, 3, 60, 64).noteOff(96, 3, 60)},
         {},
         voice("\trest 48\n\tchan 3\n\tnote C 24 64\n")},
        {"note ends say no channel, also on another channel",
         {Track().noteOn(0, 0, 60, 64).noteOff(48, 1, 60).noteOn(48, 0, 60, 0).event(0, {0xC0, 1})},
         {},
         voice("\tchan 0\n\tnote C 12,24 64\n\trest 12\n\tpatch 1\n")},
        {"a bend that -b makes a rest says no channel",
         {Track()
              .noteOn(0, 0, 60, 64)
              .noteOff(24, 0, 60)
              .event(0, {0xE1, 0, 64})
              .noteOn(8, 1, 62, 64)
              .noteOff(24, 1, 62)},
         {"-b"},
         voice("\tchan 0\n\tnote C 6 64\n\trest 2\n\tchan 1\n\tnote D 6 64\n")},
        {"the chan line stands before a bend's debug line",
         {Track().event(0, {0xE2, 5, 64})},
         {"-d"},
         voice("\tchan 2\n#DEBUG: lo=5 hi=64\n 8197\tbend 0 128\n")},
        {"every voice says its first channel",
         {Track().event(0, {0xC0, 1}), Track().event(0, {0xC0, 2})},
         {},
         voice("\tchan 0\n\tpatch 1\n") + voice("\tchan 0\n\tpatch 2\n", 1)},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Added to the options of each case, so the table lists only what differs. The files are
        // format 1 because one case has two tracks, which shows that the second voice repeats chan
        // 0 although the first ended on it.
        args.push_back("-c");
        EXPECT_EQ(voices(midiFile(1, 96, c.tracks), args), crlf(c.voices)) << c.what;
    }
}

TEST_F(SmfScore, RemaindersCarryFromStepToStep)
{
    Track controllers;
    // Six controllers make five gaps of 8 ticks; the last one has no event after it and gets step
    // 0. At scale 5 the running sums are 8, 3 + 8 = 11, 1 + 8 = 9, 4 + 8 = 12 and 2 + 8 = 10,
    // which give 1, 2, 1, 2 and 2.
    for (int k = 0; k < 6; ++k)
        controllers.event(k == 0 ? 0 : 8, {0xB0, 7, 100});
    // Steps and rests share one remainder, durations have their own.
    Track chord = Track()
                      .noteOn(0, 0, 60, 64)
                      .noteOn(0, 0, 64, 64)
                      .noteOff(7, 0, 60)
                      .noteOff(0, 0, 64)
                      .noteOn(0, 0, 67, 64)
                      .noteOff(7, 0, 67);
    // A program change cannot hold a step, so its time follows as a rest. Gaps of 3, 4 and 3 ticks
    // at scale 5 give 0 with 3 left, 7 / 5 = 1 with 2 left, then 5 / 5 = 1. The rest of 0 is
    // written too.
    Track rests = Track().event(3, {0xC0, 1}).event(4, {0xC0, 2}).event(3, {0xC0, 3});
    // In the chord the durations run 7, 2 + 7 = 9 and 4 + 7 = 11 ticks and give 1, 1 and 2. The
    // steps run 0, 7 and 2 + 7 = 9 and give 0, 1 and 1. With one shared remainder the last note
    // could not come out as 1,2.
    const struct {
        const char* what;
        Track track;
        std::string statements;
    } cases[] = {
        {"steps of 8 ticks at scale 5", controllers,
         "\tccont 1 7 100\n\tccont 2 7 100\n\tccont 1 7 100\n\tccont 2 7 100\n\tccont 2 7 100\n\tccont 0 7 100\n"},
        {"durations keep their own remainder", chord, "\tnote C 0,1 64\n\tnote E 1 64\n\tnote G 1,2 64\n"},
        {"rests share the steps' remainder", rests, "\trest 0\n\tpatch 1\n\trest 1\n\tpatch 2\n\trest 1\n\tpatch 3\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(voices(midiFile(0, 96, {c.track}), {"-s", "5"}), crlf(voice(c.statements))) << c.what;
}

// A division that is no multiple of 24 is a quarter note of 24 units all the
// same: ticks x 24 / division, the remainder carried.
TEST_F(SmfScore, AnyDivisionIsAQuarterNote)
{
    // A quarter, an eighth, a sixteenth's rest and a dotted quarter, in ticks of the division.
    auto phrase = [](unsigned quarter) {
        // The argument must be divisible by 4, or the sixteenth would be cut before the program
        // sees it. At 100 the lengths are 100, 50, 25 and 150 ticks, which times 24 / 100 are
        // exactly 24, 12, 6 and 36, so the same expected text serves 96, 100 and 256.
        return Track()
            .noteOn(0, 0, 60, 64)
            .noteOff(quarter, 0, 60)
            .noteOn(0, 0, 62, 64)
            .noteOff(quarter / 2, 0, 62)
            .noteOn(quarter / 4, 0, 64, 64)
            .noteOff(quarter * 3 / 2, 0, 64);
    };
    const std::string music = "\tnote C 24 64\n\tnote D 12 64\n\trest 6\n\tnote E 36 64\n";
    // Notes of 20 ticks every 30 ticks at division 100: the steps and rests
    // carry one remainder (4.8, 2.4, ... units), the lengths their own.
    Track every30;
    // Lengths in hundredths of a unit are 480, then 80 + 480 = 560, 540, 520 and 500, giving 4, 5,
    // 5, 5 and 5. Steps and rests alternate on the other remainder: 480 gives 4, 80 + 240 = 320
    // gives 3, 20 + 480 = 500 gives 5, 240 gives 2, and so on.
    for (int k = 0; k < 5; ++k)
        every30.noteOn(k == 0 ? 0 : 10, 0, 60, 64).noteOff(20, 0, 60);
    const struct {
        const char* what;
        unsigned division;
        Track track;
        std::vector<std::string> args;
        // At division 1 a gap of 2000 ticks is 48000 units. The largest step is 32767, so 15233
        // follow as a second rest. The duration of the note is not split and stays 48000 behind
        // the comma.
        std::string statements;
    } cases[] = {
        {"division 96, scale 4", 96, phrase(96), {}, music},
        {"division 256", 256, phrase(256), {}, music},
        {"division 100", 100, phrase(100), {}, music},
        {"division 256 with duration names",
         256,
         phrase(256),
         {"-t"},
         "\tnote C q 64\n\tnote D e 64\n\trest s\n\tnote E dq 64\n"},
        {"division 1: a tick is a quarter note",
         1,
         Track().noteOn(0, 0, 60, 64).noteOff(1, 0, 60).noteOn(1, 0, 62, 64).noteOff(3, 0, 62),
         {},
         "\tnote C 24 64\n\trest 24\n\tnote D 72 64\n"},
        {"division 1: long values are split as ever",
         1,
         Track().noteOn(2000, 0, 60, 64).noteOff(2000, 0, 60),
         {},
         "\trest 32767\n\trest 15233\n\tnote C 32767,48000 64\n\trest 15233\n"},
        {"division 100: remainders carried",
         100,
         every30,
         {},
         "\tnote C 4 64\n\trest 3\n\tnote C 5 64\n\trest 2\n\tnote C 5 64\n\trest 2\n\tnote C 5 64\n\trest 2\n"
         "\tnote C 5 64\n"},
        {"division 100: chord members keep their own lengths",
         100,
         Track().noteOn(0, 0, 60, 64).noteOn(0, 0, 64, 64).noteOff(50, 0, 64).noteOff(50, 0, 60).endOfTrack(),
         {},
         "\tnote C 0,24 64\n\tnote E 12 64\n\trest 12\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(voices(midiFile(0, c.division, {c.track}), c.args), crlf(voice(c.statements))) << c.what;
}

// The numbers of a statement line: "\tnote C 0,24 64\r" gives 0, 24 and 64.
std::vector<std::uint64_t> numbersOf(const std::string& line)
{
    // Words with any letter are passed over, among them the statement name and pitches such as C,
    // so for the lines used here the first value is the step. A pitch written as a number would
    // shift the positions; the tests that call this use pitch 60 to avoid that.
    std::vector<std::uint64_t> values;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" ,\t\r", at)) != std::string::npos) {
        // At the last word find_first_of finds no separator and returns npos; taking the smaller
        // of that and the size lets the word end with the line and keeps the next search inside
        // it.
        std::size_t end = std::min(line.find_first_of(" ,\t\r", at), line.size());
        std::string word = line.substr(at, end - at);
        if (word.find_first_not_of("0123456789") == std::string::npos)
            values.push_back(std::stoull(word));
        at = end;
    }
    return values;
}

// At every event the steps and rests written so far add up to the elapsed
// ticks x 24 / division, rounded down; the lengths of notes likewise.
TEST_F(SmfScore, ScaledTimesAddUpAtEveryEvent)
{
    // None of these is a multiple of 24, so each run goes through ticks x 24 / division and not a
    // whole scale factor. They lie on both sides of 24 and go up to 32767, the largest positive
    // 16-bit value.
    for (unsigned division : {256u, 100u, 7u, 1u, 1000u, 32767u}) {
        // Controllers at uneven times, then notes of uneven lengths one after the other.
        Track track;
        std::vector<std::uint64_t> times;
        std::uint64_t time = 0;
        for (unsigned k = 0; k < 100; ++k) {
            // A fixed formula scatters the gaps over 0 to 612, so a failure can be repeated; k = 1
            // gives 7919 mod 613 = 563. The controller value is k itself, which stays below 128
            // and is therefore a valid data byte.
            unsigned delta = (k * 7919u) % 613u;
            time += delta;
            times.push_back(time);
            track.event(delta, {0xB0, 7, k});
        }
        std::vector<std::uint64_t> lengths;
        for (unsigned k = 0; k < 100; ++k) {
            // The added 1 keeps the length above zero. A note of zero ticks is written with length
            // 0, which would break the rule of at least one unit checked below.
            unsigned length = (k * 4049u) % 389u + 1;
            lengths.push_back(length);
            track.noteOn(0, 0, 60, 64).noteOff(length, 0, 60);
        }
        RunResult r = translate(midiFile(0, division, {track}));
        // Stops here on failure, since reading the lines of a broken translation would only bury
        // the cause under many mismatches.
        ASSERT_EQ(r.status, 0) << division;
        std::istringstream lines(r.out);
        std::string line;
        std::uint64_t steps = 0;
        std::uint64_t lengthTicks = 0;
        std::uint64_t written = 0;
        std::size_t controllers = 0;
        std::size_t notes = 0;
        while (std::getline(lines, line)) {
            std::vector<std::uint64_t> values = numbersOf(line);
            if (line.rfind("\tccont ", 0) == 0) {
                // The sum is compared before this line's own step is added, because a statement's
                // step is the time after it. At that moment steps must equal the start of the
                // controller in units.
                EXPECT_EQ(steps, times[controllers] * 24 / division) << division << ", controller " << controllers;
                ++controllers;
            } else if (line.rfind("\tnote ", 0) == 0) {
                // The lengths add up as scaled, but a note of a tick or more lasts at least a unit.
                std::uint64_t before = lengthTicks * 24 / division;
                lengthTicks += lengths[notes];
                // The difference of two rounded totals is what a carried remainder yields. At
                // division 100 the first two lengths are 1 and 160 ticks: 24 / 100 = 0, raised to
                // 1 in the output, then 161 x 24 / 100 = 38 minus 0, so 38. The raised unit is not
                // taken back from the next note.
                std::uint64_t scaled = lengthTicks * 24 / division - before;
                // Three numbers mean step, duration and velocity; two mean that one number stands
                // for both step and duration, with the velocity after it.
                written = values.size() == 3 ? values[1] : values[0];
                EXPECT_EQ(written, std::max<std::uint64_t>(scaled, 1)) << division << ", note " << notes;
                ++notes;
            }
            // Adds the step for the three kinds of lines this track produces. A note raised to one
            // unit can still have step 0, so the sum follows real time and not the lengths.
            if (line.rfind("\tccont ", 0) == 0 || line.rfind("\trest ", 0) == 0 || line.rfind("\tnote ", 0) == 0)
                steps += values[0];
        }
        // The comparisons above sit inside the loop and would pass unnoticed if no such line came,
        // so the counts prove that each event was met.
        EXPECT_EQ(controllers, times.size()) << division;
        EXPECT_EQ(notes, lengths.size()) << division;
    }
}

// At division 1, 200,000,000 ticks are 4,800,000,000 units: more than 32
// bits, written as rests the compiler can read.
TEST_F(SmfScore, ScaledTimesBeyond32Bits)
{
    RunResult r = translate(midiFile(0, 1, {Track().event(0, {0xB0, 7, 1}).event(200000000, {0xB0, 7, 2})}));
    ASSERT_EQ(r.status, 0);
    // Starts at the first voice so that only statements are summed.
    std::istringstream lines(r.out.substr(r.out.find("vco track0")));
    std::string line;
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
    while (std::getline(lines, line))
        if (line.rfind("\tccont ", 0) == 0 || line.rfind("\trest ", 0) == 0) {
            // Both kinds of lines have their step as the first number. The controller takes 32767
            // itself and the rests after it take what remains, so only the sum shows the full
            // time.
            std::uint64_t step = numbersOf(line)[0];
            total += step;
            largest = std::max(largest, step);
        }
    EXPECT_EQ(total, 4800000000u);
    EXPECT_EQ(largest, 32767u);
    EXPECT_NE(r.out.find(crlf("\tccont 32767 7 1\n")), std::string::npos);
    // The closing line directly after the second controller shows that no rest is left over behind
    // the last event.
    EXPECT_NE(r.out.find(crlf("\tccont 0 7 2\nend\n")), std::string::npos);
}

TEST_F(SmfScore, TracksAreNumberedAndEmptyOnesKept)
{
    // Built by hand because the first chunk is to hold no data at all, not even an end event. It
    // must still give a voice with no statements, or the numbers of the following tracks would
    // move down by one.
    std::string file =
        midiHeader(1, 3, 96) + chunk("MTrk", "") + Track().event(0, {0xC0, 1}).chunk() + Track().endOfTrack().chunk();
    EXPECT_EQ(voices(file), crlf(voice("") + voice("\tpatch 1\n", 1) + "#metaeot 0\n" + voice("", 2)));
}

TEST_F(SmfScore, PitchNames)
{
    // Pitches 60 to 71 have no prefix. Each octave above adds an H and each below an L, so 108 is
    // (108 - 60) / 12 = 4 times H and 24 is three times L. Names cover 24 to 108; pitches outside
    // appear as plain numbers, and so does the data byte 200.
    const std::pair<unsigned, const char*> cases[] = {
        {60, "C"},   {61, "C#"},     {62, "D"},     {63, "D#"}, {64, "E"},    {65, "F"},  {66, "F#"},   {67, "G"},
        {68, "G#"},  {69, "A"},      {70, "A#"},    {71, "B"},  {59, "LB"},   {72, "HC"}, {24, "LLLC"}, {35, "LLLB"},
        {36, "LLC"}, {108, "HHHHC"}, {107, "HHHB"}, {23, "23"}, {109, "109"}, {0, "0"},   {127, "127"}, {200, "200"},
    };
    Track track;
    std::string statements;
    for (auto [pitch, name] : cases) {
        // Ending each note exactly when the next begins makes step and duration equal, which
        // leaves a single 24 in the line.
        track.noteOn(0, 0, pitch, 64).noteOff(96, 0, pitch);
        statements += std::string("\tnote ") + name + " 24 64\n";
    }
    EXPECT_EQ(voices(midiFile(0, 96, {track})), crlf(voice(statements)));
}

// The compiler reads plain letters in the key of the last key statement, so
// letters that key alters are written with a natural mark.
TEST_F(SmfScore, NaturalsAfterAKeySignature)
{
    // Key D raises F and C, so after it 65 becomes Fn and 60 becomes Cn, while D needs no mark.
    // The mark applies in any octave, as LFn for 53 and HHHFn for 101, and to key pressure too.
    // Pitch 17 is written as a number and has no letter to mark.
    Track first = Track()
                      .noteOn(0, 0, 65, 64)
                      .meta(0, 0x59, bytes({2, 0}))
                      .noteOn(0, 0, 65, 64)
                      .noteOn(0, 0, 66, 64)
                      .noteOn(0, 0, 60, 64)
                      .noteOn(0, 0, 62, 64)
                      .noteOn(0, 0, 53, 64)
                      .noteOn(0, 0, 101, 64)
                      .noteOn(0, 0, 17, 64)
                      .event(0, {0xA0, 77, 9});
    // The key outlives the track: this one begins with F while D is still in force from the first
    // voice, so it is written Fn. Key F then alters only B, and key C removes the marks.
    Track second = Track()
                       .noteOn(0, 0, 65, 64)
                       .meta(0, 0x59, bytes({0xFF, 0}))
                       .noteOn(0, 0, 71, 64)
                       .noteOn(0, 0, 70, 64)
                       .noteOn(0, 0, 65, 64)
                       .meta(0, 0x59, bytes({0, 0}))
                       .noteOn(0, 0, 71, 64);
    EXPECT_EQ(voices(midiFile(1, 96, {first, second})),
              crlf(voice("\tnote F 0 64\n\tkey D\n\tnote Fn 0 64\n\tnote F# 0 64\n\tnote Cn 0 64\n"
                         "\tnote D 0 64\n\tnote LFn 0 64\n\tnote HHHFn 0 64\n\tnote 17 0 64\n\tkat 0 HFn 9\n") +
                   voice("\tnote Fn 0 64\n\tkey F\n\tnote Bn 0 64\n\tnote A# 0 64\n\tnote F 0 64\n\tkey C\n"
                         "\tnote B 0 64\n",
                         1)));
}

TEST_F(SmfScore, BeatsPerMinute)
{
    // The value is 60000000 / tempo, rounded to the nearest whole number and held at 32767.
    // Exactly 62.5 goes up to 63, while 960001 lies just below and gives 62. Tempo 1832 gives
    // 32751, 1831 would give more than 32768 and is cut, and 0 gives the same limit and no
    // division by zero.
    const std::pair<std::uint32_t, int> cases[] = {
        {500000, 120}, {600000, 100}, {333333, 180}, {1000000, 60}, {16777215, 4}, {465172, 129},
        {960000, 63},  {960001, 62},  {1832, 32751}, {1831, 32767}, {1, 32767},    {0, 32767},
    };
    Track track;
    std::string statements;
    for (auto [tempo, bpm] : cases) {
        track.tempo(0, tempo);
        statements += "\tmetro " + std::to_string(bpm) + " \n";
    }
    EXPECT_EQ(voices(midiFile(0, 96, {track})), crlf(voice(statements)));
}

// The compiler reads numbers up to 32767: longer rests are split, and a
// statement with a longer step is followed by rests for what it cannot carry.
TEST_F(SmfScore, StepsTheCompilerCanRead)
{
    // Division 24 makes the scale 1, so ticks and units are the same number here. 100000 is 3 x
    // 32767 + 1699, and 65534 is two full rests with no third one of 0. A controller, note, bend
    // or pressure line holds the first 32767 itself; program and tempo lines cannot hold a step,
    // so their whole time goes into rests.
    const struct {
        const char* what;
        Track track;
        std::string statements;
    } cases[] = {
        {"a long first rest", Track().event(100000, {0xC0, 1}),
         "\trest 32767\n\trest 32767\n\trest 32767\n"
         "\trest 1699\n\tpatch 1\n"},
        {"a rest of twice the largest value", Track().event(0, {0xC0, 1}).event(65534, {0xC0, 2}),
         "\tpatch 1\n\trest 32767\n\trest 32767\n\tpatch 2\n"},
        {"the largest value is not split", Track().event(0, {0xB0, 7, 1}).event(32767, {0xB0, 7, 2}),
         "\tccont 32767 7 1\n\tccont 0 7 2\n"},
        {"a controller's long step", Track().event(0, {0xB0, 7, 1}).event(40000, {0xB0, 7, 2}),
         "\tccont 32767 7 1\n\trest 7233\n\tccont 0 7 2\n"},
        {"a long note keeps its duration", Track().noteOn(0, 0, 60, 64).noteOff(40000, 0, 60),
         "\tnote C 32767,40000 64\n\trest 7233\n"},
        {"bend, key pressure and channel pressure",
         Track().event(0, {0xE0, 0, 64}).event(32768, {0xA0, 60, 1}).event(32769, {0xD0, 2}).event(32770, {0xC0, 0}),
         "\tbend 32767 128\n\trest 1\n\tkat 32767 C 1\n\trest 2\n\tcat 32767 2\n\trest 3\n\tpatch 0\n"},
        {"a tempo's long step", Track().tempo(0, 500000).event(70000, {0xC0, 1}),
         "\tmetro 120 \n\trest 32767\n\trest 32767\n\trest 4466\n\tpatch 1\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(voices(midiFile(0, 24, {c.track})), crlf(voice(c.statements))) << c.what;
}

TEST_F(SmfScore, TimeWrapsAt32Bits)
{
    // The first event at 2^32 - 16 (131075 units and a remainder of 32755
    // ticks), the next 32 ticks later at 16: the carried remainder makes its step 1.
    Track track = Track().event(0xFFFFFFF0u, {0xB0, 7, 1}).event(32, {0xB0, 7, 2});
    // The first 131075 units are written as 4 x 32767 + 7. The distance to the next event is taken
    // modulo 2^32, so from 2^32 - 16 to 16 it is 32 ticks; 32755 + 32 = 32787 is one unit of 32767
    // with 20 left.
    EXPECT_EQ(voices(midiFile(0, 100, {track}), {"-s", "32767"}),
              crlf(voice("\trest 32767\n\trest 32767\n\trest 32767\n\trest 32767\n\trest 7\n\tccont 1 7 1\n"
                         "\tccont 0 7 2\n")));
}

TEST_F(SmfScore, ManyNotesThatNeverEnd)
{
    // A forward search for each note's end would take hours here.
    Track track;
    // With no note off, a search from each note to the end of the track would take about 300000 x
    // 300000 / 2, or 45 billion, steps.
    for (int k = 0; k < 300000; ++k)
        track.noteOn(1, 0, 60, 64);
    RunResult r = translate(midiFile(0, 96, {track}));
    EXPECT_EQ(r.status, 0);
    // The last note has neither a following event nor an end, so step and duration are both 0 and
    // written once. Reaching it shows that the whole track was translated.
    EXPECT_NE(r.out.find(crlf("\tnote C 0 64\nend\n")), std::string::npos);
}

TEST_F(SmfScore, Options)
{
    // Two bends 8 ticks apart make the options visible: the step is 2 at scale 4 and 4 with -s 2,
    // the value follows poff, and -b turns the line into a rest.
    Track track = Track().event(0, {0xE0, 0, 64}).event(8, {0xE0, 0, 64});
    // This file can be opened but has no MIDI header, which separates the error about the contents
    // from the one about opening.
    writeFile(dir / "a.mid", "not a MIDI file");
    writeFile(dir / "b.mid", midiFile(0, 96, {track}));
    const std::string header = "#midi header: format=0 track count=1 division=96\n";
    const std::string scaled = header + "# scaling factor set to 4\n";
    const std::string bends = "\tbend 2 128\n\tbend 0 128\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        // Option values are cut to 16 bits before the check for zero: 65568 - 65536 = 32 is
        // accepted, while 65536 and -131072 become 0 and are refused. A value is taken even if it
        // begins with a dash, so -p -8 uses up both words and leaves an empty file name.
        int status;
        // Messages about an invalid poff or scale are expected here, on standard output, while the
        // other failures write to standard error. The scaling line is in this text only for cases
        // without -s.
        std::string out;
        std::string err;
    } cases[] = {
        {"no arguments", {}, 1, "", kUsage},
        {"an unknown option", {"-x", "b.mid"}, 1, "", kUsage},
        {"a second name", {"b.mid", "song.sco"}, 1, "", kUsage},
        {"a lone dash and a name", {"-", "b.mid"}, 1, "", kUsage},
        {"a name after --", {"--", "-b"}, 1, "", "cannot open -b\n"},
        {"an option is its second character", {"-bogus", "b.mid"}, 0, scaled + voice("\trest 2\n"), ""},
        {"options after the name", {"b.mid", "-s", "2"}, 0, header + voice("\tbend 4 128\n\tbend 0 128\n"), ""},
        {"a later option overrides",
         {"-s", "2", "-s", "1", "b.mid"},
         0,
         header + voice("\tbend 8 128\n\tbend 0 128\n"),
         ""},
        {"options before --", {"-s", "2", "--", "b.mid"}, 0, header + voice("\tbend 4 128\n\tbend 0 128\n"), ""},
        {"a value with blanks and a sign",
         {"-p", " \t+32", "b.mid"},
         0,
         scaled + voice("\tbend 2 256\n\tbend 0 256\n", 0, 32),
         ""},
        {"a value cut to 16 bits",
         {"-p", "65568", "b.mid"},
         0,
         scaled + voice("\tbend 2 256\n\tbend 0 256\n", 0, 32),
         ""},
        {"a value that begins with a dash", {"-p", "-8"}, 1, "", "cannot open \n"},
        {"poff 0", {"-p", "0", "b.mid"}, 1, "invalid poff\n", ""},
        {"poff without digits", {"-p", "abc", "b.mid"}, 1, "invalid poff\n", ""},
        {"poff whose 16 bits are 0", {"-p", "65536", "b.mid"}, 1, "invalid poff\n", ""},
        {"poff missing", {"b.mid", "-p"}, 1, "invalid poff\n", ""},
        {"scale 0", {"-s", "0", "b.mid"}, 1, "invalid scale\n", ""},
        {"scale whose 16 bits are 0", {"-s", "-131072", "b.mid"}, 1, "invalid scale\n", ""},
        {"scale missing", {"b.mid", "-s"}, 1, "invalid scale\n", ""},
        {"no file name", {"-b"}, 1, "", "cannot open \n"},
        {"a missing file", {"missing.mid"}, 1, "", "cannot open missing.mid\n"},
        {"a folder", {"."}, 1, "", "cannot open .\n"},
        {"not a MIDI file", {"a.mid"}, 1, "", "fatal error: expecting MThd\n"},
    };
    for (const auto& c : cases) {
        // Calls run directly, because translate would add song.mid at the end and the position of
        // the name is part of what the cases vary.
        RunResult r = run("smfscore", c.args, "", dir.path());
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, crlf(kBanner + c.out)) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

TEST_F(SmfScore, ADashReadsStandardInput)
{
    const std::string song = midiFile(0, 96, {Track().event(0, {0xE0, 0, 64}).event(8, {0xE0, 0, 64})});
    writeFile(dir / "b.mid", song);
    RunResult named = run("smfscore", {"b.mid"}, "", dir.path());
    // The output of the run by name is the yardstick for the second run, so it has to be valid
    // first; two equal failures would otherwise pass the comparison.
    ASSERT_EQ(named.status, 0) << named.err;
    RunResult piped = run("smfscore", {"-"}, song, dir.path());
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, named.out);
}

TEST_F(SmfScore, AFatalErrorKeepsTheFinishedTracks)
{
    // The header announces three tracks but reading fails in the second, at the byte 0xF1. The
    // first voice is already written by then. A voice follows only after its track has been read
    // to the end, so the second track leaves its text comment and no voice block.
    std::string file = midiHeader(1, 3, 96) + Track().event(0, {0xC0, 1}).chunk() +
                       Track().meta(0, 0x01, "x").event(0, {0xF1}).chunk();
    // translate is used because voices would itself report the exit status 1 and the error text as
    // failures.
    RunResult r = translate(file);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fatal error: unexpected byte: 0xf1\n");
    EXPECT_EQ(r.out, crlf(kBanner + "#midi header: format=1 track count=3 division=96\n# scaling factor set to 4\n" +
                          voice("\tpatch 1\n") + "#Meta Text, type=0x01 (Text Event)  leng=1\n#     Text = <#x#>\n"));
}

TEST_F(SmfScore, AFullDiskIsAFailure)
{
    writeFile(dir / "song.mid", midiFile(0, 96, {Track().event(0, {0xC0, 1})}));
    // On Linux, writes to /dev/full fail as on a disk without space. The check ends the test
    // before the fork if the link could not be made.
    ASSERT_EQ(::symlink("/dev/full", (dir / "full").c_str()), 0);
    // run gives the program an output it can collect, while here standard output itself has to be
    // the full device, so the test starts the process on its own.
    pid_t child = ::fork();
    // The child must never return from this block, or it would go on running the remaining tests a
    // second time. It ends either by becoming smfscore or through _exit, which skips the exit
    // handlers and buffers copied from the parent.
    if (child == 0) {
        // Standard output on a full device, standard error into a file.
        std::freopen((dir / "full").c_str(), "w", stdout);
        // Replacing the streams changes the descriptors behind them, and these survive execl, so
        // smfscore starts with both redirections in place.
        std::freopen((dir / "err").c_str(), "w", stderr);
        ::chdir(dir.path().c_str());
        std::string path = programPath("smfscore");
        ::execl(path.c_str(), path.c_str(), "song.mid", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    // The program must notice the failed write and return 1. A 127 here would mean that it could
    // not be started at all.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(dir / "err"), "cannot write standard output\n");
}

}  // namespace
