/*
 * Checks the conversions between score text and numbers both ways: pitch names and duration names
 * are parsed, and numbers are written back as names. Parsing takes a key index, because a plain
 * letter follows the signature; writing takes a table of the letters which that key alters. The
 * round-trip test derives this table from the key and parses the written names under the same key,
 * so both sides must agree.
 */
#include <gtest/gtest.h>

#include "keysig/keysig.hpp"
#include "score/language.hpp"

using namespace score;

namespace {

TEST(ScoreLanguage, PitchNamesInTheKeyOfC)
{
    // With prefixes of one kind, each H adds 12 and each L takes off 12: LLA is 69 - 24 = 45. An
    // expected -1 means the name is rejected.
    const std::pair<const char*, int> cases[] = {
        {"C", 60},
        {"C#", 61},
        {"Db", 61},
        {"DB", 61},
        {"LB", 59},
        {"HC", 72},
        {"Hc", 72},
        {"LLA", 45},
        {"Bb", 70},
        {"Bn", 71},
        {"B#", 72},
        {"LLLC", 24},
        {"HHHHC", 108},
        {"Lb", 59},
        {"hC", 72},
        {"lLc", 36},
        {"Cb", 59},
        // Mixed prefixes: the plain letter counts both, an accidental the lower octave.
        {"HLC", 60},
        {"HLC#", 49},
        {"LHCn", 48},
        // Not pitch names: out of range, no letter, extra letters, prefix after the letter.
        {"LLLLC", -1},
        {"HHHHHC", -1},
        {"H", -1},
        {"L", -1},
        {"Cbb", -1},
        {"Cbn", -1},
        {"CH", -1},
        {"Cx", -1},
        {"Cq", -1},
        {"CC", -1},
        {"C#b", -1},
        {"X", -1},
        {"Bass", -1},
        {"Cn1", -1},
    };
    for (auto [text, key] : cases) {
        std::int16_t got = 0;
        bool ok = parsePitchName(text, 0, got);
        EXPECT_EQ(ok ? got : -1, key) << text;
    }
}

TEST(ScoreLanguage, PitchNamesFollowTheKeySignature)
{
    // An accidental replaces the signature's instead of adding to it: in G, F is 65 + 1 = 66, F#
    // is 66 too, and Fb is 64. Octave prefixes still apply, so LLA in B is 69 + 1 - 24 = 46.
    const struct {
        const char* key;
        const char* text;
        int pitch;
    } cases[] = {
        {"G", "F", 66},  {"G", "F#", 66}, {"G", "Fn", 65}, {"G", "Fb", 64}, {"F", "B", 70},   {"F", "Bn", 71},
        {"F", "B#", 72}, {"F", "HB", 82}, {"Db", "D", 61}, {"Db", "C", 60}, {"B", "LLA", 46}, {"F#", "E", 65},
    };
    for (auto c : cases) {
        std::int16_t got = 0;
        ASSERT_TRUE(parsePitchName(c.text, keysig::keyIndexOfName(c.key), got)) << c.key << " " << c.text;
        EXPECT_EQ(got, c.pitch) << c.key << " " << c.text;
    }
}

TEST(ScoreLanguage, DurationNames)
{
    // A quarter is 24 units; a leading d gives 3/2 of the value and a leading t gives 2/3, so dq
    // is 36 and tq is 16. A lone x is rejected, though tx is 1.
    const std::pair<const char*, int> cases[] = {
        {"w", 96},  {"h", 48}, {"q", 24},  {"e", 12},  {"s", 6},   {"t", 3},    {"dh", 72},  {"dq", 36},
        {"de", 18}, {"ds", 9}, {"tq", 16}, {"te", 8},  {"ts", 4},  {"tt", 2},   {"tx", 1},   {"dQ", 36},
        {"tX", 1},  {"x", -1}, {"dw", -1}, {"th", -1}, {"qq", -1}, {"www", -1}, {"ted", -1}, {"d", -1},
    };
    for (auto [text, units] : cases) {
        std::optional<std::int16_t> got = durationOfName(text);
        EXPECT_EQ(got.value_or(-1), units) << text;
    }
}

// What the translator writes for a pitch, the compiler reads back as that
// pitch: in C, and after a key whose altered letters get their naturals.
TEST(ScoreLanguage, WrittenPitchNamesReadBackInEveryKey)
{
    for (int key = 0; key < keysig::kKeyCount; ++key) {
        AlteredLetters altered{};
        for (int letter = 0; letter < keysig::kLetterCount; ++letter)
            altered[static_cast<std::size_t>(letter)] = keysig::keyAccidental(key, letter) != 0;
        for (int pitch = kLowestNamedPitch; pitch <= kHighestNamedPitch; ++pitch) {
            std::optional<PitchNameText> name = pitchNameOf(pitch, altered);
            ASSERT_TRUE(name) << pitch;
            std::int16_t got = 0;
            ASSERT_TRUE(parsePitchName(name->view(), key, got)) << name->view();
            EXPECT_EQ(got, pitch) << "key " << key << " name " << name->view();
        }
    }
}

TEST(ScoreLanguage, PitchNamesAsWritten)
{
    const std::pair<int, const char*> cases[] = {
        {60, "C"}, {61, "C#"}, {59, "LB"}, {72, "HC"}, {24, "LLLC"}, {108, "HHHHC"}, {70, "A#"},
    };
    for (auto [pitch, text] : cases)
        EXPECT_EQ(pitchNameOf(pitch, {})->view(), text) << pitch;
    AlteredLetters inG{};
    // Index 3 is the letter F. A plain F would read back as 66 in G, so 65 needs the explicit
    // natural.
    inG[3] = true;
    EXPECT_EQ(pitchNameOf(65, inG)->view(), "Fn");
    EXPECT_EQ(pitchNameOf(66, inG)->view(), "F#");
    EXPECT_FALSE(pitchNameOf(23, {}));
    EXPECT_FALSE(pitchNameOf(109, {}));
}

TEST(ScoreLanguage, EveryDurationNameHasOneValue)
{
    // Looking up both ways also fails if two names share one value.
    for (const DurationName& d : kDurationNames) {
        EXPECT_EQ(durationOfName(d.name), d.units) << d.name;
        EXPECT_EQ(nameOfDuration(static_cast<std::uint32_t>(d.units)), d.name) << d.units;
    }
    EXPECT_FALSE(nameOfDuration(5));
    EXPECT_FALSE(nameOfDuration(0));
    // Cut to 16 bits this would be 24, a quarter, so the range must be checked before any
    // narrowing.
    EXPECT_FALSE(nameOfDuration(65536 + 24));
}

}  // namespace
