/*
 * Checks the score lexer from keyword lookup up to whole token streams. Stream tests pass source
 * text to a fixture helper, which writes it to a temporary file, opens it in a fresh lexer state
 * and alternates line reading with token scanning until the input ends. The state outlives the
 * scan, so a test can then ask it for line counts, the invalid stop line or queued names. Keyword
 * lookup and the mapping from line number to status are called directly, without a file.
 */
#include <gtest/gtest.h>

#include <optional>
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
    // A code of 0 means the word is no keyword. The last rows show that the whole word must match:
    // neither the prefix "en" nor the longer "ends" counts as "end".
    const std::pair<const char*, int> cases[] = {
        {"END", TOK_END},
        {"end", TOK_END},
        {"eNd", TOK_END},
        {"vco", TOK_VCO},
        {"Tie", TOK_TIE},
        {"rest", TOK_REST},
        {"key", TOK_KEY},
        {"sig", TOK_SIG},
        {"final", TOK_FINAL},
        {"patch", TOK_PATCH},
        {"param", TOK_PARAM},
        {"ccont", TOK_CCONT},
        {"bend", TOK_BEND},
        {"poff", TOK_POFF},
        {"metro", TOK_METRO},
        {"cparam", TOK_CPARAM},
        {"dxparam", TOK_DXPARAM},
        {"DxCparam", TOK_DXCPARAM},
        {"note", TOK_NOTE},
        {"NOTED", TOK_NOTED},
        {"kat", TOK_KAT},
        {"CAT", TOK_CAT},
        {"Chan", TOK_CHAN},
        {"cats", 0},
        {"ends", 0},
        {"en", 0},
        {"notes", 0},
        {"dxcparams", 0},
        {"bass", 0},
        {"x", 0},
        {"", 0},
    };
    for (auto [text, code] : cases)
        EXPECT_EQ(lookupKeyword(text), code) << text;
}

// Tokens of a source text, each as its code and, for values, names and
// strings, what the token carries.
class Tokens : public ::testing::Test {
protected:
    // The defaulted comparison lets whole token vectors be checked with one EXPECT_EQ.
    struct Seen {
        int code;
        std::string what;
        bool operator==(const Seen&) const = default;
    };

    // Returns the tokens up to and including kEndOfInput, or an empty vector if the first readLine
    // gives a negative result.
    std::vector<Seen> scan(const std::string& source)
    {
        writeFile(dir / "t.sc", source);
        // Replaces the state of any earlier scan, so its counts and queued names do not carry
        // over. The reference points into the member, which is what tests inspect afterwards.
        LexState& ls = lex.emplace();
        EXPECT_TRUE(openSource(ls, dir / "t.sc"));
        std::vector<Seen> seen;
        if (readLine(ls) < 0)
            return seen;
        // The cap bounds the result at 100 tokens, so a long source can come back without a
        // closing kEndOfInput.
        for (int k = 0; k < 100; ++k) {
            int code = scanToken(ls);
            std::string what;
            if (code == TOK_DECIMAL || code == TOK_HEX || code == TOK_PITCH || code == TOK_DURATION)
                what = std::to_string(tokenValue(ls));
            else if (code == TOK_NAME || code == TOK_STRING)
                what = std::string(tokenText(ls));
            seen.push_back({code, what});
            if (code == kEndOfInput)
                break;
            // The result can be ignored here because the end of the text shows up as kEndOfInput
            // from the next scanToken.
            if (code == TOK_EOL)
                readLine(ls);  // as the parser's line-end rule does
        }
        return seen;
    }

    TempDir dir;
    // Empty until scan has run, so a test must scan before it dereferences this.
    std::optional<LexState> lex;  // of the last scan
};

TEST_F(Tokens, WordsAndNumbersAreClassified)
{
    // Case matters for single letters but not for keywords: "E" is pitch 64 and "e" is duration
    // 12, while "end" and "End" are both TOK_END. The literal holding \x1A is split because the
    // following E would otherwise be read as another hex digit of the escape.
    const struct {
        const char* source;
        std::vector<Seen> tokens;
    } cases[] = {
        {"E e end End",
         {{TOK_PITCH, "64"}, {TOK_DURATION, "12"}, {TOK_END, ""}, {TOK_END, ""}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        {"64abc", {{TOK_DECIMAL, "64"}, {TOK_NAME, "abc"}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        {"0X1", {{TOK_DECIMAL, "0"}, {TOK_NAME, "X1"}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        {"0x7FFF 0x1f 0xA", {{TOK_HEX, "32767"}, {TOK_HEX, "31"}, {TOK_HEX, "10"}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        {"007 32767", {{TOK_DECIMAL, "7"}, {TOK_DECIMAL, "32767"}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        {"C#,q", {{TOK_PITCH, "61"}, {TOK_COMMA, ""}, {TOK_DURATION, "24"}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        {"q# x_1 Bass", {{TOK_NAME, "q#"}, {TOK_NAME, "x_1"}, {TOK_NAME, "Bass"}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        {"\"a b\" C", {{TOK_STRING, "a b"}, {TOK_PITCH, "60"}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        // A '#' after a number or a blank ends the line; inside a word it is a sharp.
        {"64#x\nC# q # rest",
         {{TOK_DECIMAL, "64"},
          {TOK_EOL, ""},
          {TOK_PITCH, "61"},
          {TOK_DURATION, "24"},
          {TOK_EOL, ""},
          {kEndOfInput, ""}}},
        // Blank lines and comment lines give no token.
        {"\n   \n# c\n\t# c\nC\n  \t", {{TOK_PITCH, "60"}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        {"C\r\nD\r\n", {{TOK_PITCH, "60"}, {TOK_EOL, ""}, {TOK_PITCH, "62"}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        // A 0x1A byte ends the text.
        {"C\nD\x1A"
         "E\n",
         {{TOK_PITCH, "60"}, {TOK_EOL, ""}, {TOK_PITCH, "62"}, {TOK_EOL, ""}, {kEndOfInput, ""}}},
        // Invalid characters and "0x" without a digit end the input.
        {"C -D", {{TOK_PITCH, "60"}, {kEndOfInput, ""}}},
        {"C 0xg", {{TOK_PITCH, "60"}, {kEndOfInput, ""}}},
        {"C 0x", {{TOK_PITCH, "60"}, {kEndOfInput, ""}}},
        {"_a", {{kEndOfInput, ""}}},
        {"C\x80", {{TOK_PITCH, "60"}, {kEndOfInput, ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan(c.source), c.tokens) << c.source;
}

TEST_F(Tokens, NulByteIsAnInvalidCharacter)
{
    // The explicit length keeps all four bytes; built from the pointer alone, the string would
    // stop at the NUL and hold just "C".
    EXPECT_EQ(scan(std::string("C\0D\n", 4)), (std::vector<Seen>{{TOK_PITCH, "60"}, {kEndOfInput, ""}}));
    EXPECT_EQ(invalidStopLine(*lex), 1u);
}

TEST_F(Tokens, LongWordsAreCutAfter79Characters)
{
    // Of the 85 letters, indexes 0 to 78 form the first name, index 79 is dropped, and 80 to 84
    // form the second. With the line end and the end of input that makes four tokens.
    std::string letters;
    for (int k = 0; k < 85; ++k)
        letters += static_cast<char>('a' + k % 26);
    std::vector<Seen> seen = scan(letters);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (Seen{TOK_NAME, letters.substr(0, 79)}));
    EXPECT_EQ(seen[1], (Seen{TOK_NAME, letters.substr(80)}));

    // A word of a megabyte is read in pieces of 80, each a name.
    std::vector<Seen> huge = scan("V" + std::string(1 << 20, 'x'));
    // The word has 1048577 characters, far more than 100 pieces of 80, so scan stops at its cap.
    EXPECT_EQ(huge.size(), 100u);
    EXPECT_EQ(huge[0].what.size(), 79u);
}

TEST_F(Tokens, LineCountsAndInvalidStop)
{
    scan("\n\n# c\nC\nD -\nE\n");
    EXPECT_EQ(currentLine(*lex), 5u);
    EXPECT_EQ(invalidStopLine(*lex), 5u);
    scan("C\nD\n");
    EXPECT_EQ(invalidStopLine(*lex), 0u);
}

TEST_F(Tokens, NameQueueKeepsTheTwoNewest)
{
    // The third name pushes out "one"; the remaining two come back oldest first, and an empty
    // queue gives an empty string.
    scan("one two three");
    EXPECT_EQ(popName(*lex), "two");
    EXPECT_EQ(popName(*lex), "three");
    EXPECT_EQ(popName(*lex), "");
}

TEST(ScoreLexer, StatusOfLine)
{
    // Results stay within 1 to 255, so no line maps to 0. Keeping just the low eight bits would
    // turn 256 into 0 and 70000 into 112.
    const std::pair<std::uint32_t, int> cases[] = {{1, 1}, {7, 7}, {255, 255}, {256, 255}, {70000, 255}, {0, 1}};
    for (auto [line, status] : cases)
        EXPECT_EQ(statusOfLine(line), status) << line;
}

}  // namespace
