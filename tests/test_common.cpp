/*
 * Checks the path helpers, the buffered text writer and the binary reader and writer that the
 * programs share. Most output tests go through `formatted`, which lets callables write to a
 * TextOut on a temporary file, closes it and returns the bytes that reached the disk, so that
 * buffering and flushing are tested along with the formatting. The static_asserts do their work
 * while the file compiles: a format that wrongly accepts or rejects its arguments breaks the
 * build, not a test run. Many sizes below are chosen around a buffer of 65536 bytes and lose their
 * point if that size changes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

#include "common/binfile.hpp"
#include "common/paths.hpp"
#include "common/textout.hpp"
#include "support/run.hpp"

using namespace common;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Each path is split and then joined again with its own extension, which must give back the same
// text, so no character may be lost or added. Only the last dot of the last component starts an
// extension, and a dot that leads the name does not: "dir/.hidden.asc" has the base ".hidden",
// while ".profile" and ".." have no extension.
TEST(Paths, SplitIntoDirectoryBaseAndExtension)
{
    const struct {
        const char* path;
        const char* dir;
        const char* base;
        const char* ext;
    } cases[] = {
        {"song.wrk", "", "song", ".wrk"},
        {"song", "", "song", ""},
        {"a/b/song.WRK", "a/b/", "song", ".WRK"},
        {"/abs/song.tar.gz", "/abs/", "song.tar", ".gz"},
        {"dir.d/song", "dir.d/", "song", ""},
        {".profile", "", ".profile", ""},
        {"dir/.hidden.asc", "dir/", ".hidden", ".asc"},
        {"..", "", "..", ""},
        {"dir/", "dir/", "", ""},
        {"", "", "", ""},
    };
    for (auto c : cases) {
        PathParts parts = splitPath(c.path);
        EXPECT_EQ(parts.drive, "") << c.path;
        EXPECT_EQ(parts.dir, c.dir) << c.path;
        EXPECT_EQ(parts.base, c.base) << c.path;
        EXPECT_EQ(parts.ext, c.ext) << c.path;
        EXPECT_EQ(joinPath(parts, parts.ext), c.path);
    }
}

// The default is added by the same rule of what an extension is: the dot in "my.dir/song" belongs
// to the folder and the one in ".song" leads the name, so both still get ".ASC". An extension
// already there stays, whatever its case. The name of 600 characters must come through uncut.
TEST(Paths, DefaultExtensionOnlyWhenThereIsNone)
{
    EXPECT_EQ(withDefaultExt("song", ".WRK"), "song.WRK");
    EXPECT_EQ(withDefaultExt("song.wrk", ".WRK"), "song.wrk");
    EXPECT_EQ(withDefaultExt("my.dir/song", ".ASC"), "my.dir/song.ASC");
    EXPECT_EQ(withDefaultExt(".song", ".ASC"), ".song.ASC");
    std::string longName(600, 'x');
    EXPECT_EQ(withDefaultExt(longName, ".STR"), longName + ".STR");
}

// Runs the callables in order on one TextOut and returns what arrived in the file. The inner block
// closes the writer before the file is read, since text may still sit in its buffer until then,
// and the file is read while `dir` still exists.
std::string formatted(TextOut::LineEnd lineEnd, auto... write)
{
    TempDir dir;
    {
        TextOut out(-1, lineEnd);
        EXPECT_TRUE(out.open(dir / "out", lineEnd));
        (write(out), ...);
        EXPECT_TRUE(out.close());
    }
    return readFile(dir / "out");
}

TEST(TextOut, FormatsLikePrintf)
{
    auto lf = TextOut::LineEnd::Lf;
    EXPECT_EQ(formatted(lf, [](TextOut& o) { o.print("%d %lu %c|", -5, 4294967295u, 'N'); }), "-5 4294967295 N|");
    // An 8-bit integer must come out as a number, not as the character with that code.
    EXPECT_EQ(formatted(lf, [](TextOut& o) { o.print("%u %d", std::uint8_t{200}, std::int16_t{-32768}); }),
              "200 -32768");
    EXPECT_EQ(formatted(lf, [](TextOut& o) { o.print("0x%02x 0x%02x %x", 7, 255, 4096); }), "0x07 0xff 1000");
    EXPECT_EQ(formatted(lf, [](TextOut& o) { o.print("\"%s\" %s%%", std::string("a b"), "c"); }), "\"a b\" c%");
    EXPECT_EQ(formatted(lf, [](TextOut& o) { o.print("%ld", INT64_MIN); }), "-9223372036854775808");
    // A run-time format is not checked against its arguments: the second %d finds none and writes
    // 0, hence "10" from the single argument 1.
    EXPECT_EQ(formatted(lf, [](TextOut& o) { o.print(RunTimeFormat{"%d%d"}, 1); }), "10");
}

// Whether print compiles with this format and arguments of these types.
template <typename Format, typename... Args>
concept Printable = requires(TextOut& out, const Format& format, const Args&... args)
{
    out.print(format, args...);
};

// A fixed format takes arguments that fit its conversions in number and kind,
// or the call does not compile: as common::format<"..."> and as a literal.
static_assert(Printable<decltype(format<"[%s] [%d]">), std::string, int>);
static_assert(!Printable<decltype(format<"[%s] [%d]">), int, std::string>);
static_assert(!Printable<decltype(format<"%d %d">), int>);
static_assert(!Printable<decltype(format<"%d">), int, int>);
// %c takes an int as well as a char, and %u, %x and %d take integers of any of these widths and
// signs.
static_assert(Printable<decltype(format<"%u %x %d %c %c">), int, std::uint8_t, std::uint64_t, int, char>);
// A char is refused for %d in a fixed format, although a run-time format accepts it and writes its
// code, as 'A' gives 65 in a test below.
static_assert(!Printable<decltype(format<"%d">), char>);
static_assert(Printable<decltype(format<"%s %s %s">), const char*, std::string_view, char[3]>);
// %% uses no argument, but an unknown conversion such as %q counts as one, so a single string is
// the right number here.
static_assert(Printable<decltype(format<"100%% %q">), std::string>);
static_assert(Printable<decltype(format<"%s">), ShortText>);
static_assert(!Printable<decltype(format<"%d">), ShortText>);
static_assert(formatFits<std::string, int>("[%s] [%d]"));
static_assert(!formatFits<int, std::string>("[%s] [%d]"));
static_assert(!formatFits<>("%d"));

TEST(TextOut, PadsSignsAndConvertsEveryKindOfArgument)
{
    auto lf = TextOut::LineEnd::Lf;
    // Each `got` is produced while the table is being built. A width is a minimum that counts the
    // sign and never cuts: %05d turns -42 into -0042, and %3d leaves 12345 whole. Negative values
    // are widened to 64 bits before %x or %u, so an int8_t of -1 prints as 18446744073709551615.
    // Conversions that are not known, and a % left open at the end, are written as they stand; an
    // argument of the wrong kind gives 0 for %d and nothing for %s.
    const struct {
        std::string got;
        const char* want;
    } cases[] = {
        {formatted(lf, [](TextOut& o) { o.print("[%5d][%-3d]", -42, 7); }), "[  -42][%-3d]"},
        {formatted(lf, [](TextOut& o) { o.print("[%05d][%05u][%3d]", -42, 42u, 12345); }), "[-0042][00042][12345]"},
        {formatted(lf, [](TextOut& o) { o.print("%x %u", -1, std::int8_t{-1}); }),
         "ffffffffffffffff 18446744073709551615"},
        {formatted(lf, [](TextOut& o) { o.print(RunTimeFormat{"%d %c%c"}, 'A', 66, 'C'); }), "65 BC"},
        {formatted(lf, [](TextOut& o) { o.print(RunTimeFormat{"%d %s|%s"}, "text", 5, std::string_view("v")); }),
         "0 |v"},
        {formatted(lf, [](TextOut& o) { o.print(RunTimeFormat{"%q %5"}); }), "%q %5"},
        {formatted(lf, [](TextOut& o) { o.print("50%"); }), "50%"},
        {formatted(lf, [](TextOut& o) { o.print(RunTimeFormat{"%0"}); }), "%0"},
        {formatted(lf, [](TextOut& o) { o.putSigned(INT64_MIN), o.put(' '), o.putUnsigned(UINT64_MAX); }),
         "-9223372036854775808 18446744073709551615"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

// Numbers of every length, around each power of ten, written digit pair by digit pair.
TEST(TextOut, NumbersOfEveryLength)
{
    std::vector<std::uint64_t> values = {0, UINT64_MAX};
    // For p = 100 this adds 99, 100, 101 and 999, the values where the number of digits changes.
    // The last step takes p to 10^19, which still fits in 64 bits, so the loop ends without
    // wrapping round.
    for (std::uint64_t p = 1; p <= 1000000000000000000u; p *= 10)
        values.insert(values.end(), {p - 1, p, p + 1, 9 * p + (p - 1)});
    std::string want;
    std::string got = formatted(TextOut::LineEnd::Lf, [&](TextOut& o) {
        for (std::uint64_t v : values) {
            o.putUnsigned(v);
            // Halving first keeps the value within int64_t, even for UINT64_MAX, so that the cast
            // and the negation cannot overflow.
            o.print(" %u %d|", v, -static_cast<std::int64_t>(v / 2));
            want += std::to_string(v) + " " + std::to_string(v) + " " +
                    std::to_string(-static_cast<std::int64_t>(v / 2)) + "|";
        }
    });
    EXPECT_EQ(got, want);
}

// Every byte crosses the edge of the 64 KiB buffer somewhere: text, numbers,
// and the CR LF pairs that one line feed turns into.
TEST(TextOut, OutputThatCrossesTheBufferEdgeArrivesWhole)
{
    std::string want;
    std::string text = formatted(TextOut::LineEnd::CrLf, [&](TextOut& o) {
        std::string longText(70000, 'x');
        longText[40000] = '\n';
        o.print("<%s>\n", longText);
        want += "<" + longText.substr(0, 40000) + "\r\n" + longText.substr(40001) + ">\r\n";
        for (int k = 0; k < 30000; ++k) {
            // The line feed passed through %c is written bare, while the one in the format gets
            // its CR, which is why `want` has " \n\r\n" here. With a five-digit k one round writes
            // 27 bytes, which does not divide 65536, so the buffer's edge falls at different
            // places within the round.
            o.print("%d %c\n", k, '\n');
            o.put("ab\n");
            o.print(common::format<"%s|%d">, "cd", -k);
            o.putUnsigned(static_cast<unsigned>(k));
            want += std::to_string(k) + " \n\r\nab\r\ncd|" + std::to_string(-k) + std::to_string(k);
        }
    });
    EXPECT_EQ(text, want);
}

// A format given as common::format<"..."> is read while compiling; it must
// write what the same format read at run time writes.
TEST(TextOut, FormatsReadWhileCompilingWriteWhatTheyWriteAtRunTime)
{
    for (auto lineEnd : {TextOut::LineEnd::Lf, TextOut::LineEnd::CrLf}) {
        // `compiled` and `text` must spell the same format, as nothing ties them together; the
        // arguments are copied so that both writers get equal values.
        auto both = [&](auto compiled, std::string_view text, auto... args) {
            std::string atRunTime = formatted(lineEnd, [&](TextOut& o) { o.print(RunTimeFormat{text}, args...); });
            std::string whileCompiling = formatted(lineEnd, [&](TextOut& o) { o.print(compiled, args...); });
            EXPECT_EQ(whileCompiling, atRunTime) << text;
        };
        both(common::format<"%d %lu %c ">, "%d %lu %c ", 15, 16777215u, 'N');
        both(common::format<"%d %d %u\n">, "%d %d %u\n", std::uint8_t{0}, std::int16_t{-32768}, UINT64_MAX);
        both(common::format<"[%5d][%05d][%02x][%x]">, "[%5d][%05d][%02x][%x]", -42, -42, 7, -1);
        both(common::format<"%d \"%s\" \"%s\" %c\n">, "%d \"%s\" \"%s\" %c\n", 3, "a\nb", std::string("c"), '*');
        both(common::format<"100%% %q|%-3d\n\n">, "100%% %q|%-3d\n\n", 1, 2);
        both(common::format<"\tnote %s %s,%s %d\n">, "\tnote %s %s,%s %d\n", "Fn", "q", "12", 64);
        both(common::format<"ends in %">, "ends in %");
        both(common::format<"">, "");
    }
}

// A compiled format writes its numbers by their types, and a run of its fixed
// steps after one check of room: every integer type at its limits and around
// each power of ten, as %d and %u, in lines that cross the buffer's edge at
// many offsets, must give what the format read at run time gives.
template <typename T>
void numbersOfType(std::string& compiled, std::string& atRunTime)
{
    std::vector<T> values = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T{0}};
    // Stopping at a tenth of the maximum keeps p * 10 + 1 within T: for int8_t the limit is 12, so
    // p is 1 and 10 and the values reach 101. The negated copies are negative numbers for signed
    // types and wrap to the top of the range for unsigned ones, 9 becoming 247 in a uint8_t.
    for (std::uint64_t p = 1; p <= static_cast<std::uint64_t>(std::numeric_limits<T>::max() / 10); p *= 10)
        for (std::uint64_t v : {p * 10 - 1, p * 10, p * 10 + 1})
            values.push_back(static_cast<T>(v)), values.push_back(static_cast<T>(0 - static_cast<T>(v)));
    for (auto lineEnd : {TextOut::LineEnd::Lf, TextOut::LineEnd::CrLf})
        for (std::size_t k = 0; k < values.size(); ++k) {
            T v = values[k];
            // The pad shifts the start of the lines by 0 to 40 bytes, so the edge meets them at
            // other offsets. The line for 10000 has 14 bytes with a plain line feed, and 6000 of
            // them make 84000, past the 65536 of the buffer.
            std::string pad(k % 41, '-');
            compiled += formatted(lineEnd, [&](TextOut& o) {
                o.put(pad);
                for (int n = 0; n < 6000; ++n)
                    o.print(common::format<"%d %u %c\n">, v, v, 'x');
            });
            atRunTime += formatted(lineEnd, [&](TextOut& o) {
                o.put(pad);
                for (int n = 0; n < 6000; ++n)
                    o.print(RunTimeFormat{"%d %u %c\n"}, v, v, 'x');
            });
        }
}

TEST(TextOut, CompiledFormatsWriteNumbersOfEveryTypeAtTheBufferEdge)
{
    std::string compiled, atRunTime;
    numbersOfType<std::int8_t>(compiled, atRunTime);
    numbersOfType<std::uint8_t>(compiled, atRunTime);
    numbersOfType<std::int16_t>(compiled, atRunTime);
    numbersOfType<std::uint16_t>(compiled, atRunTime);
    numbersOfType<std::int32_t>(compiled, atRunTime);
    numbersOfType<std::uint32_t>(compiled, atRunTime);
    numbersOfType<std::int64_t>(compiled, atRunTime);
    numbersOfType<std::uint64_t>(compiled, atRunTime);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, and
    // they are many megabytes long.
    EXPECT_TRUE(compiled == atRunTime);
    EXPECT_EQ(compiled.size(), atRunTime.size());
}

// A short text holds its number's digits or its text, cut to its capacity,
// and knows whether a line feed is among them.
TEST(ShortText, HoldsNumbersOfEveryLengthAndTexts)
{
    for (std::uint64_t p = 1; p <= 1000000000000000000u; p *= 10)
        for (std::uint64_t v : {p - 1, p, p + 1, 9 * p + (p - 1)}) {
            EXPECT_EQ(ShortText::decimal(v).view(), std::to_string(v));
            auto s = static_cast<std::int64_t>(v / 2);
            EXPECT_EQ(ShortText::decimal(-s).view(), std::to_string(-s));
        }
    // The longest numbers, this one with 20 digits and INT64_MIN with a sign and 19 digits, must
    // fit uncut, so kCapacity cannot go below 20. The text of 30 characters below must be cut or
    // just fit, so it cannot go above 30 either.
    EXPECT_EQ(ShortText::decimal(UINT64_MAX).view(), "18446744073709551615");
    EXPECT_EQ(ShortText::decimal(INT64_MIN).view(), "-9223372036854775808");
    EXPECT_EQ(ShortText::decimal(std::int16_t{-32768}).view(), "-32768");
    EXPECT_EQ(ShortText::decimal(std::uint8_t{255}).view(), "255");
    EXPECT_EQ(ShortText("LLC#").view(), "LLC#");
    EXPECT_EQ(ShortText(std::string(30, 'x')).view(), std::string(ShortText::kCapacity, 'x'));
    EXPECT_FALSE(ShortText("LLC#").holdsLineFeed());
    EXPECT_TRUE(ShortText("a\nb").holdsLineFeed());
    EXPECT_FALSE(ShortText::decimal(10).holdsLineFeed());
}

// %s writes a short text as it writes the same text as a view, through a
// compiled and a run-time format, in both line-end modes, with the text's
// fixed-size copy and the room of a compiled format's run reaching the
// buffer's edge at every offset.
TEST(TextOut, ShortTextsPrintAsTheirText)
{
    const ShortText texts[] = {ShortText(""),
                               ShortText("LLC#"),
                               ShortText("a\nb\n"),
                               ShortText(std::string(30, 'y')),
                               ShortText::decimal(UINT64_MAX),
                               ShortText::decimal(INT64_MIN)};
    // Must equal the size of TextOut's own buffer. With another value the sweep below would miss
    // the edge and still pass.
    constexpr std::size_t kBuffer = 1 << 16;
    for (auto lineEnd : {TextOut::LineEnd::Lf, TextOut::LineEnd::CrLf})
        for (const ShortText& t : texts)
            for (std::size_t before = kBuffer - 2 * ShortText::kCapacity; before <= kBuffer + 1; ++before) {
                std::string pad(before, '-');
                std::string viewed = formatted(lineEnd, [&](TextOut& o) {
                    o.put(pad);
                    o.print(common::format<"%s|%s,%s %d\n">, t.view(), t.view(), t.view(), 7);
                });
                // The same line is written in three calls, so that the short text passes through a
                // compiled format, a run-time format and a compiled format with more after it,
                // each at a slightly different distance from the edge.
                std::string shortTexts = formatted(lineEnd, [&](TextOut& o) {
                    o.put(pad);
                    o.print(common::format<"%s|">, t);
                    o.print(RunTimeFormat{"%s,"}, t);
                    o.print(common::format<"%s %d\n">, t, 7);
                });
                // ASSERT stops at the first offset that differs, instead of reporting a failure
                // for each one after it.
                ASSERT_EQ(shortTexts, viewed) << t.view() << " after " << before;
            }
}

// The conversion applies to put of text, put of a single character, the format's own line feeds
// and those inside a %s argument. Only raw passes its byte on unchanged, so the expected text ends
// in "\r\n" from the print and then a lone "\n".
TEST(TextOut, CrLfModeTurnsEveryLineFeedIntoCrLf)
{
    auto crlf = TextOut::LineEnd::CrLf;
    std::string text = formatted(crlf, [](TextOut& o) {
        o.put("a\n");
        o.put('\n');
        o.print("%s\n", "x\ny");
        o.raw('\n');
    });
    EXPECT_EQ(text, "a\r\n\r\nx\r\ny\r\n\n");
}

TEST(TextOut, LargeOutputArrivesWhole)
{
    std::string text = formatted(TextOut::LineEnd::Lf, [](TextOut& o) {
        for (int k = 0; k < 100000; ++k)
            o.print("%d\n", k);
    });
    // Numbers of one to five digits, each with its line feed: 10 * 2 + 90 * 3 + 900 * 4 + 9000 * 5
    // + 90000 * 6 = 588890.
    EXPECT_EQ(text.size(), 588890u);
    EXPECT_EQ(text.substr(text.size() - 6), "99999\n");
}

TEST(TextOut, AWriteToAFullDeviceFails)
{
    TextOut out(-1, TextOut::LineEnd::Lf);
    // On Linux, /dev/full opens normally but refuses each write for want of space. The four bytes
    // fit in the buffer, so the error can show only when close sends them on, and failed() must
    // still report it afterwards.
    ASSERT_TRUE(out.open("/dev/full", TextOut::LineEnd::Lf));
    out.put("text");
    EXPECT_FALSE(out.close());
    EXPECT_TRUE(out.failed());
}

TEST(BinFile, SkipPastTheEndReportsTheEnd)
{
    TempDir dir;
    writeFile(dir / "f", "abcdef");
    InFile in;
    ASSERT_TRUE(in.open(dir / "f"));
    EXPECT_EQ(in.get(), 'a');
    // Passes over b, c and d, so that e is next. The later skip asks for far more than the single
    // byte left; it must neither wrap round nor land somewhere in the file, but leave the reader
    // at its end.
    in.skip(3);
    EXPECT_EQ(in.get(), 'e');
    EXPECT_FALSE(in.eof());
    in.skip(0xFFFFFFFFu);
    EXPECT_EQ(in.get(), -1);
    EXPECT_TRUE(in.eof());
}

TEST(BinFile, SkipThroughAPipeReadsOver)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Ten bytes fit in the pipe's own buffer, so this write returns although nobody is reading
    // yet.
    ASSERT_EQ(::write(fds[1], "0123456789", 10), 10);
    ::close(fds[1]);
    InFile in;
    // Opening by the /dev/fd path gives the reader a descriptor of its own, so the original can be
    // closed at once. A pipe cannot seek, so skip has to read the seven bytes and drop them.
    ASSERT_TRUE(in.open("/dev/fd/" + std::to_string(fds[0])));
    ::close(fds[0]);
    in.skip(7);
    EXPECT_EQ(in.get(), '7');
}

// A reader of two passes reads a file, and a pipe, twice alike.
TEST(BinFile, AFileAndAPipeAreReadAgainFromTheStart)
{
    // 200000 bytes are more than three buffers of 65536, so reading again needs more than going
    // back within the last one. The pattern includes the byte 0xFF, at k = 73 for one (73 * 7 =
    // 511), which get must return as 255 and not as the -1 that ends readAll.
    std::string bytes(200000, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>(k * 7);
    auto readAll = [](InFile& in) {
        std::string got;
        for (int c = in.get(); c >= 0; c = in.get())
            got += static_cast<char>(c);
        return got;
    };
    TempDir dir;
    writeFile(dir / "f", bytes);
    InFile file;
    ASSERT_TRUE(file.open(dir / "f"));
    ASSERT_TRUE(file.makeRewindable());
    EXPECT_EQ(readAll(file), bytes);
    ASSERT_TRUE(file.rewind());
    EXPECT_EQ(readAll(file), bytes);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The data is larger than a Linux pipe holds by default, so a single process that wrote it all
    // before reading would block for ever. The child writes while the parent reads. The parent
    // closes its copy of the write end, since the reader sees no end of data while one is open.
    pid_t writer = ::fork();
    if (writer == 0) {
        ::close(fds[0]);
        std::size_t done = 0;
        // A write to a pipe may take only part of what it is given, so the loop goes on from
        // `done`.
        while (done < bytes.size())
            done += static_cast<std::size_t>(::write(fds[1], bytes.data() + done, bytes.size() - done));
        ::_exit(0);
    }
    ::close(fds[1]);
    InFile pipe;
    ASSERT_TRUE(pipe.open("/dev/fd/" + std::to_string(fds[0])));
    ::close(fds[0]);
    // A pipe cannot be rewound by itself; only after makeRewindable, called before anything is
    // read, does the second pass work.
    EXPECT_FALSE(pipe.rewind());
    ASSERT_TRUE(pipe.makeRewindable());
    EXPECT_EQ(readAll(pipe), bytes);
    ASSERT_TRUE(pipe.rewind());
    EXPECT_EQ(readAll(pipe), bytes);
    ::waitpid(writer, nullptr, 0);
}

// Writes of every size land whole, whether the buffer holds them, they
// cross its edge, or they are larger than it.
TEST(BinFile, WritesOfAnySizeArriveInOrder)
{
    TempDir dir;
    std::string expected;
    {
        OutFile out;
        ASSERT_TRUE(out.open(dir / "f"));
        for (std::size_t size : {1u, 10u, 65535u, 3u, 70000u, 200000u, 10u, 65536u, 0u, 7u}) {
            // The letter depends on the bytes written so far: the first three chunks are made of
            // 'a', 'b' and 'l' (0, 1 and 11 bytes before them). Chunks that arrive in the wrong
            // order therefore show up in the comparison.
            std::string chunk(size, static_cast<char>('a' + expected.size() % 26));
            out.write(chunk.data(), chunk.size());
            expected += chunk;
            // tell counts bytes still in the buffer as well as those already sent to the file.
            EXPECT_EQ(out.tell(), expected.size());
        }
        EXPECT_TRUE(out.close());
    }
    EXPECT_EQ(readFile(dir / "f"), expected);
}

// buffered() shows what was read ahead, reads more only when nothing is
// left, and is empty at the end; skip() takes what a reader used.
TEST(BinFile, BufferedBytesAreTakenWithSkip)
{
    TempDir dir;
    std::string text(70000, 'a');
    // The first byte of the second load: get reads 65536 bytes ahead and takes one, which leaves
    // 65535 to show, and the next call to buffered must then start at this 'b' with the remaining
    // 4464.
    text[65536] = 'b';
    writeFile(dir / "f", text);
    InFile in;
    ASSERT_TRUE(in.open(dir / "f"));
    EXPECT_EQ(in.get(), 'a');
    std::string_view first = in.buffered();
    EXPECT_EQ(first.size(), 65535u);
    in.skip(first.size());
    std::string_view second = in.buffered();
    ASSERT_EQ(second.size(), 70000u - 65536u);
    EXPECT_EQ(second[0], 'b');
    in.skip(second.size());
    // Using up the last byte does not yet set eof; it is set once buffered tries to read more and
    // finds nothing.
    EXPECT_FALSE(in.eof());
    EXPECT_TRUE(in.buffered().empty());
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.error());
}

// An empty view or vector may have no storage at all; reading or writing
// nothing through it is still fine (the sanitizer build checks the copies).
TEST(BinFile, NothingReadOrWrittenNeedsNoStorage)
{
    TempDir dir;
    {
        OutFile out;
        ASSERT_TRUE(out.open(dir / "f"));
        out.write(nullptr, 0);
        out.put('x');
        out.write(nullptr, 0);
        EXPECT_TRUE(out.close());
    }
    InFile in;
    ASSERT_TRUE(in.open(dir / "f"));
    // Reading zero bytes must not count as reaching the end, neither here nor after the only byte
    // has been taken.
    EXPECT_EQ(in.read(nullptr, 0), 0u);
    EXPECT_EQ(in.get(), 'x');
    EXPECT_EQ(in.read(nullptr, 0), 0u);
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(formatted(TextOut::LineEnd::CrLf,
                        [](TextOut& o) {
                            o.put(std::string_view());
                            o.print("%s|", std::string_view());
                            o.print(common::format<"%s|">, std::string_view());
                        }),
              "||");
}

TEST(BinFile, PatchReachesBytesBothFlushedAndBuffered)
{
    TempDir dir;
    std::string expected(200000, 'x');
    {
        OutFile out;
        ASSERT_TRUE(out.open(dir / "f"));
        for (std::size_t k = 0; k < expected.size(); ++k)
            out.put('x');
        out.patch(10, "AB", 2);
        out.patch(199990, "CD", 2);
        // Single puts send the buffer on at multiples of 65536, the third time at 196608. Byte
        // 196607 is thus the last one in the file and 196608 the first in the buffer, so this
        // patch has to be split. Patching must leave the write position alone, as tell checks
        // next.
        out.patch(196607, "EF", 2);  // half sent to the file, half still buffered
        EXPECT_EQ(out.tell(), expected.size());
        EXPECT_TRUE(out.close());
    }
    expected.replace(10, 2, "AB");
    expected.replace(199990, 2, "CD");
    expected.replace(196607, 2, "EF");
    EXPECT_EQ(readFile(dir / "f"), expected);
}

}  // namespace
