/*
 * Checks the key functions against tables written out by hand, mostly by walking keys 0 to 11.
 * Keys count semitones up from C, so 5 is F and 6 is F#, and letters count 0 to 6 from C to B.
 * Where two functions are inverses, one is fed the other's result, so they must agree with each
 * other. Indices and signatures outside the range are checked for their fallbacks.
 */
#include <gtest/gtest.h>

#include "keysig/keysig.hpp"

using namespace keysig;

namespace {

TEST(KeySig, NamesLookUpExactlyAndInIndexOrder)
{
    const std::pair<const char*, int> cases[] = {
        {"C", 0}, {"Db", 1}, {"F#", 6}, {"Bb", 10}, {"B", 11}, {"Gb", -1}, {"C#", -1}, {"bb", -1}, {"DB", -1}, {"", -1},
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
    for (int letter = 0; letter < 7; ++letter)
        EXPECT_EQ(keyAccidental(5, letter), letter == 6 ? -1 : 0) << letter;
}

TEST(KeySig, SignaturesCountTheirSharpsAndFlats)
{
    // Sharps count up and flats down: D, key 2, sharpens F and C, so its seven letters add up to
    // 2.
    const int sharpsOrFlats[kKeyCount] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
    for (int k = 0; k < kKeyCount; ++k) {
        int sum = 0;
        for (int letter = 0; letter < 7; ++letter)
            sum += keyAccidental(k, letter);
        EXPECT_EQ(sum, sharpsOrFlats[k]) << *keyName(k);
        EXPECT_EQ(signatureOfKey(k), sharpsOrFlats[k]) << *keyName(k);
        EXPECT_EQ(keyOfSignature(sharpsOrFlats[k]), k) << *keyName(k);
    }
}

TEST(KeySig, SpellingOfCSharpDependsOnTheKey)
{
    const struct {
        int key;
        int letterPitch;
        int code;
    } cases[] = {{0, 0, kSharp}, {1, 2, kNoMark}, {2, 0, kNoMark}, {3, 2, kFlat}};
    for (auto c : cases) {
        Spelling s = spellPitchClass(c.key, 1);
        EXPECT_EQ(s.letterPitch, c.letterPitch) << c.key;
        EXPECT_EQ(s.code, c.code) << c.key;
    }
}

TEST(KeySig, EverySpellingReadsBackAsItsPitchClass)
{
    for (int k = 0; k < kKeyCount; ++k) {
        for (int pc = 0; pc < 12; ++pc) {
            Spelling s = spellPitchClass(k, pc);
            int letter = 0;
            while (kLetterPitch[letter] != s.letterPitch)
                ++letter;
            // An unmarked note takes the signature's shift, a marked one its own. Adding 12 keeps
            // the sum from going negative: C flat is 0 - 1 + 12 = 11.
            int shift = s.code == kNoMark ? keyAccidental(k, letter) : s.code == kSharp ? 1 : s.code == kFlat ? -1 : 0;
            EXPECT_EQ((s.letterPitch + shift + 12) % 12, pc) << "key " << k << " pc " << pc;
        }
    }
}

TEST(KeySig, InFSharpTheFifthPitchClassIsWrittenE)
{
    Spelling s = spellPitchClass(6, 5);
    EXPECT_EQ(s.letterPitch, 4);
    EXPECT_EQ(s.code, kNoMark);
}

TEST(KeySig, SignaturesOutsideTheTableCountAsC)
{
    // Seven sharps are C#, kept under Db's index 1, and seven flats are Cb, kept under B's 11. Six
    // either way is key 6.
    const std::pair<int, int> cases[] = {{7, 1}, {-7, 11}, {6, 6}, {-6, 6}, {8, 0}, {-8, 0}, {127, 0}};
    for (auto [sharpsOrFlats, key] : cases)
        EXPECT_EQ(keyOfSignature(sharpsOrFlats), key) << sharpsOrFlats;
    EXPECT_EQ(signatureOfKey(12), 0);
    EXPECT_EQ(signatureOfKey(-1), 0);
}

// The stream file's word is the signature's count but for F#, which it keeps as Db's -5.
TEST(KeySig, CopyistWordsFollowTheSignaturesButForFSharp)
{
    const int words[kKeyCount] = {0, -5, 2, -3, 4, -1, -5, 1, -4, 3, -2, 5};
    for (unsigned k = 0; k < kKeyCount; ++k)
        EXPECT_EQ(copyistKeyWord(k), words[k]) << k;
    EXPECT_EQ(copyistKeyWord(12), 0);
    EXPECT_EQ(copyistKeyWord(255), 0);
}

}  // namespace
