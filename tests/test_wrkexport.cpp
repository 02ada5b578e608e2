/*
 * Runs the wrkexport program on work files built in memory and compares the ASCII text it writes.
 * The fixture's convert() writes the input, runs the program and keeps the result in asc;
 * sections() then cuts off the comment block, so tests compare just the part that depends on the
 * records. The expected text is put together with plain line feeds by section() and afterBlock()
 * and passed through crlf() last, because the file uses CR LF. Files that end before their end
 * record must give status 1 and no output, while odd record sizes inside a complete file are
 * tolerated.
 */
#include <gtest/gtest.h>

#include "fixtures/work.hpp"
#include "support/run.hpp"

using namespace fixtures;
using namespace testsupport;

namespace {

const std::string kBanner = "\n"
                            "Quimbala (TM) Release 2.0 .WRK ===> .ASC File Conversion Utility, Oct 19 1988\n";

const std::string kSemis(70, ';');

// The comment block for a source path, up to its closing empty line.
std::string commentBlock(const std::string& source)
{
    return "\n" + kSemis + "\n;;; Quimbala 2.0 ASCII conversion from file '" + source + "'\n;;;\n";
}

// What follows the comment block: its closing semicolons, then the sections.
std::string afterBlock(const std::string& sections)
{
    // Starts with the semicolons that close the comment block, since sections() returns the text
    // from there. With no sections this leaves three empty lines before [END].
    return kSemis + "\n\n" + sections + "\n\n[END]\n";
}

std::string section(const std::string& header, const std::string& lines)
{
    // The leading line feed is the empty line before each section, so sections can simply be
    // joined in record order.
    return "\n" + kSemis + "\n" + header + "\n" + lines;
}

class WrkExport : public ::testing::Test {
protected:
    // Converts a work file given as bytes; the ASCII text comes back in `asc`.
    RunResult convert(const std::string& work)
    {
        writeFile(dir / "song.wrk", work);
        RunResult r = run("wrkexport", {"song.wrk", "song.asc"}, "", dir.path());
        asc = readFile(dir / "song.asc");
        return r;
    }

    // The ASCII text after the comment block's notices.
    std::string sections() const
    {
        // The line of semicolons that opens the block is followed by text, so the first match is
        // the one that closes it. A search for the semicolons alone would stop at the opening
        // line.
        std::size_t at = asc.find(crlf(";;;\n" + kSemis + "\n"));
        // Skips the last ";;;" line but keeps the semicolons. Without a match the whole text is
        // returned, so the comparison fails and shows it.
        return at == std::string::npos ? asc : asc.substr(at + crlf(";;;\n").size());
    }

    TempDir dir;
    std::string asc;
};

TEST_F(WrkExport, EmptySongGivesCommentBlockAndEnd)
{
    RunResult r = convert(WorkBuilder().end().str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner);
    EXPECT_EQ(r.err, "");
    // Must be an ASSERT: it proves that the text begins with CR LF, so the loop below can read the
    // character before each line feed without going below index 0.
    ASSERT_EQ(asc.substr(0, crlf(commentBlock("song.wrk")).size()), crlf(commentBlock("song.wrk")));
    // Three empty lines between the closing semicolons and [END].
    EXPECT_EQ(asc.substr(asc.size() - crlf(kSemis + "\n\n\n\n[END]\n").size()), crlf(kSemis + "\n\n\n\n[END]\n"));
    // Every line ends in CR LF, and the notices are comments.
    for (std::size_t at = asc.find('\n'); at != std::string::npos; at = asc.find('\n', at + 1))
        ASSERT_EQ(asc[at - 1], '\r') << at;
    // The notices lie between the fixed start of the block and its closing semicolons. Their
    // wording is not checked, just that each line is a comment, empty or with text.
    std::size_t lineStart = crlf(commentBlock("song.wrk")).size();
    std::size_t closing = asc.find(crlf(";;;" + std::string("\n") + kSemis));
    for (std::size_t at = lineStart; at < closing; at = asc.find('\n', at) + 1)
        EXPECT_EQ(asc.substr(at, 4) == ";;; " || asc.substr(at, 5) == ";;;\r\n", true) << asc.substr(at, 20);
}

TEST_F(WrkExport, EachRecordBecomesItsSection)
{
    std::string varsBody = defaultVarsBody();
    varsBody[0] = 1;        // now = 1
    varsBody[12] = 7;       // KeySig
    // Two bytes, low byte first, printed as a signed number. The end time at offset 73 is printed
    // unsigned, so with all bits set it reads 4294967295 and not -1.
    varsBody[15] = '\xFF';  // PlayDelay = 0xFFFF: -1 when signed
    varsBody[16] = '\xFF';
    varsBody[35] = 9;       // AcceptChan: not carried
    varsBody[65] = '\x10';  // PunchIn = 0x10
    varsBody[73] = '\xFF';  // endall = 0xFFFFFFFF
    varsBody[74] = varsBody[75] = varsBody[76] = '\xFF';
    // Track flags give three columns: the fourth is 1 unless bit 2 is set, the fifth is flags & 4,
    // and the star stands for bit 1, so 0xFA prints 0, 0 and a blank. Of the four numbers before
    // the flags, the first is printed last: 1, 2, 3, 4 becomes 2 3 4 1. A meter code is a power of
    // two, 3 giving 8; codes from 32 up must give 0, since C++ does not define a 32-bit shift that
    // far.
    const struct {
        const char* what;
        std::string record;
        std::string text;
    } cases[] = {
        {"track flags 0", WorkBuilder().trackStats(0, "Piano", "Grand", 1, 2, 3, 4, 0).str(),
         section("[TRACK]", "0 \"Piano\" \"Grand\" 1 0 2 3 4 1  \n")},
        {"track flags 7", WorkBuilder().trackStats(255, "", "", 255, 254, 253, 252, 7).str(),
         section("[TRACK]", "255 \"\" \"\" 0 4 254 253 252 255 *\n")},
        {"track flags 2 only", WorkBuilder().trackStats(65535, "a b", " c ", 0, 0, 0, 0, 0xFA).str(),
         section("[TRACK]", "65535 \"a b\" \" c \" 0 0 0 0 0 0  \n")},
        {"no events", WorkBuilder().trackEvents(4, {}).str(), section("[STREAM]", "4\n0\n")},
        {"tempo map", WorkBuilder().tempoMap({{0, 120}, {4294967295u, 65535}}).str(),
         section("[TEMPOMAP]", "2\n0 120\n4294967295 65535\n")},
        {"meter map", WorkBuilder().meterMap({{1, 4, 2}, {65535, 255, 5, 0xFF}, {3, 6, 3, 7}, {4, 1, 0}}).str(),
         section("[METERMAP]", "4\n1 4/4\n65535 255/32\n3 6/8\n4 1/1\n")},
        {"meter code beyond the table", WorkBuilder().meterMap({{2, 3, 10}, {2, 3, 31}, {2, 3, 32}, {2, 3, 40}}).str(),
         section("[METERMAP]", "4\n2 3/1024\n2 3/2147483648\n2 3/0\n2 3/0\n")},
        {"empty sysex", WorkBuilder().sysex(5, 1, "Reset", "").str(), section("[SYSX]", "5 \"Reset\" 1 0\n")},
        {"sysex bytes", WorkBuilder().sysex(255, 0, " sp ", std::string("\xF0\x00\x7F\xF7", 4)).str(),
         section("[SYSX]", "255 \" sp \" 0 4\n240\n0\n127\n247\n")},
        {"vars", WorkBuilder().vars(varsBody).str(),
         section("[VARS]", "Now=1\nFrom=0\nThru=0\nKeySig=7\nClock=0\nAutoSave=0\nPlayDelay=-1\nZeroCtrls=0\n"
                           "SendSPP=1\nSendCont=1\nPatchSearch=0\nAutoStop=0\nStopTime=0\nAutoRewind=0\n"
                           "RewindTime=0\nMetroPlay=0\nMetroRecord=1\nMetroAccent=0\nCountIn=1\nThruOn=1\n"
                           "AutoRestart=0\nCurTempoOfs=1\nTempoOfs1=32\nTempoOfs2=64\nTempoOfs3=96\n"
                           "PunchEnabled=0\nPunchInTime=16\nPunchOutTime=0\nEndAllTime=4294967295\n")},
    };
    for (const auto& c : cases) {
        // The end record is the single byte 0xFF, added here so that each case holds just its own
        // record.
        RunResult r = convert(c.record + "\xFF");
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(sections(), crlf(afterBlock(c.text))) << c.what;
    }
}

TEST_F(WrkExport, EventsOfEveryKindAndChannel)
{
    // The upper half of the status picks the letter and the lower half is the channel: 0x93 gives
    // N on channel 3. The letter decides how many values follow, three for N, two for K, C and W,
    // one for P, M and X. A status with no letter, 0x81 included, prints ? with all three, so
    // nothing is lost.
    const struct {
        Event event;
        const char* line;
    } cases[] = {
        {{480, 0x93, 60, 100, 120}, "3 480 N 60 100 120"},
        {{16777215, 0x9F, 127, 0, 65535}, "15 16777215 N 127 0 65535"},
        {{0, 0xA0, 61, 80, 9}, "0 0 K 61 80"},
        {{1, 0xB5, 7, 100, 0}, "5 1 C 7 100"},
        {{2, 0xC9, 5, 77, 0}, "9 2 P 5"},
        {{3, 0xDA, 90, 1, 0}, "10 3 M 90"},
        {{4, 0xEE, 0, 64, 0}, "14 4 W 0 64"},
        {{5, 0xF0, 248, 3, 0}, "0 5 X 248"},
        {{6, 0x81, 60, 0, 7}, "1 6 ? 60 0 7"},
        {{7, 0x00, 1, 2, 3}, "0 7 ? 1 2 3"},
    };
    std::vector<Event> events;
    // The section starts with the track number and the event count, each on a line of its own.
    std::string lines = "7\n" + std::to_string(std::size(cases)) + "\n";
    for (const auto& c : cases) {
        events.push_back(c.event);
        lines += std::string(c.line) + "\n";
    }
    RunResult r = convert(WorkBuilder().trackEvents(7, events).end().str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sections(), crlf(afterBlock(section("[STREAM]", lines))));
}

TEST_F(WrkExport, LongNamesAreWrittenWhole)
{
    // 255 is the longest name that a one-byte length can announce.
    std::string name1(255, 'a'), name2(200, 'b'), sysName(100, 'c');
    RunResult r =
        convert(WorkBuilder().trackStats(1, name1, name2, 0, 0, 0, 0, 1).sysex(0, 0, sysName, "").end().str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sections(), crlf(afterBlock(section("[TRACK]", "1 \"" + name1 + "\" \"" + name2 + "\" 1 0 0 0 0 0 *\n") +
                                          section("[SYSX]", "0 \"" + sysName + "\" 0 0\n"))));
}

TEST_F(WrkExport, SkippedAndUnknownRecords)
{
    RunResult r = convert(WorkBuilder()
                              .record(7, "region")
                              .record(8, "comments")
                              .record(9, "offsets")
                              .record(7, "")
                              .record(42, "abc")
                              .record(0, "")
                              .trackEvents(1, {})
                              .end()
                              .str());
    EXPECT_EQ(r.status, 0);
    // Known kinds without a section are named on standard error, while unknown ones go to standard
    // output by number. An empty body gets the same message as a full one.
    EXPECT_EQ(r.err, "Skipping Region Memory record.\nSkipping Comments record.\nSkipping Track Offsets record.\n"
                     "Skipping Region Memory record.\n");
    // Compares up to the end of the output, so no further line may follow these two.
    EXPECT_EQ(r.out.substr(r.out.find("Unknown")),
              "Unknown record type 42, skipping...\nUnknown record type 0, skipping...\n");
    EXPECT_EQ(sections(), crlf(afterBlock(section("[STREAM]", "1\n0\n"))));
}

// Every body is read within its record's length: a longer one is passed over
// to its end, a shorter one gives 0 for what it lacks, and a count that the
// body cannot hold is cut to what it holds, with a line on standard error.
TEST_F(WrkExport, RecordsOfUnexpectedSizeKeepTheRestInStep)
{
    // Drops the 11-byte file header, leaving a bare record that can follow the case's own. If the
    // program misjudged where the odd record ends, this one would not come out as an intact
    // [STREAM] section.
    const std::string after = WorkBuilder().trackEvents(2, {}).str().substr(11);
    // An event is 8 bytes with the status in the top byte of its first word and the time in the
    // other 24 bits, so 0x90000010 is a note at time 16. The stray 0x77 behind it is too short for
    // a second event, and the count is printed as 1. A short vars record gives 0 for missing
    // fields, not the defaults: TempoOfs1 is 0 here, not 32.
    const struct {
        const char* what;
        std::string record;
        std::string text;
        const char* err;
    } cases[] = {
        {"track stats with bytes to spare",
         WorkBuilder()
             .record(1, Bytes().u16(3).lstring("A").lstring("").u8(1).u8(2).u8(3).u8(4).u8(1).zeros(9).str())
             .str(),
         section("[TRACK]", "3 \"A\" \"\" 1 0 2 3 4 1 *\n"), ""},
        {"track stats cut after the names",
         WorkBuilder().record(1, Bytes().u16(3).lstring("A").lstring("B").str()).str(),
         section("[TRACK]", "3 \"A\" \"B\" 1 0 0 0 0 0  \n"), ""},
        {"a name longer than the body", WorkBuilder().record(1, Bytes().u16(3).u8(200).text("Pian").str()).str(),
         section("[TRACK]", "3 \"Pian\" \"\" 1 0 0 0 0 0  \n"), "Track stats record holds 4 of its 200 name bytes.\n"},
        {"fewer events than announced",
         WorkBuilder().record(2, Bytes().u16(1).u16(3).u32(0x90000010).u8(60).u8(90).u16(5).u8(0x77).str()).str(),
         section("[STREAM]", "1\n1\n0 16 N 60 90 5\n"), "Track events record holds 1 of its 3 events.\n"},
        {"tempo entries cut", WorkBuilder().record(4, Bytes().u16(2).u32(30).u32(0).u16(96).zeros(8).str()).str(),
         section("[TEMPOMAP]", "1\n30 96\n"), "Tempo map record holds 1 of its 2 entries.\n"},
        {"meter entries cut", WorkBuilder().record(5, Bytes().u16(9).zeros(11).str()).str(),
         section("[METERMAP]", "0\n"), "Meter map record holds 0 of its 9 entries.\n"},
        {"sysex data cut",
         WorkBuilder().record(6, Bytes().u8(1).u16(5).u8(0).lstring("X").u8(0xF0).u8(0x7E).str()).str(),
         section("[SYSX]", "1 \"X\" 0 2\n240\n126\n"), "Sysex buffer record holds 2 of its 5 data bytes.\n"},
        {"a short vars record", WorkBuilder().record(3, Bytes().u32(5).u32(6).str()).str(),
         section("[VARS]", "Now=5\nFrom=6\nThru=0\nKeySig=0\nClock=0\nAutoSave=0\nPlayDelay=0\nZeroCtrls=0\n"
                           "SendSPP=0\nSendCont=0\nPatchSearch=0\nAutoStop=0\nStopTime=0\nAutoRewind=0\n"
                           "RewindTime=0\nMetroPlay=0\nMetroRecord=0\nMetroAccent=0\nCountIn=0\nThruOn=0\n"
                           "AutoRestart=0\nCurTempoOfs=0\nTempoOfs1=0\nTempoOfs2=0\nTempoOfs3=0\n"
                           "PunchEnabled=0\nPunchInTime=0\nPunchOutTime=0\nEndAllTime=0\n"),
         ""},
    };
    for (const auto& c : cases) {
        RunResult r = convert(c.record + after + "\xFF");
        // A cut count is reported but does not fail the run.
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(sections(), crlf(afterBlock(c.text + section("[STREAM]", "2\n0\n")))) << c.what;
    }
}

TEST_F(WrkExport, NothingIsReadAfterTheEndRecord)
{
    RunResult r = convert(WorkBuilder().end().trackEvents(1, {}).raw("garbage").str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sections(), crlf(afterBlock("")));
}

TEST_F(WrkExport, TruncatedFilesLeaveNoAsciiFile)
{
    // The cut at 20 bytes falls right after the event count: 11 bytes of file header, 1 of type, 4
    // of length, 2 of track and 2 of count. The count of 65535 does not fail the run by itself;
    // the missing end record does.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no end record", WorkBuilder().trackEvents(1, {{0, 0x90, 60, 64, 10}}).str()},
        {"header only", WorkBuilder().str()},
        {"cut inside a record", WorkBuilder().trackEvents(1, {{0, 0x90, 60, 64, 10}}).str().substr(0, 20)},
        {"length beyond the end", WorkBuilder().recordWithLength(7, 1000, "xx").end().str()},
        {"many events promised", WorkBuilder().raw(Bytes().u8(2).u32(4).u16(1).u16(65535).str()).str()},
    };
    for (const auto& c : cases) {
        RunResult r = convert(c.bytes);
        EXPECT_EQ(r.status, 1) << c.what;
        // 47 is the length of the message, so it must be the very last thing shown. It has to
        // change if the text does.
        EXPECT_EQ(r.out.substr(r.out.size() - 47), "Unexpected end-of-file or read error!\n Aborted.") << c.what;
        EXPECT_FALSE(fileExists(dir / "song.asc")) << c.what;
    }
}

TEST_F(WrkExport, TheCompletedWorkFileNameIsRecorded)
{
    writeFile(dir / "tune.WRK", WorkBuilder().end().str());
    // The name is given without its extension, and the comment block must show the name of the
    // file that was really opened.
    RunResult r = run("wrkexport", {"tune", "t.asc"}, "", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(readFile(dir / "t.asc").find("conversion from file 'tune.WRK'"), std::string::npos);
}

}  // namespace
