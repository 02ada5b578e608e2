/*
 * Runs wrkimport on ASCII texts and checks its exit status, its messages and the exact bytes of
 * the work file it writes. Most tests go through one fixture, whose convert() puts the text into a
 * temporary directory, runs the program there and leaves the resulting bytes in `work`. Expected
 * bytes come from WorkBuilder, or in the round trip from a work file first sent through wrkexport.
 * Tests that need another target name, or must see what happens to an existing file, call run()
 * themselves and leave `work` alone. The helpers between the tests build inputs whose bytes would
 * show a lost, shifted or sign-extended value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "asciifile/tables.hpp"
#include "common/binfile.hpp"
#include "fixtures/work.hpp"
#include "support/run.hpp"
#include "workfile/write.hpp"

using namespace fixtures;
using namespace testsupport;

namespace {

// Compared as a prefix of standard output, so text printed after the banner does not matter to
// that check.
const std::string kBanner = "\n"
                            "Quimbala (TM) Release 2.0 .ASC ===> .WRK File Conversion Utility, Aug 09 1988\n";

// What a work file holds before its first record. Its size serves as the offset at which a
// builder's records start when they are cut out with substr().
const std::string kHeader = WorkBuilder().str();
// Names song.wrk, so it fits only runs made through convert(), which always uses that target.
const std::string kPartial = "The partial work file song.wrk is kept: it holds the records read before the error\n";

// The offending text stands on a second line of its own, after one blank; an empty detail still
// leaves that line with its blank.
std::string syntax(int line, const std::string& message, const std::string& detail)
{
    return "SYNTAX ERROR line " + std::to_string(line) + ": " + message + "\n " + detail + "\n";
}

// Reads four bytes as a little-endian number, highest byte first: 59 00 00 00 in hex gives 89.
std::uint32_t dwordAt(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    // The cast keeps a byte above 127 from being sign-extended into the upper bits, and at()
    // throws on a work file that is too short instead of reading past its end.
    for (int k = 3; k >= 0; --k)
        v = v << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(k)));
    return v;
}

// Googletest makes a new fixture object for every test, so tests share no directory; cases looped
// over inside one test do share it.
class WrkImport : public ::testing::Test {
protected:
    // Converts an ASCII text; the work file comes back in `work`.
    RunResult convert(const std::string& text)
    {
        writeFile(dir / "song.asc", text);
        ::unlink((dir / "song.wrk").c_str());
        // The previous song.wrk is unlinked by now, so the bytes read back below cannot be those
        // of an earlier case.
        RunResult r = run("wrkimport", {"song.asc", "song.wrk"}, "", dir.path());
        work = readFile(dir / "song.wrk");
        return r;
    }

    TempDir dir;
    // Replaced by each convert(), also when the conversion fails, so that tests can check what a
    // failed run left behind.
    std::string work;
};

// A record's length field must follow from what was read. The vars record is 89 bytes whether no
// key or two are given, while the others grow with their content.
TEST_F(WrkImport, RecordLengthsFollowWhatIsWritten)
{
    // The lengths add up from fixed parts. Track names add one byte per character, so "abc" and
    // "de" turn 9 into 14. A stream is 4 bytes plus 8 for each event, so two events make 20. A
    // tempo map is 2 bytes plus 18 for each entry, so two entries make 38.
    const struct {
        const char* text;
        int id;
        std::uint32_t length;
    } cases[] = {
        {"[VARS]\n", 3, 89},
        {"[VARS]\nNow=1\nEndAllTime=7\n", 3, 89},
        {"[TRACK]\n1 \"\" \"\" 1 0 0 0 0 0\n", 1, 9},
        {"[TRACK]\n1 \"abc\" \"de\" 1 0 0 0 0 0\n", 1, 14},
        {"[STREAM]\n1\n0\n", 2, 4},
        {"[STREAM]\n1\n2\n0 0 N 1 2 3\n0 0 P 1\n", 2, 20},
        {"[METERMAP]\n1\n1 4/4\n", 5, 14},
        {"[TEMPOMAP]\n2\n0 120\n1 60\n", 4, 38},
        {"[SYSX]\n0 \"ab\" 0 3\n1\n2\n3\n", 6, 10},
    };
    for (const auto& c : cases) {
        RunResult r = convert(std::string(c.text) + "[END]\n");
        EXPECT_EQ(r.status, 0) << c.text;
        // The 5 is one id byte and four length bytes, and the final 1 is the end record. This has
        // to be an ASSERT, because the lines below index into `work` and would run past a shorter
        // file.
        ASSERT_EQ(work.size(), kHeader.size() + 5 + c.length + 1) << c.text;
        // The first record's id stands at offset 11 with its length in 12 to 15, so these offsets
        // change if the header's size does.
        EXPECT_EQ(work[11], static_cast<char>(c.id)) << c.text;
        EXPECT_EQ(dwordAt(work, 12), c.length) << c.text;
        EXPECT_EQ(work.back(), '\xFF') << c.text;
    }
}

TEST_F(WrkImport, BannerSectionsAndTheSmallestFiles)
{
    // [END] writes the end record but does not stop the reading: a section after it is still
    // converted. Without [END] no end record is written, as the third case shows, and an unknown
    // section is skipped with status 0.
    const struct {
        const char* text;
        std::string work;
        std::string err;
    } cases[] = {
        {"[END]\r\n", kHeader + "\xFF", "Section '[END]'\n"},
        {"[END]\r\n[STREAM]\r\n3\r\n0\r\n", WorkBuilder().end().trackEvents(3, {}).str(),
         "Section '[END]'\nSection '[STREAM]'\n"},
        {"[VARS]\r\n[HEADER]\r\n", WorkBuilder().vars(defaultVarsBody()).str(),
         "Section '[VARS]'\nUnknown record type '[HEADER]' - skipping.\n"},
    };
    for (const auto& c : cases) {
        RunResult r = convert(c.text);
        EXPECT_EQ(r.status, 0) << c.text;
        EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner) << c.text;
        // Section names are progress messages for standard error; standard output must stay free
        // of them.
        EXPECT_EQ(r.out.find("Section"), std::string::npos) << c.text;
        EXPECT_EQ(r.err, c.err) << c.text;
        EXPECT_EQ(work, c.work) << c.text;
    }
}

TEST_F(WrkImport, AFailingWriteIsAFailure)
{
    // /dev/full can be opened for writing, but every write to it fails for lack of space, so the
    // error can only show up when buffered bytes are flushed.
    ASSERT_EQ(::symlink("/dev/full", (dir / "full.wrk").c_str()), 0);
    // 20000 events of 8 bytes make a record of about 160 kB, meant to overflow the output buffer
    // long before the file is closed.
    std::string big = "[STREAM]\n1\n20000\n";
    for (int k = 0; k < 20000; ++k)
        big += "0 0 P 1\n";
    const struct {
        const char* what;
        std::string text;
        // Tells when the failure was noticed. A tiny file fails only at close, after the [END]
        // line was reported; the big one must fail before that line is read.
        bool endSectionRead;
    } cases[] = {
        {"found at close", "[END]\n", true},
        {"found after the record that filled the buffer", big + "[END]\n", false},
    };
    for (const auto& c : cases) {
        writeFile(dir / "song.asc", c.text);
        RunResult r = run("wrkimport", {"song.asc", "full.wrk"}, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.what;
        // Cuts off the section lines, which differ between the two cases.
        EXPECT_EQ(r.err.substr(r.err.find("ERROR")), "ERROR: Cannot write .WRK file, full.wrk\n") << c.what;
        EXPECT_EQ(r.err.find("Section '[END]'") != std::string::npos, c.endSectionRead) << c.what;
    }
}

TEST_F(WrkImport, FatalErrorsKeepTheFinishedRecords)
{
    std::string fourteen, fifteen, fourteenErrors;
    for (int k = 0; k < 14; ++k) {
        fourteen += "bad\n";
        fourteenErrors += syntax(7 + k, "Wrong number of [TEMPOMAP] parameters", "bad");
    }
    fifteen = fourteen + "bad\n";
    const std::string stream = "[STREAM]\n2\n1\n0 0 P 9\n";
    // The builder puts a header before its records; cutting it off leaves the bare record, which
    // can then follow kHeader or go into raw().
    const std::string streamRecord = WorkBuilder().trackEvents(2, {{0, 0xC0, 9, 0, 0}}).str().substr(kHeader.size());
    // A tempo line that cannot be read still takes up its entry as zeros. With the good line "0 1"
    // at the end, the map has the 15 entries its count promised.
    std::vector<std::pair<std::uint32_t, unsigned>> fourteenBad(14, {0, 0});
    fourteenBad.push_back({0, 1});
    // Fourteen syntax errors are tolerated and the fifteenth aborts, while a bad [TRACK] line
    // aborts at once. Either way the finished stream record stays in the file and the record being
    // read does not. Where quotes are at fault, the message shows the line only up to its first
    // quote, hence the detail "1 ".
    const struct {
        const char* what;
        std::string text;
        int status;
        std::string errors;
        std::string work;
    } cases[] = {
        {"track line without quotes", stream + "[TRACK]\n1 2 3\n[END]\n", 1,
         syntax(6, "Wrong number of [TRACK] parameters", "1 2 3") + "ERROR: , \n" + kPartial, kHeader + streamRecord},
        {"track names lacking a quote", stream + "[TRACK]\n1 \"a\" \"b\n[END]\n", 1,
         syntax(6, "Wrong number of [TRACK] parameters", "1 ") + "ERROR: , \n" + kPartial, kHeader + streamRecord},
        {"a ; inside a name cuts the line", stream + "[TRACK]\n1 \"a;b\" \"\" 1 0 0 0 0 0\n[END]\n", 1,
         syntax(6, "Wrong number of [TRACK] parameters", "1 ") + "ERROR: , \n" + kPartial, kHeader + streamRecord},
        {"track line missing at the end", stream + "[TRACK]\n", 1,
         syntax(5, "Wrong number of [TRACK] parameters", "") + "ERROR: , \n" + kPartial, kHeader + streamRecord},
        {"fourteen syntax errors", stream + "[TEMPOMAP]\n15\n" + fourteen + "0 1\n[END]\n", 0,
         fourteenErrors + "Section '[END]'\n", WorkBuilder().raw(streamRecord).tempoMap(fourteenBad).end().str()},
        {"the fifteenth syntax error", stream + "[TEMPOMAP]\n15\n" + fifteen + "[END]\n", 1,
         fourteenErrors + syntax(21, "Wrong number of [TEMPOMAP] parameters", "bad") +
             "ERROR: Too many errors, Aborting.\n" + kPartial,
         kHeader + streamRecord},
    };
    for (const auto& c : cases) {
        RunResult r = convert(c.text);
        EXPECT_EQ(r.status, c.status) << c.what;
        // npos is the largest size_t, so min() picks whichever word was found, or the earlier of
        // the two. The section lines before it are not compared.
        std::size_t first = std::min(r.err.find("SYNTAX"), r.err.find("ERROR"));
        EXPECT_EQ(first == std::string::npos ? "" : r.err.substr(first), c.errors) << c.what;
        EXPECT_EQ(work, c.work) << c.what;
    }
}
// Where two byte strings first differ, for a readable failure.
std::string firstDifference(const std::string& got, const std::string& expected)
{
    // Stops at the end of the shorter string, so for a string and its own beginning the position
    // is the shorter size; "abc" against "abd" gives 2.
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at);
}

// A vars body whose carried fields all hold values of their own; the others stay 0.
std::string carriedVarsBody(std::uint32_t seed)
{
    workfile::st_varsA vars;
    // The struct's raw bytes become the record body, so padding and fields without a key must hold
    // a known value, or the comparison after the round trip would be random.
    std::memset(&vars, 0, sizeof vars);
    std::uint32_t value = seed;
    for (const asciifile::VarsKey& key : asciifile::varsKeys()) {
        asciifile::setVar(vars, key, value);
        // Unsigned arithmetic wraps modulo 2^32, which gives every key a repeatable value that
        // depends on the seed.
        value = value * 2654435761u + 12345u;
    }
    return std::string(reinterpret_cast<const char*>(&vars), sizeof vars);
}

// Events of every kind on every channel, and the largest time.
std::vector<Event> everyKindAndChannel()
{
    // `values` is how many value fields of an event the text form carries: three for a note, with
    // its length, and one for a program change. Fields that are not carried must be 0 here, or the
    // round trip could not give them back.
    const struct {
        unsigned base;
        int values;
    } kinds[] = {{0x90, 3}, {0xA0, 2}, {0xB0, 2}, {0xC0, 1}, {0xD0, 1}, {0xE0, 2}, {0xF0, 1}};
    std::vector<Event> events;
    std::uint32_t time = 0;
    for (const auto& kind : kinds) {
        for (unsigned chan = 0; chan < 16; ++chan) {
            // The number of events so far, 0 to 111 over the seven kinds and sixteen channels. It
            // makes the data differ from event to event: n = 7 gives 7 * 37 = 259, stored as 3,
            // and 255 - 7 = 248.
            unsigned n = static_cast<unsigned>(events.size());
            events.push_back({time, static_cast<std::uint8_t>(kind.base | chan), static_cast<std::uint8_t>(n * 37),
                              static_cast<std::uint8_t>(kind.values >= 2 ? 255 - n : 0),
                              static_cast<std::uint16_t>(kind.values == 3 ? n * 1000 : 0)});
            time += 97 * n;
        }
    }
    // 16777215 is 2^24 - 1: an event's time shares a 32-bit field with its status byte and has
    // only the lower 24 bits.
    events.push_back({16777215, 0x9F, 127, 0, 65535});
    events.push_back({16777215, 0xF0, 255, 0, 0});
    return events;
}

// 255 characters of 8-bit text with blanks and tabs inside but not at the ends.
std::string longName(unsigned seed)
{
    std::string name;
    // The loop ends on the number of characters kept, not on k, because some candidates are
    // skipped. With seed 2 the first one is 34, the double quote, and the name starts with k = 1.
    for (unsigned k = 0; name.size() < 255; ++k) {
        unsigned c = (seed + k * 7) % 224 + 32;
        // A quote would end the name in the ASCII file and a semicolon would cut the line off.
        if (c == '"' || c == ';' || c == 127)
            continue;
        name += static_cast<char>(k % 9 == 4 ? ' ' : k % 31 == 5 ? '\t' : static_cast<char>(c));
    }
    // Overwrites whatever landed at the two ends, so no blank or tab can stand there.
    name.front() = 'A';
    name.back() = 'Z';
    return name;
}

TEST_F(WrkImport, ExportThenImportGivesBackTheSameBytes)
{
    // 7 and 256 have no common factor, so k * 7 % 256 goes through all 256 byte values, NUL and
    // line ends included, before it repeats.
    std::string allBytes;
    for (int k = 0; k < 1000; ++k)
        allBytes += static_cast<char>(k * 7 % 256);
    // One track record for each flag value from 0 to 7, with numbers above 127 among its bytes to
    // expose a signed conversion. Every odd one has an empty second name.
    WorkBuilder tracks;
    for (unsigned flags = 0; flags < 8; ++flags)
        tracks.trackStats(flags * 1000, "track " + std::to_string(flags), flags % 2 ? "" : "second", flags * 36,
                          255 - flags, flags, 128 + flags, flags);
    const struct {
        const char* what;
        std::string work;
    } cases[] = {
        {"empty song", WorkBuilder().end().str()},
        {"every record type", WorkBuilder()
                                  .vars(carriedVarsBody(0x9E3779B9u))
                                  .tempoMap({{0, 120}, {480, 0}, {4294967295u, 65535}})
                                  .meterMap({{0, 4, 2}, {1, 3, 0}, {2, 1, 1}, {3, 6, 3}, {65535, 255, 4}, {7, 5, 5}})
                                  .trackStats(1, longName(1), longName(2), 255, 255, 255, 255, 7)
                                  .trackEvents(1, everyKindAndChannel())
                                  .trackEvents(65535, {})
                                  .sysex(0, 0, "", "")
                                  .sysex(255, 255, "  spaced  name ", allBytes)
                                  .sysex(9, 1, longName(3), "\x01")
                                  .vars(carriedVarsBody(0xFFFFFFFFu))
                                  .meterMap({})
                                  .tempoMap({})
                                  .end()
                                  .str()},
        {"records in another order, flags 0 to 7",
         WorkBuilder().sysex(1, 0, "GS reset", "\xF0\x41\xF7").raw(tracks.str().substr(kHeader.size())).end().str()},
    };
    writeFile(dir / "a.wrk", "");
    for (const auto& c : cases) {
        writeFile(dir / "a.wrk", c.work);
        RunResult exported = run("wrkexport", {"a.wrk", "a.asc"}, "", dir.path());
        // Without an exported text the import has nothing to read, so the test stops here and
        // shows the exporter's message.
        ASSERT_EQ(exported.status, 0) << c.what << ": " << exported.err;
        RunResult imported = run("wrkimport", {"a.asc", "b.wrk"}, "", dir.path());
        EXPECT_EQ(imported.status, 0) << c.what;
        EXPECT_EQ(imported.err.find("SYNTAX"), std::string::npos) << c.what << ": " << imported.err;
        std::string back = readFile(dir / "b.wrk");
        // Compared inside EXPECT_TRUE so that a failure prints the position of the first
        // difference rather than two binary strings.
        EXPECT_TRUE(back == c.work) << c.what << ": " << firstDifference(back, c.work);
    }
}

TEST_F(WrkImport, TheScoreCompilersOutputImportsCleanly)
{
    // Negative numbers wrap to the width of their field: a length of -1 becomes 65535, and a time
    // of -5 becomes 16777216 - 5 = 16777211 in 24 bits. The letters P, C, N and W turn into
    // statuses 0xC0, 0xB0, 0x90 and 0xE0.
    RunResult r = convert(crlf("; scorecomp v1.0 11/01/88\n"
                               "[TRACK]\n"
                               "0 \"melody\" \"\" 1 0 0 0 0 0 *\n"
                               "[STREAM]\n"
                               "0\n"
                               "4\n"
                               "0 0 P 5 \n"
                               "0 0 C 7 100 \n"
                               "0 0 N 60 100 119\n"
                               "0 120 W 0 64\n"
                               "[TRACK]\n"
                               "1 \"vco1\" \"\" 1 0 0 0 0 0 *\n"
                               "[STREAM]\n"
                               "1\n"
                               "0\n"
                               "[TRACK]\n"
                               "16 \"vco16\" \"\" 1 0 0 0 0 0 *\n"
                               "[STREAM]\n"
                               "16\n"
                               "2\n"
                               "16 0 N 62 90 -1\n"
                               "16 -5 C 1 2 \n"
                               "[END]\n"));
    EXPECT_EQ(r.status, 0);
    // The whole of standard error is compared, so a single warning would fail the test.
    EXPECT_EQ(r.err, "Section '[TRACK]'\nSection '[STREAM]'\nSection '[TRACK]'\nSection '[STREAM]'\n"
                     "Section '[TRACK]'\nSection '[STREAM]'\nSection '[END]'\n");
    std::string expected =
        WorkBuilder()
            .trackStats(0, "melody", "", 0, 0, 0, 0, 1)
            .trackEvents(0, {{0, 0xC0, 5, 0, 0}, {0, 0xB0, 7, 100, 0}, {0, 0x90, 60, 100, 119}, {120, 0xE0, 0, 64, 0}})
            .trackStats(1, "vco1", "", 0, 0, 0, 0, 1)
            .trackEvents(1, {})
            .trackStats(16, "vco16", "", 0, 0, 0, 0, 1)
            .trackEvents(16, {{0, 0x90, 62, 90, 65535}, {16777211, 0xB0, 1, 2, 0}})
            .end()
            .str();
    EXPECT_TRUE(work == expected) << firstDifference(work, expected);
}

TEST_F(WrkImport, NoInputCrashesOrHangs)
{
    // A fixed start value makes the garbage the same in every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    // Drops the low 8 bits, which repeat after short periods in a generator of this kind. `below`
    // must not be 0.
    auto random = [&state](std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    std::string binary;
    for (int k = 0; k < 200000; ++k)
        binary += static_cast<char>(random(256));
    // Section headers, separators and numbers at the edge of their ranges, put together at random,
    // get deeper into the parser than plain noise does. The NUL needs the counted constructor,
    // since a literal would end before it.
    const std::string pieces[] = {"[VARS]\n",
                                  "[TRACK]\n",
                                  "[STREAM]\n",
                                  "[METERMAP]\n",
                                  "[TEMPOMAP]\n",
                                  "[SYSX]\n",
                                  "[END]\n",
                                  "[X]\n",
                                  "\"",
                                  "0",
                                  "65535",
                                  "-1",
                                  "4294967295",
                                  " ",
                                  "=",
                                  "/",
                                  ";",
                                  "N",
                                  "P",
                                  "?",
                                  "\r\n",
                                  "\n",
                                  "Now",
                                  std::string(1, '\0')};
    std::string formatGarbage;
    for (int k = 0; k < 40000; ++k)
        formatGarbage += pieces[random(std::size(pieces))];
    formatGarbage.push_back('\0');

    const struct {
        const char* what;
        std::string text;
        // Random text may or may not reach a fatal error, so for it only a normal exit is asked
        // for; a death by signal or a hang would not give 0 or 1.
        int status;  // -1: either 0 or 1
    } cases[] = {
        {"binary garbage", binary, -1},
        {"the format's own pieces at random", formatGarbage, -1},
        {"NUL bytes", std::string(1000, '\0') + "\n[END]\n", 0},
        {"huge stream count", "[STREAM]\n1\n4294967295\n", 1},
        {"huge meter count", "[METERMAP]\n99999999999\n1 4/4\n", 1},
        {"a megabyte line",
         "[VARS]\nNow=1" + std::string(1 << 20, ' ') + "x\n[TRACK]\n1 \"" + std::string(1 << 20, 'n') +
             "\" \"\" 1 0 0 0 0 0\n[END]\n",
         0},
        {"ends inside a stream", "[STREAM]\n1\n5\n0 0 N", 0},
        {"ends inside a name", "[TRACK]\n1 \"abc", 1},
    };
    for (const auto& c : cases) {
        RunResult r = convert(c.text);
        if (c.status < 0)
            EXPECT_TRUE(r.status == 0 || r.status == 1) << c.what << ": status " << r.status;
        else
            EXPECT_EQ(r.status, c.status) << c.what;
        // A sanitizer's report also ends with status 1.
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << c.what;
        // The undefined behaviour sanitizer words its reports this way, and by default the program
        // runs on after one, so the exit status alone would not show it.
        EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << c.what;
        if (r.status == 0) {
            EXPECT_EQ(work.substr(0, kHeader.size()), kHeader) << c.what;
        }
    }
}

TEST_F(WrkImport, AHugeSysexCountKeepsTheFirst65535Bytes)
{
    RunResult r = convert("[SYSX]\n0 \"x\" 0 4294967295\n7\n[END]\n");
    EXPECT_EQ(r.status, 0);
    // Looked for anywhere in standard error, because the data that the huge count promises and the
    // text lacks may cause further messages.
    EXPECT_NE(r.err.find(syntax(2, "Count exceeds 65535", "0 \"x\" 0 4294967295")), std::string::npos) << r.err;
    // The one byte given and 65534 zeros fill the record to 65535. The expected file has no end
    // record: the unfilled count uses up the [END] line as well.
    std::string data = std::string(1, '\x07') + std::string(65534, '\0');
    EXPECT_TRUE(work == WorkBuilder().sysex(0, 0, "x", data).str()) << firstDifference(work, "");
}

// An input without a section header is no ASCII file: nothing is written,
// and a work file of the target's name stays as it was.
TEST_F(WrkImport, AnInputWithoutASectionIsRefused)
{
    const std::string kept = WorkBuilder().end().str();
    // The binary inputs contain NULs, so their lengths, 26 and 16, are passed along; a plain
    // literal would stop at the first NUL. The last text does have a bracketed line, but [X] is no
    // section that the converter knows.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"an empty file", ""},
        {"comment and stray lines", "; only a comment\r\n\r\nand a stray line\r\n"},
        {"a MIDI file", std::string("MThd\0\0\0\6\0\1\0\1\0\x78MTrk\0\0\0\4\0\xff\x2f\0", 26)},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"a text of other sections", "root:x:0:0:root:/root:/bin/bash\n[X]\n"},
    };
    for (const auto& c : cases) {
        writeFile(dir / "in.asc", c.text);
        // Written anew for each case, so damage done in one case is not reported again in the
        // next.
        writeFile(dir / "old.wrk", kept);
        RunResult r = run("wrkimport", {"in.asc", "new.wrk"}, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err.substr(r.err.find("ERROR")), "ERROR: in.asc holds no ASCII file section\n") << c.what;
        EXPECT_FALSE(fileExists(dir / "new.wrk")) << c.what;
        // The second run aims at an existing file: the refusal has to come before the target is
        // opened for writing, which would empty it.
        r = run("wrkimport", {"in.asc", "old.wrk"}, "", dir.path());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(readFile(dir / "old.wrk"), kept) << c.what;
    }
}

// A count one too high ends at the next header, which is read as such.
TEST_F(WrkImport, AHeaderEndsAStreamThatPromisedMore)
{
    RunResult r = convert("[STREAM]\n0\n3\n0 0 P 1\n0 5 P 2\n[TRACK]\n0 \"Lead\" \"\" 1 0 0 0 0 0 *\n[END]\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Section '[STREAM]'\nWARNING line 6: [STREAM] ends after 2 of its 3 events\n"
                     "Section '[TRACK]'\nSection '[END]'\n");
    std::string expected = WorkBuilder()
                               .trackEvents(0, {{0, 0xC0, 1, 0, 0}, {5, 0xC0, 2, 0, 0}})
                               .trackStats(0, "Lead", "", 0, 0, 0, 0, 1)
                               .end()
                               .str();
    EXPECT_TRUE(work == expected) << firstDifference(work, expected);
}

TEST_F(WrkImport, ANoteLongerThanTheWorkFileHoldsIsCutWithAWarning)
{
    // 65535 is the most that the 16-bit length holds. 65536 is the first length to be cut with a
    // warning, while 4294967295, which is -1 in 32 bits, becomes 65535 without one.
    const struct {
        std::uint32_t length;
        std::uint16_t written;
        std::string warning;
    } cases[] = {
        {65535, 65535, ""},
        {4294967295u, 65535, ""},  // -1
        {65536, 65535, "WARNING line 4: Note length 65536 written as 65535\n"},
        {80000, 65535, "WARNING line 4: Note length 80000 written as 65535\n"},
    };
    for (const auto& c : cases) {
        RunResult r = convert("[STREAM]\n0\n1\n0 0 N 60 100 " + std::to_string(c.length) + "\n[END]\n");
        EXPECT_EQ(r.status, 0) << c.length;
        EXPECT_EQ(r.err, "Section '[STREAM]'\n" + c.warning + "Section '[END]'\n") << c.length;
        EXPECT_TRUE(work == WorkBuilder().trackEvents(0, {{0, 0x90, 60, 100, c.written}}).end().str()) << c.length;
    }
}
}  // namespace
