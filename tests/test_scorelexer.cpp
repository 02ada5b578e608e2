#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scorecomp/lexer.hpp"
#include "support/run.hpp"

using namespace scorecomp;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

TEST(ScoreLexer, KeywordsInAnyCase)
{
    const std::pair<const char*, int> cases[] = {
        {"END", kEnd},     {"end", kEnd},     {"eNd", kEnd},           {"vco", kVco},
        {"Tie", kTie},     {"rest", kRest},   {"key", kKey},           {"sig", kSig},
        {"final", kFinal}, {"patch", kPatch}, {"param", kParam},       {"ccont", kCcont},
        {"bend", kBend},   {"poff", kPoff},   {"metro", kMetro},       {"cparam", kCparam},
        {"dxparam", kDxparam}, {"DxCparam", kDxcparam}, {"note", kNote}, {"NOTED", kNoted},
        {"ends", 0},       {"en", 0},         {"notes", 0},            {"dxcparams", 0},
        {"bass", 0},       {"x", 0},          {"", 0},
    };
    for (auto [text, code] : cases)
        EXPECT_EQ(lookupKeyword(text), code) << text;
}

// Tokens of a source text, each as its code and, for values, names and
// strings, what the token carries.
class Tokens : public ::testing::Test {
protected:
    struct Seen {
        int code;
        std::string what;
        bool operator==(const Seen&) const = default;
    };

    std::vector<Seen> scan(const std::string& source)
    {
        writeFile(dir / "t.sc", source);
        EXPECT_TRUE(openSource(dir / "t.sc"));
        std::vector<Seen> seen;
        if (readLine() < 0)
            return seen;
        for (int k = 0; k < 100; ++k) {
            int code = scanToken();
            std::string what;
            if (code == kDecimal || code == kHex || code == kPitch || code == kDuration)
                what = std::to_string(tokenValue());
            else if (code == kName || code == kString)
                what = std::string(tokenText());
            seen.push_back({code, what});
            if (code == kEndOfInput)
                break;
            if (code == kEol)
                readLine();  // as the parser's line-end rule does
        }
        return seen;
    }

    TempDir dir;
};

TEST_F(Tokens, WordsAndNumbersAreClassified)
{
    const struct {
        const char* source;
        std::vector<Seen> tokens;
    } cases[] = {
        {"E e end End", {{kPitch, "64"}, {kDuration, "12"}, {kEnd, ""}, {kEnd, ""}, {kEol, ""}, {kEndOfInput, ""}}},
        {"64abc", {{kDecimal, "64"}, {kName, "abc"}, {kEol, ""}, {kEndOfInput, ""}}},
        {"0X1", {{kDecimal, "0"}, {kName, "X1"}, {kEol, ""}, {kEndOfInput, ""}}},
        {"0x7FFF 0x1f 0xA", {{kHex, "32767"}, {kHex, "31"}, {kHex, "10"}, {kEol, ""}, {kEndOfInput, ""}}},
        {"007 32767", {{kDecimal, "7"}, {kDecimal, "32767"}, {kEol, ""}, {kEndOfInput, ""}}},
        {"C#,q", {{kPitch, "61"}, {kComma, ""}, {kDuration, "24"}, {kEol, ""}, {kEndOfInput, ""}}},
        {"q# x_1 Bass", {{kName, "q#"}, {kName, "x_1"}, {kName, "Bass"}, {kEol, ""}, {kEndOfInput, ""}}},
        {"\"a b\" C", {{kString, "a b"}, {kPitch, "60"}, {kEol, ""}, {kEndOfInput, ""}}},
        // A '#' after a number or a blank ends the line; inside a word it is a sharp.
        {"64#x\nC# q # rest", {{kDecimal, "64"}, {kEol, ""}, {kPitch, "61"}, {kDuration, "24"}, {kEol, ""},
                               {kEndOfInput, ""}}},
        // Blank lines and comment lines give no token.
        {"\n   \n# c\n\t# c\nC\n  \t", {{kPitch, "60"}, {kEol, ""}, {kEndOfInput, ""}}},
        {"C\r\nD\r\n", {{kPitch, "60"}, {kEol, ""}, {kPitch, "62"}, {kEol, ""}, {kEndOfInput, ""}}},
        // A 0x1A byte ends the text.
        {"C\nD\x1A" "E\n", {{kPitch, "60"}, {kEol, ""}, {kPitch, "62"}, {kEol, ""}, {kEndOfInput, ""}}},
        // Invalid characters and "0x" without a digit end the input.
        {"C -D", {{kPitch, "60"}, {kEndOfInput, ""}}},
        {"C 0xg", {{kPitch, "60"}, {kEndOfInput, ""}}},
        {"C 0x", {{kPitch, "60"}, {kEndOfInput, ""}}},
        {"_a", {{kEndOfInput, ""}}},
        {"C\x80", {{kPitch, "60"}, {kEndOfInput, ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan(c.source), c.tokens) << c.source;
}

TEST_F(Tokens, NulByteIsAnInvalidCharacter)
{
    EXPECT_EQ(scan(std::string("C\0D\n", 4)), (std::vector<Seen>{{kPitch, "60"}, {kEndOfInput, ""}}));
    EXPECT_EQ(invalidStopLine(), 1u);
}

TEST_F(Tokens, LongWordsAreCutAfter79Characters)
{
    std::string letters;
    for (int k = 0; k < 85; ++k)
        letters += static_cast<char>('a' + k % 26);
    std::vector<Seen> seen = scan(letters);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (Seen{kName, letters.substr(0, 79)}));
    EXPECT_EQ(seen[1], (Seen{kName, letters.substr(80)}));

    // A word of a megabyte is read in pieces of 80, each a name.
    std::vector<Seen> huge = scan("V" + std::string(1 << 20, 'x'));
    EXPECT_EQ(huge.size(), 100u);
    EXPECT_EQ(huge[0].what.size(), 79u);
}

TEST_F(Tokens, LineCountsAndInvalidStop)
{
    scan("\n\n# c\nC\nD -\nE\n");
    EXPECT_EQ(currentLine(), 5u);
    EXPECT_EQ(invalidStopLine(), 5u);
    scan("C\nD\n");
    EXPECT_EQ(invalidStopLine(), 0u);
}

TEST_F(Tokens, NameQueueKeepsTheTwoNewest)
{
    scan("one two three");
    EXPECT_EQ(popName(), "two");
    EXPECT_EQ(popName(), "three");
    EXPECT_EQ(popName(), "");
}

TEST(ScoreLexer, StatusOfLine)
{
    const std::pair<std::uint32_t, int> cases[] = {{1, 1}, {7, 7}, {255, 255}, {256, 255}, {70000, 255}, {0, 1}};
    for (auto [line, status] : cases)
        EXPECT_EQ(statusOfLine(line), status) << line;
}

}  // namespace
