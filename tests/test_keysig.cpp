#include <gtest/gtest.h>

#include "keysig/keysig.hpp"

using namespace keysig;

namespace {

struct KeyGuard {
    ~KeyGuard() { setKey(0); }
};

TEST(KeySig, NamesLookUpExactlyAndInIndexOrder)
{
    const std::pair<const char*, int> cases[] = {
        {"C", 0}, {"Db", 1}, {"F#", 6}, {"Bb", 10}, {"B", 11},
        {"Gb", -1}, {"C#", -1}, {"bb", -1}, {"DB", -1}, {"", -1},
    };
    for (auto [text, index] : cases)
        EXPECT_EQ(keyIndexOfName(text), index) << text;
    for (int k = 0; k < kKeyCount; ++k)
        EXPECT_EQ(keyIndexOfName(*keyName(k)), k);
    EXPECT_FALSE(keyName(12));
    EXPECT_FALSE(keyName(-1));
}

TEST(KeySig, SignatureOfFFlattensOnlyB)
{
    KeyGuard guard;
    setKey(5);
    for (int letter = 0; letter < 7; ++letter)
        EXPECT_EQ(keyAccidental(letter), letter == 6 ? -1 : 0) << letter;
}

TEST(KeySig, SignaturesCountTheirSharpsAndFlats)
{
    KeyGuard guard;
    const int sharpsOrFlats[kKeyCount] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
    for (int k = 0; k < kKeyCount; ++k) {
        setKey(k);
        int sum = 0;
        for (int letter = 0; letter < 7; ++letter)
            sum += keyAccidental(letter);
        EXPECT_EQ(sum, sharpsOrFlats[k]) << *keyName(k);
    }
}

TEST(KeySig, SpellingOfCSharpDependsOnTheKey)
{
    KeyGuard guard;
    const struct {
        int key;
        int letterPitch;
        int code;
    } cases[] = {{0, 0, kSharp}, {1, 2, kNoMark}, {2, 0, kNoMark}, {3, 2, kFlat}};
    for (auto c : cases) {
        setKey(c.key);
        Spelling s = spellPitchClass(1);
        EXPECT_EQ(s.letterPitch, c.letterPitch) << c.key;
        EXPECT_EQ(s.code, c.code) << c.key;
    }
}

TEST(KeySig, EverySpellingReadsBackAsItsPitchClass)
{
    KeyGuard guard;
    for (int k = 0; k < kKeyCount; ++k) {
        setKey(k);
        for (int pc = 0; pc < 12; ++pc) {
            Spelling s = spellPitchClass(pc);
            int letter = 0;
            while (kLetterPitch[letter] != s.letterPitch)
                ++letter;
            int shift = s.code == kNoMark ? keyAccidental(letter) : s.code == kSharp ? 1 : s.code == kFlat ? -1 : 0;
            EXPECT_EQ((s.letterPitch + shift + 12) % 12, pc) << "key " << k << " pc " << pc;
        }
    }
}

TEST(KeySig, InFSharpTheFifthPitchClassIsWrittenE)
{
    KeyGuard guard;
    setKey(6);
    Spelling s = spellPitchClass(5);
    EXPECT_EQ(s.letterPitch, 4);
    EXPECT_EQ(s.code, kNoMark);
}

}  // namespace
