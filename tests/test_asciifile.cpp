/*
 * Checks the lookup tables behind the ASCII form of a work file: the [VARS] keys with their place
 * in the packed vars record, the event letters with their status bytes, and the codes of meter
 * note values. The vars tests go through setVar and getVar and then look at the raw bytes, so a
 * wrong offset or width in the table shows up.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "asciifile/tables.hpp"
#include "fixtures/work.hpp"

using namespace asciifile;

namespace {

TEST(VarsKeys, DefaultsMatchAFreshVarsSection)
{
    workfile::st_varsA vars = defaultVars();
    std::string body = fixtures::defaultVarsBody();
    // The expected bytes are set by offset in the fixture and do not come from the table under
    // test, so the two check each other.
    EXPECT_EQ(std::memcmp(&vars, body.data(), sizeof vars), 0);
}

TEST(VarsKeys, EveryKeyOwnsItsBytesAlone)
{
    // Setting each key to all ones touches exactly its own field and no other.
    unsigned covered = 0;
    for (const VarsKey& key : varsKeys()) {
        workfile::st_varsA vars;
        std::memset(&vars, 0, sizeof vars);
        // All ones over a zeroed record make each byte written visible, and a value wider than the
        // field shows whether the write spills over.
        setVar(vars, key, 0xFFFFFFFFu);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&vars);
        for (std::size_t k = 0; k < sizeof vars; ++k) {
            bool inside = k >= key.offset && k < key.offset + key.width;
            EXPECT_EQ(bytes[k], inside ? 0xFF : 0) << key.key << " byte " << k;
        }
        covered += key.width;
    }
    // 89 bytes less the 35 of the fields that the ASCII file does not carry.
    EXPECT_EQ(covered, 89u - 35u);
    // The widths have to add up to 54 bytes over 29 keys, so a dropped key is noticed even though
    // the loop passes for those that remain.
    EXPECT_EQ(varsKeys().size(), 29u);
}

TEST(VarsKeys, ValuesKeepTheLowBitsOfTheirWidth)
{
    // One record serves all the rows, so later rows overwrite earlier ones: PlayDelay ends at
    // 65543 - 65536 = 7, and -96 in one byte stays 256 - 96 = 160.
    workfile::st_varsA vars = defaultVars();
    const struct {
        const char* key;
        std::uint32_t given;
        std::uint32_t kept;
    } cases[] = {
        {"TempoOfs1", static_cast<std::uint32_t>(-96), 160},
        {"PlayDelay", 65535, 65535},
        {"PlayDelay", 65536 + 7, 7},
        {"Now", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"KeySig", 257, 1},
    };
    for (auto c : cases) {
        const VarsKey* key = findVarsKey(c.key);
        ASSERT_NE(key, nullptr) << c.key;
        setVar(vars, *key, c.given);
        EXPECT_EQ(getVar(vars, *key), c.kept) << c.key;
    }
    EXPECT_EQ(+vars.PlayDelay, 7);  // a copy: a packed field cannot bind to a reference
    EXPECT_EQ(vars.tempoOfs[0], 160);
}

TEST(VarsKeys, LookupIsExactWithCase)
{
    EXPECT_NE(findVarsKey("CountIn"), nullptr);
    EXPECT_EQ(findVarsKey("countin"), nullptr);
    EXPECT_EQ(findVarsKey("AcceptChan"), nullptr);
    EXPECT_EQ(findVarsKey(""), nullptr);
}

TEST(EventKinds, LettersAndStatusesMeet)
{
    const struct {
        std::uint8_t stat;
        char letter;
        // N counts three because its duration follows the two data bytes on the line.
        int dataCount;
    } cases[] = {
        {0x90, 'N', 3}, {0x9F, 'N', 3}, {0xA3, 'K', 2}, {0xB0, 'C', 2},
        {0xC1, 'P', 1}, {0xD2, 'M', 1}, {0xEF, 'W', 2}, {0xF0, 'X', 1},
    };
    for (auto c : cases) {
        const EventKind* kind = kindOfStatus(c.stat);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->letter, c.letter);
        EXPECT_EQ(kind->dataCount, c.dataCount);
        EXPECT_EQ(kind->statusBase, c.stat & 0xF0);
        // Both lookups must give the same table entry, not merely an equal one.
        EXPECT_EQ(kindOfLetter(c.letter), kind);
    }
    // Steps of 7 sample the range from 0 to 140; statuses below 0x90 have no kind.
    for (unsigned stat = 0; stat < 0x90; stat += 7)
        EXPECT_EQ(kindOfStatus(static_cast<std::uint8_t>(stat)), nullptr);
    EXPECT_EQ(kindOfLetter('n'), nullptr);
    EXPECT_EQ(kindOfLetter('?'), nullptr);
}

TEST(MeterNoteValues, PowersOfTwoUpTo32AndElseFour)
{
    // The code is the exponent of two, so 8 gives 3. Any other value falls back to 2, the code of
    // a quarter note, including 64, zero and negatives.
    const std::pair<int, int> cases[] = {{1, 0},  {2, 1}, {4, 2}, {8, 3},  {16, 4},
                                         {32, 5}, {3, 2}, {0, 2}, {64, 2}, {-4, 2}};
    for (auto [value, code] : cases)
        EXPECT_EQ(denCode(value), code) << value;
}

}  // namespace
