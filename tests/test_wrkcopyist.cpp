/*
 * Runs the wrkcopyist program on work files built in memory and compares the stream file, the
 * shown text and the exit status with exact expectations. The helpers at the top build the
 * expected side, header() and notes() for the file, question() and afterBanner() for the text, so
 * a change of format belongs there and not in the cases. Tests go through the fixture's convert(),
 * which writes the input, runs the program and reads the result back, unless they need other
 * arguments, a size limit or a terminal. A failed conversion is expected to give status 1 and
 * leave no partial stream file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fixtures/work.hpp"
#include "support/run.hpp"
#include "support/terminal.hpp"

using namespace fixtures;
using namespace testsupport;

namespace {

const std::string kTitle = "\n"
                           "Quimbala 2.0 (TM) to Copyist File Interface Utility\n"
                           "May, 1988 Release.\n";
// Expected when the header's track count ends up 0. This is no failure: the status is still 0 and
// a stream file holding just the header is written.
const std::string kWarning = "Warning: there were no selected tracks, so nothing was converted.\n";
// Looked for at the end of standard output, whereas the end-of-input message below is expected on
// standard error.
const std::string kTruncated = "Unexpected end-of-file or read error!\n Aborted.";
const std::string kEndOfInput = "Unexpected end of input...\a\n";

// A note record as the stream file holds it.
struct Note {
    // Semitones from middle C: the work file's 60 becomes 0, 48 becomes -12 and 255 becomes 195.
    int pitch;
    // The work file's time multiplied by 21, so 120 becomes 2520.
    std::uint32_t start;
    // Also scaled by 21, or -1 in the record that closes a track. That record repeats the pitch
    // and start of the last note, or has 0 for both if the track had no notes.
    std::int32_t duration;
};

// Packs each note into 10 bytes: a 16-bit pitch, then a 32-bit start and duration. The track's
// closing record is not added here, so callers must list it themselves.
std::string notes(const std::vector<Note>& list)
{
    Bytes bytes;
    // Negative values go out in two's complement: a pitch of -12 is written as 0xFFF4 and a
    // duration of -1 as 0xFFFFFFFF.
    for (const Note& n : list)
        bytes.u16(static_cast<unsigned>(n.pitch) & 0xFFFF).u32(n.start).u32(static_cast<std::uint32_t>(n.duration));
    return bytes.str();
}

// The stream header: the given clefs first, treble in the other slots.
std::string header(unsigned count, int keySig, const std::string& clefs = "")
{
    // There are 24 clef slots, so clefs must not be longer than that, or the unsigned subtraction
    // wraps around to a huge fill count.
    std::string slots = clefs + std::string(24 - clefs.size(), 't');
    // The header is 254 bytes long: seven 16-bit words, 24 clef slots and 216 zeros. The size
    // limits in AWriteThatFailsLaterRemovesThePartialFile are worked out from this sum, so they
    // must change along with it.
    return Bytes()
        .u16(count)
        .u16(6)
        .u16(2)
        .u16(4)
        .u16(static_cast<unsigned>(keySig) & 0xFFFF)
        .u16(4)
        .u16(4)
        .text(slots)
        .zeros(216)
        .str();
}

// The clef question for a track number as shown, with the key echoed and the line feed after it.
std::string question(unsigned shownTrack, char key)
{
    // The program shows track numbers from 1, so callers pass the number in the work file plus 1.
    return "\nEnter clef for track " + std::to_string(shownTrack) + "\n<T>reble or <B>ass? " + key + "\n";
}

// As a stream note this is {4, 2520, 1260}: 64 - 60, 120 * 21 and 60 * 21. Many expectations below
// hold these numbers written out, so changing the event means changing them too.
const Event kNote{120, 0x90, 64, 100, 60};

std::string varsWithKey(unsigned keySig)
{
    std::string body = defaultVarsBody();
    // The key signature is a single byte that follows three 32-bit fields, which puts it at offset
    // 12.
    body[12] = static_cast<char>(keySig);
    return body;
}

// The banner is the title, a notice line and an empty line; what follows it.
std::string afterBanner(const std::string& out)
{
    if (out.compare(0, kTitle.size(), kTitle) != 0)
        return "no banner: " + out;
    // The title ends in a line feed of its own, so the search starts behind it and the first
    // double line feed is the one closing the notice line. A missing banner gives back a marked
    // text, which makes the caller's comparison fail and show the whole output.
    std::size_t end = out.find("\n\n", kTitle.size());
    return end == std::string::npos ? "no banner end: " + out : out.substr(end + 2);
}

class WrkCopyist : public ::testing::Test {
protected:
    // Converts a work file given as bytes, with keys as standard input; the stream file comes back in `stream`.
    RunResult convert(const std::string& work, const std::string& keys = "")
    {
        writeFile(dir / "song.wrk", work);
        RunResult r = run("wrkcopyist", {"song.wrk", "song.str"}, keys, dir.path());
        // Read even when the run failed. Tests that expect no file check for it with fileExists()
        // instead of looking at this string.
        stream = readFile(dir / "song.str");
        return r;
    }

    TempDir dir;
    std::string stream;
};

TEST_F(WrkCopyist, NotesOfTheSelectedTracks)
{
    // Selection is looked up when an events record is read, from the latest stats record for that
    // track number, and needs the lowest flag bit: 1 and 7 select, 6 does not. Track 300 stands
    // next to 44 because 300 & 0xFF is 44, so a lookup by the low byte alone would convert 44 too.
    // Track 65535 must be shown as 65536, not wrapped to 0.
    const struct {
        const char* what;
        std::string work;
        std::string keys;
        // Notes are told by the upper half of the status byte, so 0x93 and 0x9F count on their
        // channels while 0x80 does not. Time 16777215 is the largest that fits in 24 bits; its
        // start is 352321515, which the conversion must reach without overflow on the way.
        std::string stream;
        std::string shown;  // after the banner
    } cases[] = {
        {"a note at a quarter",
         WorkBuilder().trackStats(0, "Lead", "", 0, 0, 0, 0, 1).trackEvents(0, {kNote}).end().str(), "t",
         header(1, 0) + notes({{4, 2520, 1260}, {4, 2520, -1}}), question(1, 't') + "Done.\n"},
        {"pitches around middle C; other kinds passed over",
         WorkBuilder()
             .trackStats(7, "", "", 0, 0, 0, 0, 7)
             .trackEvents(7, {{0, 0x93, 48, 1, 1},
                              {10, 0xB0, 64, 127, 0},
                              {20, 0x9F, 0, 0, 0},
                              {25, 0x80, 60, 0, 30},
                              {30, 0xE0, 0, 64, 0},
                              {40, 0x90, 255, 255, 65535},
                              {50, 0xA0, 60, 1, 0}})
             .end()
             .str(),
         "b", header(1, 0, "b") + notes({{-12, 0, 21}, {-60, 420, 0}, {195, 840, 1376235}, {195, 840, -1}}),
         question(8, 'b') + "Done.\n"},
        {"late notes do not wrap",
         WorkBuilder()
             .trackStats(1, "", "", 0, 0, 0, 0, 1)
             .trackEvents(1, {{1704352, 0x90, 60, 1, 1}, {1704353, 0x90, 61, 1, 2}, {16777215, 0x90, 62, 1, 3}})
             .end()
             .str(),
         "t", header(1, 0) + notes({{0, 35791392, 21}, {1, 35791413, 42}, {2, 352321515, 63}, {2, 352321515, -1}}),
         question(2, 't') + "Done.\n"},
        {"a track without notes is asked and counted",
         WorkBuilder().trackStats(2, "", "", 0, 0, 0, 0, 1).trackEvents(2, {{5, 0xC0, 1, 0, 0}}).end().str(), "b",
         header(1, 0, "b") + notes({{0, 0, -1}}), question(3, 'b') + "Done.\n"},
        {"a track without events is neither asked nor counted",
         WorkBuilder().trackStats(2, "", "", 0, 0, 0, 0, 1).trackEvents(2, {}).end().str(), "", header(0, 0),
         kWarning + "Done.\n"},
        {"no track selected (flags 6)",
         WorkBuilder().trackStats(2, "Name", "Other", 1, 2, 3, 4, 6).trackEvents(2, {kNote}).end().str(), "",
         header(0, 0), kWarning + "Done.\n"},
        {"events before their track stats are not selected",
         WorkBuilder()
             .trackEvents(3, {kNote})
             .trackStats(3, "", "", 0, 0, 0, 0, 1)
             .trackEvents(3, {{0, 0x90, 72, 1, 120}})
             .end()
             .str(),
         "t", header(1, 0) + notes({{12, 0, 2520}, {12, 0, -1}}), question(4, 't') + "Done.\n"},
        {"the latest track stats record counts",
         WorkBuilder()
             .trackStats(3, "", "", 0, 0, 0, 0, 1)
             .trackStats(3, "", "", 0, 0, 0, 0, 0)
             .trackEvents(3, {kNote})
             .end()
             .str(),
         "", header(0, 0), kWarning + "Done.\n"},
        {"track numbers beyond 255 have selections of their own",
         WorkBuilder()
             .trackStats(300, "", "", 0, 0, 0, 0, 1)
             .trackStats(65535, "", "", 0, 0, 0, 0, 1)
             .trackEvents(44, {kNote})
             .trackEvents(300, {kNote})
             .trackEvents(65535, {{1, 0x90, 60, 1, 1}})
             .end()
             .str(),
         "tb", header(2, 0, "tb") + notes({{4, 2520, 1260}, {4, 2520, -1}, {0, 21, 21}, {0, 21, -1}}),
         question(301, 't') + question(65536, 'b') + "Done.\n"},
        {"clefs stand in conversion order",
         WorkBuilder()
             .trackStats(5, "", "", 0, 0, 0, 0, 1)
             .trackStats(2, "", "", 0, 0, 0, 0, 1)
             .trackEvents(5, {{0, 0x90, 60, 1, 1}})
             .trackEvents(2, {{0, 0x90, 59, 1, 1}})
             .end()
             .str(),
         "tb", header(2, 0, "tb") + notes({{0, 0, 21}, {0, 0, -1}, {-1, 0, 21}, {-1, 0, -1}}),
         question(6, 't') + question(3, 'b') + "Done.\n"},
        {"other records are skipped, some with a message",
         WorkBuilder()
             .trackStats(0, "", "", 0, 0, 0, 0, 1)
             .tempoMap({{0, 120}})
             .meterMap({{1, 4, 2}})
             .sysex(1, 0, "x", "\xF0\xF7")
             .record(7, "region")
             .record(8, "comments")
             .record(9, "offsets")
             .record(42, std::string(5, '\x02'))
             .record(0, "")
             .trackEvents(0, {kNote})
             .end()
             .str(),
         "t", header(1, 0) + notes({{4, 2520, 1260}, {4, 2520, -1}}),
         "Unknown record type 9, skipping...\nUnknown record type 42, skipping...\n"
         "Unknown record type 0, skipping...\n" +
             question(1, 't') + "Done.\n"},
        {"nothing is read after the end record",
         WorkBuilder().trackStats(0, "", "", 0, 0, 0, 0, 1).end().trackEvents(0, {kNote}).raw("junk").str(), "",
         header(0, 0), kWarning + "Done.\n"},
        {"an empty song", WorkBuilder(0x0100).end().str(), "", header(0, 0), kWarning + "Done.\n"},
    };
    for (const auto& c : cases) {
        RunResult r = convert(c.work, c.keys);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(afterBanner(r.out), c.shown) << c.what;
        EXPECT_EQ(stream, c.stream) << c.what;
    }
}

TEST_F(WrkCopyist, SixteenTracksAtMost)
{
    // Seventeen selected tracks, each with one note whose pitch and time follow from its number:
    // track 3 gives pitch 3 and start 63.
    WorkBuilder work;
    std::string body;
    std::string shown;
    for (unsigned t = 0; t < 17; ++t) {
        work.trackStats(t, "", "", 0, 0, 0, 0, 1).trackEvents(t, {{t, 0x90, static_cast<std::uint8_t>(60 + t), 1, 1}});
        // Expectations stop after sixteen tracks. The seventeenth is neither asked nor counted,
        // and the last key in the input stays unread.
        if (t < 16) {
            body += notes({{static_cast<int>(t), t * 21, 21}, {static_cast<int>(t), t * 21, -1}});
            shown += question(t + 1, t < 8 ? 't' : 'b');
        }
    }
    // A vars record after the seventeenth track shows that its record was skipped whole.
    work.vars(varsWithKey(2)).end();
    // Key 2 is expected in the header although its record comes after the tracks, so the header's
    // fields cannot be final until the whole work file has been read.
    RunResult r = convert(work.str(), "ttttttttbbbbbbbbb");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(afterBanner(r.out), shown + "Done.\n");
    EXPECT_EQ(stream, header(16, 2, "ttttttttbbbbbbbb") + body);
}

TEST_F(WrkCopyist, KeySignatureFromTheVarsRecord)
{
    // Keys 0 to 11 are looked up and larger ones give 0. When there are several vars records the
    // last decides, even if its key is out of range: {11, 12} gives 0, not the 5 that key 11
    // stands for.
    const struct {
        std::vector<unsigned> keySigs;  // one vars record each
        int word;
    } cases[] = {
        {{0}, 0},  {{1}, -5}, {{2}, 2},   {{3}, -3}, {{4}, 4},  {{5}, -1},  {{6}, -5},     {{7}, 1},
        {{8}, -4}, {{9}, 3},  {{10}, -2}, {{11}, 5}, {{12}, 0}, {{255}, 0}, {{2, 10}, -2}, {{11, 12}, 0},
    };
    for (const auto& c : cases) {
        WorkBuilder work;
        for (unsigned keySig : c.keySigs)
            work.vars(varsWithKey(keySig));
        RunResult r = convert(work.end().str());
        EXPECT_EQ(r.status, 0) << c.keySigs.back();
        // A negative word is stored as 16-bit two's complement, so -5 is 0xFFFB in the file.
        EXPECT_EQ(stream, header(0, c.word)) << c.keySigs.back();
    }
}

TEST_F(WrkCopyist, TheClefIsAskedUntilItIsTOrB)
{
    const struct {
        std::string keys;
        // Stops at the first accepted key: in the case with "tB" at its end, the B is left unread.
        // Line ends and blanks count as wrong keys and are asked again too. The byte 0xFF must be
        // taken as a key, though it equals -1 as a signed char and could be mistaken for the end
        // of input.
        std::string asked;  // the keys taken, one question each
        char clef;
    } cases[] = {
        {"t", "t", 't'},
        {"T", "T", 't'},
        {"b", "b", 'b'},
        {"B", "B", 'b'},
        {"xT", "xT", 't'},
        {"\nb", "\nb", 'b'},
        {"\r\n tB", "\r\n t", 't'},
        {"\xFF\xE2"
         "b",
         "\xFF\xE2"
         "b",
         'b'},
    };
    std::string work = WorkBuilder().trackStats(0, "", "", 0, 0, 0, 0, 1).trackEvents(0, {kNote}).end().str();
    for (const auto& c : cases) {
        RunResult r = convert(work, c.keys);
        std::string shown;
        for (char key : c.asked)
            shown += question(1, key);
        EXPECT_EQ(r.status, 0) << c.keys;
        EXPECT_EQ(afterBanner(r.out), shown + "Done.\n") << c.keys;
        // The file holds the clef in lower case, whichever case was typed.
        EXPECT_EQ(stream, header(1, 0, std::string(1, c.clef)) + notes({{4, 2520, 1260}, {4, 2520, -1}})) << c.keys;
    }
}

TEST_F(WrkCopyist, EndOfInputWhileAskingIsFatal)
{
    std::string oneTrack = WorkBuilder().trackStats(0, "", "", 0, 0, 0, 0, 1).trackEvents(0, {kNote}).end().str();
    // Each events record is asked for separately, even when two carry the same track number, so
    // one key is not enough here.
    std::string twoTracks =
        WorkBuilder().trackStats(0, "", "", 0, 0, 0, 0, 1).trackEvents(0, {kNote}).trackEvents(0, {kNote}).end().str();
    const struct {
        std::string work;
        std::string keys;
        // The last question has no echoed key and no line feed, since the input ended while it was
        // waiting.
        std::string shown;
    } cases[] = {
        {oneTrack, "", "\nEnter clef for track 1\n<T>reble or <B>ass? "},
        {oneTrack, "xy", question(1, 'x') + question(1, 'y') + "\nEnter clef for track 1\n<T>reble or <B>ass? "},
        {twoTracks, "b", question(1, 'b') + "\nEnter clef for track 1\n<T>reble or <B>ass? "},
    };
    for (const auto& c : cases) {
        RunResult r = convert(c.work, c.keys);
        EXPECT_EQ(r.status, 1) << c.keys;
        EXPECT_EQ(r.err, kEndOfInput) << c.keys;
        EXPECT_EQ(afterBanner(r.out), c.shown) << c.keys;
        // The last case has already converted one track when the input ends, and even that file
        // must be gone.
        EXPECT_FALSE(fileExists(dir / "song.str")) << c.keys;
    }
}

// The names are answered a line each, then the clef key follows: reading the
// answers must leave it for the clef question. (How the names are taken is
// tested for all converters in test_converters.cpp.)
TEST_F(WrkCopyist, TheClefKeyFollowsTheAnsweredNames)
{
    ::mkdir((dir / "songs").c_str(), 0755);
    writeFile(dir / "songs/tune.WRK",
              WorkBuilder().trackStats(0, "", "", 0, 0, 0, 0, 1).trackEvents(0, {kNote}).end().str());
    // A name without an extension gets .WRK or .STR. An empty answer for the target takes the
    // source name with its directory, so songs/tune gives songs/tune.STR. With three arguments
    // none is used and both names are asked for.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        std::string target;
    } cases[] = {
        {"one argument, default answer", {"songs/tune"}, "\nb", "songs/tune.STR"},
        {"one argument, CR LF answer", {"songs/tune"}, "x\r\nb", "x.STR"},
        {"two arguments", {"songs/tune.WRK", "out"}, "b", "out.STR"},
        {"no argument", {}, "songs/tune\nt2\nb", "t2.STR"},
        {"three arguments are ignored", {"a", "b", "c"}, "songs/tune.WRK\r\n\r\nb", "songs/tune.STR"},
    };
    for (const auto& c : cases) {
        RunResult r = run("wrkcopyist", c.args, c.input, dir.path());
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(afterBanner(r.out), question(1, 'b') + "Done.\n") << c.what;
        // The file is deleted after each case because the first and last share a target, and a
        // leftover could let the last one pass without writing anything.
        EXPECT_EQ(readFile(dir / c.target), header(1, 0, "b") + notes({{4, 2520, 1260}, {4, 2520, -1}})) << c.what;
        ::unlink((dir / c.target).c_str());
    }
}

TEST_F(WrkCopyist, TruncatedFilesLeaveNoStreamFile)
{
    // There is no end record here, so even the uncut track must fail. An event takes 8 bytes, so
    // cutting 5 off leaves the second one with 3.
    std::string track = WorkBuilder().trackStats(1, "", "", 0, 0, 0, 0, 1).trackEvents(1, {kNote, kNote}).str();
    // Where a length reaches beyond the end, the end record that follows lies within the claimed
    // body and cannot finish the file. In the case of promised events the missing end record is
    // what fails the run; the wrong count just adds a line on standard error.
    const struct {
        const char* what;
        std::string bytes;
        const char* err = "";
    } cases[] = {
        {"header only", WorkBuilder().str()},
        {"no end record after a converted track", track},
        {"cut inside the events", track.substr(0, track.size() - 5)},
        {"record length beyond the end", WorkBuilder().recordWithLength(7, 1000, "xx").end().str()},
        // The record's own length holds none of the events it promises.
        {"many events promised",
         WorkBuilder().trackStats(1, "", "", 0, 0, 0, 0, 1).raw(Bytes().u8(2).u32(4).u16(1).u16(65535).str()).str(),
         "Track events record holds 0 of its 65535 events.\n"},
        {"unknown record beyond the end", WorkBuilder().recordWithLength(77, 0xFFFFFFFF, "").end().str()},
    };
    for (const auto& c : cases) {
        RunResult r = convert(c.bytes, "tttt");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_TRUE(r.out.ends_with(kTruncated)) << c.what;
        EXPECT_FALSE(fileExists(dir / "song.str")) << c.what;
    }
}

// Every prefix of a work file, and the file with each byte in turn set to
// 0xFF, ends with status 0 or 1: never a crash or a hang.
TEST_F(WrkCopyist, DamagedFilesEndCleanly)
{
    std::string good = WorkBuilder()
                           .trackStats(1, "ab", "c", 0, 0, 0, 0, 1)
                           .trackEvents(1, {kNote, {9, 0xB0, 1, 2, 0}})
                           .record(9, "x")
                           .end()
                           .str();
    // More keys than the sixteen questions a run can ask, so a failure comes from the damaged file
    // and not from running out of input.
    std::string keys(40, 't');
    for (std::size_t n = 0; n < good.size(); ++n) {
        RunResult r = convert(good.substr(0, n), keys);
        // A proper prefix lacks the end record, so status 0 would mean that a cut file was taken
        // as complete.
        EXPECT_EQ(r.status, 1) << "prefix " << n;
        std::string damaged = good;
        damaged[n] = '\xFF';
        r = convert(damaged, keys);
        EXPECT_TRUE(r.status == 0 || r.status == 1) << "byte " << n << ": " << r.status;
    }
}

// The stream header is written before the clefs are asked, so a full disk
// ends the run before the first question.
TEST_F(WrkCopyist, AFullDiskEndsTheRunBeforeTheClefQuestion)
{
    // Writes to /dev/full fail with a disk-full error, and the link lets the program open it under
    // an ordinary target name.
    ASSERT_EQ(::symlink("/dev/full", (dir / "full.str").c_str()), 0);
    writeFile(dir / "song.wrk", WorkBuilder().trackStats(0, "", "", 0, 0, 0, 0, 1).trackEvents(0, {kNote}).end().str());
    RunResult r = run("wrkcopyist", {"song.wrk", "full.str"}, "t", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot write Copyist file...full.str\a\n");
    EXPECT_EQ(afterBanner(r.out), "");
    // Cleaning up after the error must not remove a target that is not a regular file, so the link
    // has to survive.
    EXPECT_EQ(linkTarget(dir / "full.str"), "/dev/full");
}

TEST_F(WrkCopyist, AWriteThatFailsLaterRemovesThePartialFile)
{
    // The header fits, the notes of the track do not.
    writeFile(dir / "song.wrk",
              WorkBuilder().trackStats(0, "", "", 0, 0, 0, 0, 1).trackEvents(0, {kNote, kNote, kNote}).end().str());
    RunOptions fullAt270;
    // 254 bytes of header and one 10-byte note make 264. The second note would end at 274, beyond
    // the limit.
    fullAt270.fileLimit = 270;
    EXPECT_EQ(run("wrkcopyist", {"song.wrk", "song.str"}, "t", dir.path(), fullAt270).status, 1);
    EXPECT_FALSE(fileExists(dir / "song.str"));
    RunOptions fullAt294;
    // Exactly the full size: the header and four records of 10 bytes, three notes and the closing
    // one. It shows that the failure above comes from the limit alone.
    fullAt294.fileLimit = 294;
    EXPECT_EQ(run("wrkcopyist", {"song.wrk", "song.str"}, "t", dir.path(), fullAt294).status, 0);
    EXPECT_EQ(readFile(dir / "song.str").size(), 294u);
}

// The terminal's line mode and echo, which the program must give back.
bool lineModeWithEcho(const termios& mode)
{
    // True only when both are on, so expecting false while a question is open is met by either one
    // being off.
    return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO);
}

TEST_F(WrkCopyist, KeysFromATerminalNeedNoEnter)
{
    writeFile(dir / "song.wrk", WorkBuilder().trackStats(0, "", "", 0, 0, 0, 0, 1).trackEvents(0, {kNote}).end().str());
    TerminalRun term("wrkcopyist", {"song.wrk"}, dir.path());
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.waitFor("TARGET Copyist Stream File [song.STR]: ")) << term.shown();
    // The target name is still read as a line, so this answer needs Enter, which a terminal sends
    // as a carriage return.
    term.type("out\r");
    const std::string ask = "<T>reble or <B>ass? ";
    ASSERT_TRUE(term.waitFor(ask)) << term.shown();
    EXPECT_FALSE(term.mode().c_lflag & ICANON);
    term.type("x");
    ASSERT_TRUE(term.waitFor(ask)) << term.shown();
    term.type("B");
    EXPECT_TRUE(term.waitFor("Done.")) << term.shown();
    EXPECT_EQ(term.wait(), 0) << term.shown();
    // Each key shows once, echoed by the program, and no Enter was needed.
    EXPECT_NE(term.shown().find("? x\r\n\r\nEnter clef for track 1\r\n<T>reble or <B>ass? B\r\nDone.\r\n"),
              std::string::npos)
        << term.shown();
    // Read after the program has ended, so it shows the state left to the shell.
    EXPECT_TRUE(lineModeWithEcho(term.mode()));
    EXPECT_EQ(readFile(dir / "out.STR"), header(1, 0, "b") + notes({{4, 2520, 1260}, {4, 2520, -1}}));
}

TEST_F(WrkCopyist, AnInterruptWhileAskingRestoresTheTerminal)
{
    writeFile(dir / "song.wrk", WorkBuilder().trackStats(0, "", "", 0, 0, 0, 0, 1).trackEvents(0, {kNote}).end().str());
    TerminalRun term("wrkcopyist", {"song.wrk", "song.str"}, dir.path());
    ASSERT_TRUE(term.started());
    // Waiting for the question makes sure that the interrupt arrives while a key is being read and
    // not during start-up.
    ASSERT_TRUE(term.waitFor("<T>reble or <B>ass? ")) << term.shown();
    EXPECT_FALSE(lineModeWithEcho(term.mode()));
    term.type("\x03");  // the interrupt key
    // 128 plus the signal number is the shell's way of reporting a process ended by a signal, 130
    // for SIGINT.
    EXPECT_EQ(term.wait(), 128 + SIGINT) << term.shown();
    EXPECT_TRUE(lineModeWithEcho(term.mode()));
}

}  // namespace
