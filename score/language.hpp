// Facts of the score language that its compiler reads and its translator
// writes: the duration names and their values in score time units (24 to a
// quarter note), the pitch names and the range they cover, and the limits of
// numbers and words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/textout.hpp"

namespace score {

// The keywords, in the order of their text: the compiler reads them in any
// case, the translator writes them in lower case.
enum class Keyword {
    Bend,
    Cat,
    Ccont,
    Chan,
    Cparam,
    Dxcparam,
    Dxparam,
    End,
    Final,
    Kat,
    Key,
    Metro,
    Note,
    Noted,
    Param,
    Patch,
    Poff,
    Rest,
    Sig,
    Tie,
    Vco,
};

inline constexpr std::string_view kKeywordText[] = {
    "bend",  "cat",  "ccont", "chan",  "cparam", "dxcparam", "dxparam", "end", "final", "kat", "key",
    "metro", "note", "noted", "param", "patch",  "poff",     "rest",    "sig", "tie",   "vco",
};
static_assert(std::size(kKeywordText) == static_cast<std::size_t>(Keyword::Vco) + 1);

constexpr std::string_view keywordText(Keyword k)
{
    return kKeywordText[static_cast<std::size_t>(k)];
}

// The format of a line that begins with a keyword: Head, the keyword, Tail
// ("\t", Keyword::Note, " %s %s %d\n" is "\tnote %s %s %d\n"), made while compiling.
template <common::FormatText Head, Keyword K, common::FormatText Tail>
consteval auto keywordLine()
{
    constexpr std::string_view head = Head.view(), word = keywordText(K), tail = Tail.view();
    char text[head.size() + word.size() + tail.size() + 1] = {};
    std::size_t n = 0;
    for (std::string_view part : {head, word, tail})
        for (char c : part)
            text[n++] = c;
    return common::FormatText(text);
}

inline constexpr std::int16_t kQuarterUnits = 24;

struct DurationName {
    std::string_view name;  // lower case; read in any case
    std::int16_t units;
};

inline constexpr DurationName kDurationNames[] = {
    {"e", 12},  {"h", 48}, {"q", 24}, {"s", 6},   {"t", 3},  {"w", 96}, {"de", 18}, {"dh", 72},
    {"dq", 36}, {"ds", 9}, {"te", 8}, {"tq", 16}, {"ts", 4}, {"tt", 2}, {"tx", 1},
};

// The value of a duration name, compared in lower case; nothing for another word.
std::optional<std::int16_t> durationOfName(std::string_view word);
// The name of a value that a duration name has; nothing for any other value.
std::optional<std::string_view> nameOfDuration(std::uint32_t units);

// Pitch names reach the key numbers 24 to 108; middle C (60) is written C.
inline constexpr int kLowestNamedPitch = 24;
inline constexpr int kHighestNamedPitch = 108;
inline constexpr int kMiddleC = 60;

// A pitch name read in a key (see keysig): octave prefixes H (up) and L (down),
// a letter, and an optional accidental #, b or n; false when the word is no
// pitch name or names a key number outside the range.
bool parsePitchName(std::string_view word, int key, std::int16_t& pitch);

// Letters (0-6 for C to B) that a key read earlier alters: the compiler would
// read such a plain letter with the key's accidental.
using AlteredLetters = std::array<bool, 7>;

struct PitchNameText {
    std::array<char, 8> chars{};
    std::uint8_t size = 0;
    std::string_view view() const { return {chars.data(), size}; }
};

// How a key number in the named range is written, spelled as in C: the
// black keys sharp, a plain letter that `altered` marks with 'n'. Nothing
// outside the range (those pitches are written as numbers).
std::optional<PitchNameText> pitchNameOf(int pitch, const AlteredLetters& altered);

// Numbers: a decimal constant may reach 32768 (read as -32768, with a
// warning), a hexadecimal one 0x7FFF; a time value written for the compiler
// is at most 32767. Words are cut after 79 characters.
inline constexpr std::int32_t kMaxDecimal = 32768;
inline constexpr std::int32_t kMaxHex = 0x7FFF;
inline constexpr std::uint32_t kLargestValue = 32767;
inline constexpr std::size_t kMaxWord = 79;

}  // namespace score
