// The choice of binary written values, made into tables once for the score.
// At each point the piece is the longest value that begins on a multiple of
// itself, or its dotted form where that begins on a multiple of the value
// twice as long. The level of a point is that of the longest value it is a
// multiple of (-1 for a multiple of two whole notes): the values of the
// levels before it cannot begin there, the dotted value of its own level
// neither.
#include <array>
#include <bit>

#include "wrkxml/cut.hpp"

namespace wrkxml {

namespace {

constexpr std::uint8_t kWholeType = 7;

std::uint8_t valueOf(std::size_t k, bool dot)
{
    auto type = static_cast<std::uint8_t>(k >= kWholeType ? 0 : kWholeType - k);
    return static_cast<std::uint8_t>(2 * type + (dot ? 1 : 0));
}

// The values' lengths, the whole note first, and the index of the odd one.
struct Lengths {
    std::array<std::uint64_t, 64> of{};
    std::size_t last = 0;
};

// The first piece of `left` divisions at a point of the level (on the odd value's multiples).
BinaryValues::Choice firstPiece(const Lengths& lengths, int level, std::uint64_t left)
{
    const auto last = static_cast<int>(lengths.last);
    for (int k = std::max(level, 0);; ++k) {
        const auto at = static_cast<std::size_t>(k);
        std::uint64_t v = lengths.of[at];
        if (k > level && k < last && v / 2 * 3 <= left)
            return {v / 2 * 3, valueOf(at, true)};
        if (v <= left)
            return {v, valueOf(at, false)};
        // Less than the odd value is left only before a point off the score's grid: the rest as one piece.
        if (k == last)
            return {left, valueOf(at, false)};
    }
}

}  // namespace

BinaryValues::BinaryValues(std::uint64_t divisions)
{
    Lengths lengths;
    std::size_t& last = lengths.last;
    lengths.of[0] = 4 * divisions;
    while (lengths.of[last] % 2 == 0)
        lengths.of[last + 1] = lengths.of[last] / 2, ++last;
    oddValue = valueOf(last, false);
    span = 2 * lengths.of[0];
    const std::uint64_t odd = lengths.of[last];
    const auto lastLevel = static_cast<int>(last);
    // Off the odd value's multiples (not on the score's grid) only the rest as one piece keeps the file whole.
    levelAt.assign(span, kOffGrid);
    for (std::uint64_t at = 0; at < span; at += odd) {
        std::uint64_t multiple = at / odd;
        int twos = multiple == 0 ? lastLevel + 1 : std::countr_zero(multiple);
        levelAt[at] = static_cast<std::uint8_t>(std::max(lastLevel - twos, -1) + 1);
    }
    choices.resize((last + 2) * (span + 1));
    for (int level = -1; level <= lastLevel; ++level)
        for (std::uint64_t left = 1; left <= span; ++left)
            choices[static_cast<std::size_t>(level + 1) * (span + 1) + left] = firstPiece(lengths, level, left);
}

}  // namespace wrkxml
