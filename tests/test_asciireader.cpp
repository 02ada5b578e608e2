/*
 * Runs ASCII text through the section reader and checks what comes out at both ends: the records
 * handed to a sink and the messages on standard error. The fixture's read() writes the text to a
 * temporary file, reads it with a fresh sink and keeps the results for the checks. Most tests are
 * tables whose rows pair a line with its record and its exact messages, since a bad line usually
 * still yields a record. The scanning and trimming helpers are tested directly, without a file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "asciifile/tables.hpp"
#include "common/binfile.hpp"
#include "common/console.hpp"
#include "support/capture.hpp"
#include "support/run.hpp"
#include "wrkimport/lines.hpp"
#include "wrkimport/scan.hpp"
#include "wrkimport/sections.hpp"

using namespace wrkimport;
using namespace workfile;
using testsupport::StderrCapture;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Owns a copy of the events, because the span that the sink receives does not keep its elements
// alive.
struct Stream {
    std::uint16_t tnum;
    std::vector<st_event_20> events;
};

struct Sysex {
    SysexHead head;
    std::vector<std::uint8_t> data;
};

// Keeps every record it is handed, and the order of their sections.
class RecordingSink : public RecordSink {
public:
    // Section names in the order of the calls, separated by single blanks, such as "TRACK END".
    // Comparing this one string checks both which records were written and their sequence.
    std::string order;
    std::vector<st_varsA> vars;
    std::vector<TrackStats> tracks;
    std::vector<Stream> streams;
    std::vector<std::vector<st_meter20>> meterMaps;
    std::vector<std::vector<st_tempo20>> tempoMaps;
    std::vector<Sysex> sysex;

    // The comma expression notes the section, stores the record and yields its last operand, true.
    // The other overrides work alike.
    bool writeVars(const st_varsA& v) override { return note("VARS"), vars.push_back(v), true; }
    bool writeTrackStats(const TrackStats& t) override { return note("TRACK"), tracks.push_back(t), true; }
    bool writeTrackEvents(std::uint16_t tnum, std::span<const st_event_20> e) override
    {
        return note("STREAM"), streams.push_back({tnum, {e.begin(), e.end()}}), true;
    }
    bool writeMeterMap(std::span<const st_meter20> e) override
    {
        return note("METERMAP"), meterMaps.emplace_back(e.begin(), e.end()), true;
    }
    bool writeTempoMap(std::span<const st_tempo20> e) override
    {
        return note("TEMPOMAP"), tempoMaps.emplace_back(e.begin(), e.end()), true;
    }
    bool writeSysxBuffer(const SysexHead& head, std::span<const std::uint8_t> data) override
    {
        return note("SYSX"), sysex.push_back({head, {data.begin(), data.end()}}), true;
    }
    bool writeEndRecord() override { return note("END"), true; }

private:
    // The first name goes in without a blank, so the string never starts with one.
    void note(const char* section) { order += order.empty() ? section : std::string(" ") + section; }
};

// Builds the two lines of a syntax message: the line number with the message, then the offending
// text indented by one blank.
std::string syntax(int line, const std::string& message, const std::string& detail)
{
    return "SYNTAX ERROR line " + std::to_string(line) + ": " + message + "\n " + detail + "\n";
}

// Holds the outcome of the latest read(). Tests call it many times in a loop, so whatever it fills
// must be replaced and not added to.
class Reader : public ::testing::Test {
protected:
    // Reads the text as an ASCII file into `sink`; what was reported lands in `messages`.
    void read(const std::string& text)
    {
        writeFile(dir / "in.asc", text);
        common::InFile in;
        ASSERT_TRUE(in.open(dir / "in.asc"));
        // A new sink drops the records of the previous case.
        sink = RecordingSink();
        // The capture has to start before the reader exists and finish after the flush; text still
        // waiting in the console's buffer would otherwise be missing from the messages.
        StderrCapture capture;
        AsciiReader reader(in, sink);
        readSections(reader);
        common::err().flush();
        messages = capture.finish();
        // Copied out because the reader ends with this function.
        lineNumber = reader.lines.lineNumber;
        errorCount = reader.lines.errorCount;
    }

    // The messages without the "Section '...'" line of every section read.
    std::string errors() const
    {
        std::string kept;
        for (std::size_t at = 0; at < messages.size();) {
            std::size_t end = messages.find('\n', at);
            // A last line without a line end is taken up to the end of the messages; other lines
            // keep theirs, so the result can be compared with syntax() directly.
            end = end == std::string::npos ? messages.size() : end + 1;
            // Nine is the length of "Section '". The second line of a syntax message starts with a
            // blank, so it is kept.
            if (messages.compare(at, 9, "Section '") != 0)
                kept += messages.substr(at, end - at);
            at = end;
        }
        return kept;
    }

    TempDir dir;
    RecordingSink sink;
    std::string messages;
    std::uint32_t lineNumber = 0;  // where the reading ended
    int errorCount = 0;
};

bool sameEvent(const st_event_20& a, const st_event_20& b)
{
    return a.time == b.time && a.stat == b.stat && a.data[0] == b.data[0] && a.data[1] == b.data[1] && a.dur == b.dur;
}

std::string show(const st_event_20& e)
{
    // Numbers are printed in decimal, so a status of 0x90 shows as 144.
    return std::to_string(e.time) + " stat " + std::to_string(e.stat) + " " + std::to_string(e.data[0]) + " " +
           std::to_string(e.data[1]) + " dur " + std::to_string(e.dur);
}

TEST(Scan, NumbersKeepTheLowBitsOfTheirWidth)
{
    const struct {
        const char* text;
        // How many items were read before the first failure. A failed item leaves its variable
        // alone and stops those after it: "5x 6" reads the 5, meets the x and leaves dword at 0. A
        // sign counts only with a digit right behind it, so "- 5" reads nothing.
        int count;
        std::uint16_t word;
        // Overlong numbers wrap instead of stopping at a limit: twenty nines are 10^20 - 1, which
        // leaves 1661992959 modulo 2^32 and 65535 modulo 2^16.
        std::uint32_t dword;
    } cases[] = {
        {"12 34", 2, 12, 34},
        {"  -1 -1", 2, 65535, 4294967295u},
        {"+7\t\v+8", 2, 7, 8},
        {"65537 4294967297", 2, 1, 1},
        {"99999999999999999999 99999999999999999999", 2, 65535, 1661992959u},
        {"5x 6", 1, 5, 0},
        {"- 5", 0, 0, 0},
        {"+", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::uint16_t word = 0;
        std::uint32_t dword = 0;
        EXPECT_EQ(ItemScan(c.text).number(word).number(dword).count(), c.count) << c.text;
        EXPECT_EQ(word, c.word) << c.text;
        EXPECT_EQ(dword, c.dword) << c.text;
    }
    // 2^32 - 12. Leading tabs and blanks are skipped, and the letters after the digits end the
    // number without an error.
    EXPECT_EQ(leadingNumber("\t -12abc"), 4294967284u);
    EXPECT_EQ(leadingNumber("x12"), 0u);
    EXPECT_EQ(leadingNumber(""), 0u);
}

// Digits are looked at eight at a time while eight bytes remain before the
// end of the text: numbers of every length from 1 to 20 digits, each ended by
// the end of the text, a blank or a letter, at every distance from the end,
// must read as the digits one at a time give them, modulo 2^32. The text is
// cut from a longer one, so that digits past its end must not be read.
TEST(Scan, NumbersOfEveryLengthAtEveryDistanceFromTheEnd)
{
    const std::string digits = "98765432109876543210";
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        // The reference value, built digit by digit in 32 bits so that it wraps just as the result
        // must.
        std::uint32_t want = 0;
        for (char c : digits.substr(0, length))
            want = want * 10u + static_cast<std::uint32_t>(c - '0');
        // Going to 10 moves the end of the number from the very end of the text to beyond eight
        // bytes before it, so both ways of reading digits are used, and the change between them.
        for (std::size_t after = 0; after <= 10; ++after)
            for (const char* ending : {" ", "x", ""}) {
                std::string line(1, ' ');
                line.append(digits, 0, length).append(ending).append(after, '7');
                std::string source = line;
                // More digits follow in memory right behind the view. A read past its end would
                // take them into the number and change the result, so the overrun shows as a wrong
                // value.
                source.append("123456789");
                std::string_view text(source.data(), line.size());
                std::uint32_t got = 0;
                int count = ItemScan(text).number(got).count();
                // With an empty ending the sevens touch the digits and belong to the number: "987"
                // followed by two sevens must read as 98777. After a blank or a letter they stay
                // out of it.
                bool endsAtOnce = *ending == '\0' && after > 0;
                std::uint32_t whole = want;
                for (std::size_t k = 0; endsAtOnce && k < after; ++k)
                    whole = whole * 10u + 7u;
                EXPECT_EQ(count, 1) << line;
                EXPECT_EQ(got, whole) << line;
                EXPECT_EQ(leadingNumber(text), whole) << line;
            }
    }
}

TEST(Scan, CharactersAndLiterals)
{
    const struct {
        const char* text;
        // The literal itself is not counted, so a full match gives 3. Blanks are skipped before a
        // number but not before the literal: "3 4/ 8" matches, while "3 4 /8" stops after two.
        int count;
    } cases[] = {
        {"3 4/8", 3}, {"3 4/ 8", 3}, {"3 4 /8", 2}, {"3 4-8", 2}, {"3 4/", 2}, {"3", 1},
    };
    for (const auto& c : cases) {
        std::uint16_t a = 0, b = 0, d = 0;
        EXPECT_EQ(ItemScan(c.text).number(a).number(b).literal('/').number(d).count(), c.count) << c.text;
    }
    char mark = 0;
    std::uint16_t n = 0;
    // A character item skips blanks first and takes a single character, leaving the x unread. When
    // nothing but blanks remain it fails, as the next check shows.
    EXPECT_EQ(ItemScan("1   *x").number(n).character(mark).count(), 2);
    EXPECT_EQ(mark, '*');
    EXPECT_EQ(ItemScan("1   ").number(n).character(mark).count(), 1);
}

TEST(Lines, TrimSpacesLeavesTabs)
{
    EXPECT_EQ(trimSpaces("  a b  "), "a b");
    // The outermost characters are tabs, so the blanks inside them are out of reach.
    EXPECT_EQ(trimSpaces("\t a \t"), "\t a \t");
    EXPECT_EQ(trimSpaces("   "), "");
}

// A valid track line whose flags come out as the selected bit alone. Its star is the last
// character, so a line cut short or joined to the next is noticed.
const std::string kTrackLine = "1 \"a\" \"b\" 1 0 0 0 0 0 *";

TEST_F(Reader, LineEndsAndTheEndOfText)
{
    // Each text must give the same records, whatever ends its lines. The filler lengths place one
    // byte exactly. In the split case, 9 bytes and the track line, the semicolon, the filler and a
    // line feed with [END] add up to 65535, so CR is the last byte of the first block and LF the
    // first of the second. In the next case the track line starts 10 bytes before the block's end,
    // and in the last one 0x1A sits at offset 65536.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"LF", "[TRACK]\n" + kTrackLine + "\n[END]\n"},
        {"CR LF", "[TRACK]\r\n" + kTrackLine + "\r\n[END]\r\n"},
        {"no line end at the end", "[TRACK]\n" + kTrackLine + "\n[END]"},
        {"last line loses its trailing spaces", "[TRACK]\n" + kTrackLine + "\n[END]   "},
        {"0x1A ends the text", "[TRACK]\r\n" + kTrackLine + "\r\n[END]\r\n\x1A[TRACK]\r\nnonsense\r\n"},
        {"0x1A ends the last line", "[TRACK]\r\n" + kTrackLine + "\r\n[END]\x1A\n[VARS]\n"},
        {"CR LF split across the input's 64 KB blocks",
         "[TRACK]\n" + kTrackLine + "\n;" + std::string(65535 - 7 - 9 - kTrackLine.size(), 'x') + "\n[END]\r\n"},
        {"a line across the blocks",
         "[TRACK]\n;" + std::string(65536 - 8 - 2 - 10, 'x') + "\n" + kTrackLine + "\r\n[END]\n"},
        {"0x1A at the start of a block", "[TRACK]\n" + kTrackLine + "\n[END]\n;" +
                                             std::string(65536 - 15 - 1 - kTrackLine.size(), 'x') + "\x1A[VARS]\n"},
    };
    // Text after 0x1A would add a section to the order or a message if it were read.
    for (const auto& c : cases) {
        read(c.text);
        EXPECT_EQ(sink.order, "TRACK END") << c.what;
        EXPECT_EQ(errors(), "") << c.what;
        ASSERT_EQ(sink.tracks.size(), 1u) << c.what;
        EXPECT_EQ(sink.tracks[0].name2, "b") << c.what;
        EXPECT_EQ(sink.tracks[0].flags, kTrackSelected) << c.what;
    }
}

TEST_F(Reader, LineNumbersCountEveryLineWhole)
{
    read("; comment\r\n"
         "\r\n"
         "    \r\n"
         "; " +
         std::string(100000, 'x') +
         "\r\n"
         "[TEMPOMAP]\r\n"
         "  ; indented comment\r\n"
         "2\r\n"
         "0 120 ; first entry\r\n"
         "; between the entries\r\n"
         "abc\r\n");
    EXPECT_EQ(sink.order, "TEMPOMAP");
    EXPECT_EQ(errors(), syntax(10, "Wrong number of [TEMPOMAP] parameters", "abc"));
    // Meeting the end of the input does not count as another line.
    EXPECT_EQ(lineNumber, 10u);
}

TEST_F(Reader, HeaderLinesStandAlone)
{
    const struct {
        // A header is matched exactly after leading blanks and the comment are removed. A blank
        // left before the semicolon therefore makes "[END] " an unknown type, and a leading tab
        // makes the line no header at all, so it is skipped in silence like other text outside a
        // section.
        std::string text;
        // [END] writes its record but does not stop the reading, so sections after it still
        // appear. [SYSX] takes the next line as its parameters even when that is a header, which
        // is why the [TRACK] in the last row is swallowed and its line skipped.
        const char* order;
        std::string errors;
    } cases[] = {
        {"[END]\n", "END", ""},
        {"   [END]\n", "END", ""},
        {"[END];comment\n", "END", ""},
        {"[END] \n", "", "Unknown record type '[END] ' - skipping.\n"},
        {"[END] ; the end\n", "", "Unknown record type '[END] ' - skipping.\n"},
        {"[end]\n", "", "Unknown record type '[end]' - skipping.\n"},
        {"[\n", "", "Unknown record type '[' - skipping.\n"},
        {"\t[END]\n", "", ""},
        {"\t[TRACK]\n1 \"a\" \"\"\n[END]\n", "END", ""},
        {"text before any section\n1 2 3\n[END]\n", "END", ""},
        {"[NOTES]\nsome\n\"lines\"\n[END]\n", "END", "Unknown record type '[NOTES]' - skipping.\n"},
        {"[TRACK]\n" + kTrackLine + "\nleft over\n[END]\n", "TRACK END", ""},
        {"[END]\n[STREAM]\n1\n0\n[END]\n[VARS]\n", "END STREAM END VARS", ""},
        {"[SYSX]\n[TRACK]\n" + kTrackLine + "\n[END]\n", "SYSX END",
         syntax(2, "Wrong number of [SYSX] parameters", "[TRACK]")},
    };
    for (const auto& c : cases) {
        read(c.text);
        EXPECT_EQ(sink.order, c.order) << c.text;
        EXPECT_EQ(errors(), c.errors) << c.text;
    }
}

TEST_F(Reader, EverySectionAnnouncesItself)
{
    // The counted sections have a count of zero, which is enough for the section to be announced
    // and its record written.
    read("[VARS]\n[TRACK]\n" + kTrackLine +
         "\n[STREAM]\n1\n0\n[METERMAP]\n0\n[TEMPOMAP]\n0\n[SYSX]\n0 \"\" 0 0\n[END]\n");
    EXPECT_EQ(sink.order, "VARS TRACK STREAM METERMAP TEMPOMAP SYSX END");
    // Compared unfiltered, because errors() would remove exactly these lines.
    EXPECT_EQ(messages, "Section '[VARS]'\nSection '[TRACK]'\nSection '[STREAM]'\nSection '[METERMAP]'\n"
                        "Section '[TEMPOMAP]'\nSection '[SYSX]'\nSection '[END]'\n");
}

TEST_F(Reader, VarsLines)
{
    const struct {
        // The name ends at the first blank or equals sign, and further ones before the value are
        // skipped, so "Now==9=" gives 9. A tab does not separate. Text after the number is
        // ignored.
        const char* line;
        const char* key;  // the key whose field changes, or none
        std::uint32_t value;
        // The detail is the whole line when it does not split into name and value, but the name
        // alone when the name is unknown or the value is no number. A line of separators has no
        // name and shows "(null)".
        std::string errors;
    } cases[] = {
        {"Now=5", "Now", 5, ""},
        {"Now = 7  and more", "Now", 7, ""},
        {"Now 8", "Now", 8, ""},
        {"Now==9=", "Now", 9, ""},
        {"KeySig=-1", "KeySig", 255, ""},
        {"TempoOfs1=-96", "TempoOfs1", 160, ""},
        {"PlayDelay=65535", "PlayDelay", 65535, ""},
        {"PlayDelay=65536", "PlayDelay", 0, ""},
        {"EndAllTime=4294967295", "EndAllTime", 4294967295u, ""},
        {"SendSPP=0", "SendSPP", 0, ""},
        {"Now\t5", nullptr, 0, syntax(2, "Bad syntax", "Now\t5")},
        {"Now", nullptr, 0, syntax(2, "Bad syntax", "Now")},
        {"= =", nullptr, 0, syntax(2, "Bad syntax", "(null)")},
        {"now=5", nullptr, 0, syntax(2, "Unknown [VARS] variable", "now")},
        {"AcceptChan=5", nullptr, 0, syntax(2, "Unknown [VARS] variable", "AcceptChan")},
        {"KeySig=G", nullptr, 0, syntax(2, "Bad syntax", "KeySig")},
    };
    for (const auto& c : cases) {
        read(std::string("[VARS]\n") + c.line + "\n");
        ASSERT_EQ(sink.vars.size(), 1u) << c.line;
        // A rejected line must leave the defaults as they are. Comparing the whole record also
        // catches a value stored in the wrong field.
        st_varsA expected = asciifile::defaultVars();
        if (c.key)
            asciifile::setVar(expected, *asciifile::findVarsKey(c.key), c.value);
        EXPECT_EQ(std::memcmp(&sink.vars[0], &expected, sizeof expected), 0) << c.line;
        EXPECT_EQ(errors(), c.errors) << c.line;
    }
}

TEST_F(Reader, VarsSectionRunsToTheNextHeader)
{
    // The commented assignment has no effect, and of the two real ones the later wins, so Now is
    // 2. The second [VARS] must start from the defaults again and not from the values of the
    // first.
    read("[VARS]\nNow=1\n; Now=3\nNow=2\nFrom=4\n[END]\n[VARS]\n");
    EXPECT_EQ(sink.order, "VARS END VARS");
    ASSERT_EQ(sink.vars.size(), 2u);
    std::uint32_t now = sink.vars[0].now, from = sink.vars[0].From;  // copied: the fields are packed
    EXPECT_EQ(now, 2u);
    EXPECT_EQ(from, 4u);
    st_varsA defaults = asciifile::defaultVars();
    EXPECT_EQ(std::memcmp(&sink.vars[1], &defaults, sizeof defaults), 0);
}

TEST_F(Reader, TrackLines)
{
    const struct {
        // Names lose outer blanks but keep tabs, and what stands between the two quoted names is
        // ignored. A name of 256 characters is cut to 255 with a message. The last row passes its
        // length, 23, because the zero byte inside would otherwise end the string early.
        std::string line;
        // The numbers after the names do not follow the order of the fields: the channel comes
        // last on the line. The flags are put together from three places: a first number of 0 adds
        // 2, a second number other than 0 adds 4, and any closing mark adds 1. So "0 4 1 2 3 4 *"
        // gives 7 with channel 4, and "2 1 255 256 -1 9 #" gives 5 with channel 9.
        TrackStats track;
        // A short line is reported, but what was read before the failure stays in the record. The
        // detail starts right behind the second name's closing quote, hence its leading blank.
        std::string errors;
    } cases[] = {
        {"7 \"Piano\" \"Grand\" 0 4 1 2 3 4 *", {7, "Piano", "Grand", 4, 1, 2, 3, 7}, ""},
        {"0 \"a\" \"b\" 1 0 0 0 0 0 ", {0, "a", "b", 0, 0, 0, 0, 0}, ""},
        {"0 \"vco0\" \"\" 1 0 0 0 0 0 *", {0, "vco0", "", 0, 0, 0, 0, 1}, ""},
        {"3 \"  Lead  \" \"  x y \" 1 0 0 0 0 0", {3, "Lead", "x y", 0, 0, 0, 0, 0}, ""},
        {"4 \"\ttab\t\" \"\" 1 0 0 0 0 0", {4, "\ttab\t", "", 0, 0, 0, 0, 0}, ""},
        {"65535 \"\" \"\" 2 1 255 256 -1 9 #", {65535, "", "", 9, 255, 0, 255, 5}, ""},
        {"65536 \"\" \"\" 65536 65537 0 0 0 0 *more", {0, "", "", 0, 0, 0, 0, 7}, ""},
        {"abc \"n\" junk \"m\" 1 0 0 0 0 0", {0, "n", "m", 0, 0, 0, 0, 0}, ""},
        {"1 \"a\" \"b\" 0 4 1 2",
         {1, "a", "b", 0, 1, 2, 0, 6},
         syntax(2, "Wrong number of [TRACK] parameters", " 0 4 1 2")},
        {"1 \"a\" \"b\"", {1, "a", "b", 0, 0, 0, 0, 0}, syntax(2, "Wrong number of [TRACK] parameters", "")},
        {"1 \"a\" \"b\" 1 0 0 x 0 0",
         {1, "a", "b", 0, 0, 0, 0, 0},
         syntax(2, "Wrong number of [TRACK] parameters", " 1 0 0 x 0 0")},
        {"2 \"" + std::string(256, 'n') + "\" \"" + std::string(255, 'm') + "\" 1 0 0 0 0 0",
         {2, std::string(255, 'n'), std::string(255, 'm'), 0, 0, 0, 0, 0},
         syntax(2, "Name too long", std::string(256, 'n'))},
        {std::string("5 \"a\0b\xFF\" \"\" 1 0 0 0 0 0", 23), {5, std::string("a\0b\xFF", 4), "", 0, 0, 0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        read("[TRACK]\n" + c.line + "\n");
        ASSERT_EQ(sink.tracks.size(), 1u) << c.line;
        const TrackStats& t = sink.tracks[0];
        EXPECT_EQ(t.tnum, c.track.tnum) << c.line;
        EXPECT_EQ(t.name1, c.track.name1) << c.line;
        EXPECT_EQ(t.name2, c.track.name2) << c.line;
        // As ints the values are printed as numbers in a failure, where bytes would appear as
        // characters.
        EXPECT_EQ(std::vector<int>({t.chan, t.keyt, t.velt, t.port, t.flags}),
                  std::vector<int>({c.track.chan, c.track.keyt, c.track.velt, c.track.port, c.track.flags}))
            << c.line;
        EXPECT_EQ(errors(), c.errors) << c.line;
    }
}

TEST_F(Reader, EventLines)
{
    const struct {
        const char* line;
        // The channel gives the low four bits of the status, so 33 becomes 1 and -1 becomes 15.
        // The time keeps 24 bits: 16777216 turns into 0. Data bytes keep eight, so 300 is stored
        // as 44. The note length is the exception: 70000 is held at 65535 with a warning, while -1
        // becomes 65535 without one.
        st_event_20 event;
        // The number of data values must fit the kind exactly, and one too many is reported just
        // as one too few, though the values that fit are kept. An unknown letter is a separate
        // error, so "1 2 ? 60" gets two messages: the event is treated as N, which needs three
        // values. A line without a letter gets the count message alone.
        std::string errors;
    } cases[] = {
        {"0 480 N 60 100 120", {480, 0x90, {60, 100}, 120}, ""},
        {"15 16777215 K 61 80", {16777215, 0xAF, {61, 80}, 0}, ""},
        {"3 1 C 7 100 ", {1, 0xB3, {7, 100}, 0}, ""},
        {"9 2 P 5 ", {2, 0xC9, {5, 0}, 0}, ""},
        {"10 3 M 90", {3, 0xDA, {90, 0}, 0}, ""},
        {"14 4 W 0 64", {4, 0xEE, {0, 64}, 0}, ""},
        {"0 5 X 248", {5, 0xF0, {248, 0}, 0}, ""},
        {"16 0 N 60 1 -1", {0, 0x90, {60, 1}, 65535}, ""},
        {"33 0 C 1 2", {0, 0xB1, {1, 2}, 0}, ""},
        {"-1 0 P 1", {0, 0xCF, {1, 0}, 0}, ""},
        {"0 16777216 N 1 2 3", {0, 0x90, {1, 2}, 3}, ""},
        {"0 4294967295 X 1", {16777215, 0xF0, {1, 0}, 0}, ""},
        {"0 0 N 300 -1 70000", {0, 0x90, {44, 255}, 65535}, "WARNING line 4: Note length 70000 written as 65535\n"},
        {"0 0 N 1 2 -1", {0, 0x90, {1, 2}, 65535}, ""},
        {"0 0 P 5 77", {0, 0xC0, {5, 0}, 0}, syntax(4, "Bad number of data parameters in [STREAM]", "0 0 P 5 77")},
        {"0 0 N 60 100",
         {0, 0x90, {60, 100}, 0},
         syntax(4, "Bad number of data parameters in [STREAM]", "0 0 N 60 100")},
        {"0 0 Nx 1 2 3", {0, 0x90, {0, 0}, 0}, syntax(4, "Bad number of data parameters in [STREAM]", "0 0 Nx 1 2 3")},
        {"0 0 n 60 100 5", {0, 0x90, {60, 100}, 5}, syntax(4, "Unknown event type", "0 0 n 60 100 5")},
        {"1 2 ? 60 0 7", {2, 0x91, {60, 0}, 7}, syntax(4, "Unknown event type", "1 2 ? 60 0 7")},
        {"1 2 ? 60",
         {2, 0x91, {60, 0}, 0},
         syntax(4, "Unknown event type", "1 2 ? 60") +
             syntax(4, "Bad number of data parameters in [STREAM]", "1 2 ? 60")},
        {"1 2", {2, 0x91, {0, 0}, 0}, syntax(4, "Bad number of data parameters in [STREAM]", "1 2")},
    };
    for (const auto& c : cases) {
        read(std::string("[STREAM]\n5\n1\n") + c.line + "\n");
        ASSERT_EQ(sink.streams.size(), 1u) << c.line;
        EXPECT_EQ(sink.streams[0].tnum, 5) << c.line;
        ASSERT_EQ(sink.streams[0].events.size(), 1u) << c.line;
        const st_event_20& e = sink.streams[0].events[0];
        EXPECT_TRUE(sameEvent(e, c.event)) << c.line << ": got " << show(e) << ", expected " << show(c.event);
        EXPECT_EQ(errors(), c.errors) << c.line;
    }
}

TEST_F(Reader, AnEventWithoutKnownKindTakesThePreviousKind)
{
    // The first event makes P the kind for the unknown letters after it. Q with one value fits P
    // and gives one message; the question mark with three values also breaks P's count and gives
    // two, and its 8 and 9 are dropped.
    read("[STREAM]\n1\n3\n0 0 P 5\n0 1 Q 6\n0 2 ? 7 8 9\n");
    ASSERT_EQ(sink.streams.size(), 1u);
    const auto& events = sink.streams[0].events;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(sameEvent(events[1], {1, 0xC0, {6, 0}, 0})) << show(events[1]);
    EXPECT_TRUE(sameEvent(events[2], {2, 0xC0, {7, 0}, 0})) << show(events[2]);
    EXPECT_EQ(errors(), syntax(5, "Unknown event type", "0 1 Q 6") + syntax(6, "Unknown event type", "0 2 ? 7 8 9") +
                            syntax(6, "Bad number of data parameters in [STREAM]", "0 2 ? 7 8 9"));
}

TEST_F(Reader, StreamCountsAndTheLinesTheyTake)
{
    const struct {
        const char* what;
        std::string text;
        const char* order;
        // Track numbers keep 16 bits: -1 gives 65535 and 70000 gives 70000 - 65536 = 4464.
        std::uint16_t tnum;
        // With too low a count the events left over are skipped as text outside a section. With
        // too high a count the outcome depends on what follows: a header ends the list early and
        // the event is not made up, while at the end of the input an empty line is read, which
        // adds one more event and an error with no detail.
        std::size_t events;
        std::string errors;
    } cases[] = {
        {"count 0", "[STREAM]\n4\n0\n[END]\n", "STREAM END", 4, 0, ""},
        {"comments between", "[STREAM]\n; c\n-1\n\n2\n0 0 P 1 ; first\n; between\n0 1 P 2\n[END]\n", "STREAM END",
         65535, 2, ""},
        {"count too low", "[STREAM]\n70000\n1\n0 0 P 1\n0 1 P 2\n[END]\n", "STREAM END", 4464, 1, ""},
        {"count too high: a header ends the events", "[STREAM]\n1\n3\n0 0 P 1\n[END]\n", "STREAM END", 1, 1,
         "WARNING line 5: [STREAM] ends after 1 of its 3 events\n"},
        {"count too high: the end of the input", "[STREAM]\n1\n2\n0 0 P 1\n", "STREAM", 1, 2,
         syntax(4, "Bad number of data parameters in [STREAM]", "")},
        {"end of input at once", "[STREAM]", "STREAM", 0, 0, ""},
    };
    for (const auto& c : cases) {
        read(c.text);
        EXPECT_EQ(sink.order, c.order) << c.what;
        ASSERT_EQ(sink.streams.size(), 1u) << c.what;
        EXPECT_EQ(sink.streams[0].tnum, c.tnum) << c.what;
        EXPECT_EQ(sink.streams[0].events.size(), c.events) << c.what;
        EXPECT_EQ(errors(), c.errors) << c.what;
    }
}

TEST_F(Reader, MeterLines)
{
    const struct {
        const char* line;
        // Measure and beats keep the low 16 and 8 bits, so "65536 256/4" gives 0 and 0.
        std::uint16_t meas;
        // The note value is stored as a code: 8 becomes 3, and 3 or 64 fall back to 2. It is cut
        // to 16 bits before that, so 65537 counts as 1 and gives 0. A value that could not be read
        // also ends as 2.
        std::uint8_t bpm, den;
        bool bad;
    } cases[] = {
        {"1 4/4", 1, 4, 2, false},     {"2 3/8", 2, 3, 3, false},
        {"3 6/ 16", 3, 6, 4, false},   {"4 1/1", 4, 1, 0, false},
        {"5 2/2", 5, 2, 1, false},     {"6 5/32 and more", 6, 5, 5, false},
        {"7 3/3", 7, 3, 2, false},     {"8 3/64", 8, 3, 2, false},
        {"9 3/65537", 9, 3, 0, false}, {"65536 256/4", 0, 0, 2, false},
        {"9 3 /4", 9, 3, 2, true},     {"9 3", 9, 3, 2, true},
        {"x", 0, 0, 2, true},
    };
    for (const auto& c : cases) {
        read(std::string("[METERMAP]\n1\n") + c.line + "\n");
        ASSERT_EQ(sink.meterMaps.size(), 1u) << c.line;
        ASSERT_EQ(sink.meterMaps[0].size(), 1u) << c.line;
        const st_meter20& m = sink.meterMaps[0][0];
        // The reserved fields are included, since they go into the record and must be zero.
        EXPECT_EQ(std::vector<int>({m.meas, m.bpm, m.den, static_cast<int>(m.res1), m.res2, m.res3}),
                  std::vector<int>({c.meas, c.bpm, c.den, 0, 0, 0}))
            << c.line;
        EXPECT_EQ(errors(), c.bad ? syntax(3, "Wrong number of [METERMAP] parameters", c.line) : "") << c.line;
    }
}

TEST_F(Reader, TempoLines)
{
    const struct {
        const char* line;
        // The tick keeps all 32 bits, so -1 reads as the highest tick.
        std::uint32_t tick;
        // The tempo keeps 16 bits, so 70000 becomes 4464. It stays 0 when the line has no second
        // number, and also when the first cannot be read, as in "x 1".
        std::uint16_t bpm;
        bool bad;
    } cases[] = {
        {"0 120", 0, 120, false},
        {"4294967295 65535", 4294967295u, 65535, false},
        {"-1 -1", 4294967295u, 65535, false},
        {"480 70000 and more", 480, 4464, false},
        {"480", 480, 0, true},
        {"x 1", 0, 0, true},
    };
    for (const auto& c : cases) {
        read(std::string("[TEMPOMAP]\n1\n") + c.line + "\n");
        ASSERT_EQ(sink.tempoMaps.size(), 1u) << c.line;
        ASSERT_EQ(sink.tempoMaps[0].size(), 1u) << c.line;
        const st_tempo20& t = sink.tempoMaps[0][0];
        EXPECT_EQ(t.tick, c.tick) << c.line;
        EXPECT_EQ(t.bpm, c.bpm) << c.line;
        EXPECT_EQ(t.res1, 0u) << c.line;
        // The reserved fields have to be zero on bad lines too.
        EXPECT_EQ(t.res2, 0.0) << c.line;
        EXPECT_EQ(errors(), c.bad ? syntax(3, "Wrong number of [TEMPOMAP] parameters", c.line) : "") << c.line;
    }
}

TEST_F(Reader, SysexSections)
{
    const struct {
        std::string text;
        // A missing [END] means that the header was consumed as a data line: with a count of 2 and
        // a single value, it is read as the second byte.
        const char* order;
        // Both keep eight bits, so 256 becomes 0 and 257 becomes 1.
        std::uint8_t slot, autosend;
        // The name keeps its outer blanks, unlike a track's names, but has the same limit of 255
        // characters.
        std::string name;
        // One line gives one byte: -1 becomes 255 and text without a number 0. Lines missing at
        // the end of the input also give 0, so the data always has the length announced. When the
        // parameter line is bad no data is read, and the lines after it are skipped up to the next
        // header.
        std::vector<std::uint8_t> data;
        std::string errors;
    } cases[] = {
        {"5 \"Reset\" 1 2\n240\n; comment\n247\n[END]\n", "SYSX END", 5, 1, "Reset", {240, 247}, ""},
        {"255 \"  sp  \" 0 0\n[END]\n", "SYSX END", 255, 0, "  sp  ", {}, ""},
        {"0 \"\" 1 1\n-1\n", "SYSX", 0, 1, "", {255}, ""},
        {"256 \"x\" 257 1\nabc\n", "SYSX", 0, 1, "x", {0}, ""},
        {"1 \"x\" 0 3\n1\n", "SYSX", 1, 0, "x", {1, 0, 0}, ""},
        {"1 \"x\" 0 2\n5\n[END]\n", "SYSX", 1, 0, "x", {5, 0}, ""},
        {"1 noquotes 0 1\n7\n[END]\n",
         "SYSX END",
         1,
         0,
         "",
         {},
         syntax(2, "Wrong number of [SYSX] parameters", "1 noquotes 0 1")},
        {"1 \"open 0 1\n7\n", "SYSX", 1, 0, "", {}, syntax(2, "Wrong number of [SYSX] parameters", "1 \"open 0 1")},
        {"1 \"x\" 9\n7\n", "SYSX", 1, 9, "x", {}, syntax(2, "Wrong number of [SYSX] parameters", " 9")},
        {"1 \"" + std::string(300, 's') + "\" 0 0\n",
         "SYSX",
         1,
         0,
         std::string(255, 's'),
         {},
         syntax(2, "Name too long", std::string(300, 's'))},
    };
    for (const auto& c : cases) {
        read("[SYSX]\n" + c.text);
        EXPECT_EQ(sink.order, c.order) << c.text;
        ASSERT_EQ(sink.sysex.size(), 1u) << c.text;
        const Sysex& x = sink.sysex[0];
        EXPECT_EQ(x.head.slot, c.slot) << c.text;
        EXPECT_EQ(x.head.autosend, c.autosend) << c.text;
        EXPECT_EQ(x.head.name, c.name) << c.text;
        EXPECT_EQ(x.data, c.data) << c.text;
        // The length in the head must match the data actually handed over, also after a bad
        // parameter line.
        EXPECT_EQ(x.head.len, x.data.size()) << c.text;
        EXPECT_EQ(errors(), c.errors) << c.text;
    }
}

TEST_F(Reader, CountsAboveTheWorkFileLimitKeepTheFirstEntries)
{
    const struct {
        const char* header;
        // Each count is above 65535, the highest a 16-bit count can hold.
        std::string countLine;
        const char* entry;
        std::function<std::size_t(const RecordingSink&)> kept;
    } cases[] = {
        {"[STREAM]\n1\n", "65537", "0 0 P 1", [](const RecordingSink& s) { return s.streams.at(0).events.size(); }},
        {"[METERMAP]\n", "65536", "1 4/4", [](const RecordingSink& s) { return s.meterMaps.at(0).size(); }},
        {"[TEMPOMAP]\n", "100000", "0 120", [](const RecordingSink& s) { return s.tempoMaps.at(0).size(); }},
        {"[SYSX]\n", "0 \"big\" 0 65536", "7", [](const RecordingSink& s) { return s.sysex.at(0).data.size(); }},
    };
    for (const auto& c : cases) {
        // The count is the last word of its line. Without a blank rfind gives npos, and adding 1
        // wraps it to 0, so the whole line is taken.
        std::uint32_t count = static_cast<std::uint32_t>(leadingNumber(c.countLine.substr(c.countLine.rfind(' ') + 1)));
        std::string text = c.header + c.countLine + "\n";
        // As many entries are written as the count announces, so the ones beyond the limit are
        // really there and must not disturb the header after them.
        for (std::uint32_t k = 0; k < count; ++k)
            text += std::string(c.entry) + "\n";
        read(text + "[END]\n");
        // Four characters, the blank included, so another section must come before the end record.
        EXPECT_EQ(sink.order.substr(sink.order.size() - 4), " END") << c.header;
        EXPECT_EQ(c.kept(sink), 65535u) << c.header;
        int countLineNumber = c.header[2] == 'T' ? 3 : 2;
        EXPECT_EQ(errors(), syntax(countLineNumber, "Count exceeds 65535", c.countLine)) << c.header;
    }
}

TEST_F(Reader, FourteenErrorsAreReportedAndTheReadingGoesOn)
{
    std::string text = "[TEMPOMAP]\n14\n";
    std::string expected;
    for (int k = 0; k < 14; ++k) {
        text += "bad\n";
        expected += syntax(3 + k, "Wrong number of [TEMPOMAP] parameters", "bad");
    }
    read(text + "[END]\n");
    EXPECT_EQ(sink.order, "TEMPOMAP END");
    EXPECT_EQ(errors(), expected);
    // The reader's own count must agree with the messages, and [END] is still reached after the
    // last of them.
    EXPECT_EQ(errorCount, 14);
}

}  // namespace
