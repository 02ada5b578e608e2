#include "wrkroll/layout.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "common/textout.hpp"

namespace wrkroll {

namespace {

// Widths of text, estimated from its number of characters.
constexpr std::uint64_t kTitleCharacter = 9 * kPixel;
constexpr std::uint64_t kLegendCharacter = 7 * kPixel;
constexpr std::uint64_t kTextRight = 8 * kPixel;
constexpr std::uint64_t kNoNotesHeight = 20 * kPixel;

void placeRoll(Layout& layout, const Survey& survey)
{
    layout.hasRoll = true;
    std::uint64_t natural = layout.asked.length(survey.endTick);
    if (natural > kWidestRoll) {
        layout.scale = {kWidestRoll / kPixel, survey.endTick};
        layout.reduced = true;
    }
    // A note is at least a pixel wide, so the roll reaches at least a pixel past the last start.
    layout.rollWidth = std::max(layout.scale.length(survey.endTick), layout.scale.length(survey.lastStart) + kPixel);
    layout.lowRow = survey.lowKey - kRowsAround;
    layout.highRow = survey.highKey + kRowsAround;
    layout.rollHeight = static_cast<std::uint64_t>(layout.highRow - layout.lowRow + 1) * kRowHeight;
    layout.legendTop = layout.rollBottom() + kLegendGap;
}

}  // namespace

std::uint64_t Scale::firstTickAt(std::uint64_t hundredths) const
{
    std::uint64_t reach = hundredths * den;
    if (reach <= den / 2)
        return 0;
    std::uint64_t step = num * kPixel;
    return (reach - den / 2 + step - 1) / step;
}

Layout planPicture(const Survey& survey, std::size_t titleLength, std::size_t longestLegend, const Settings& settings)
{
    Layout layout;
    layout.asked = {settings.pixelsPerQuarter, settings.division};
    layout.scale = layout.asked;
    if (survey.notes > 0)
        placeRoll(layout, survey);
    else
        layout.legendTop = kRollTop + kNoNotesHeight;
    layout.height = layout.legendTop + survey.tracks.size() * kLegendRow + kBottomMargin;
    std::uint64_t roll = layout.hasRoll ? kRollLeft + layout.rollWidth + kRightMargin : 0;
    std::uint64_t title = kTextLeft + titleLength * kTitleCharacter + kTextRight;
    std::uint64_t legend = kLegendTextLeft + longestLegend * kLegendCharacter + kTextRight;
    layout.width = std::max({roll, title, legend});
    return layout;
}

namespace {

using common::decimal_digits::kPairs;

constexpr auto kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    powers[0] = 1;
    for (std::size_t k = 1; k < powers.size(); ++k)
        powers[k] = powers[k - 1] * 10;
    return powers;
}();

// The hundredths after the whole pixels as written: "", ".5", ".25"; each
// is copied whole, its four bytes, and counted by its length.
struct Fraction {
    char text[4] = {};
    std::size_t length = 0;
};
constexpr auto kFractions = [] {
    std::array<Fraction, kPixel> fractions{};
    for (std::size_t f = 1; f < kPixel; ++f) {
        Fraction& t = fractions[f];
        t.text[t.length++] = '.';
        t.text[t.length++] = static_cast<char>('0' + f / 10);
        if (f % 10 != 0)
            t.text[t.length++] = static_cast<char>('0' + f % 10);
    }
    return fractions;
}();

// Decimal digits of v, from its bits: log10(2) is about 1233 / 4096.
std::size_t digitsOf(std::uint64_t v)
{
    v |= 1;
    std::size_t guess = static_cast<std::size_t>(std::bit_width(v)) * 1233 >> 12;
    return guess + (v >= kPowersOfTen[guess] ? 1 : 0);
}

// Writes the digits of v two at a time, the last first, ending at `end`.
template <typename Unsigned>
void putDigitsBefore(char* end, Unsigned v)
{
    for (; v >= 100; v /= 100) {
        end -= 2;
        std::memcpy(end, &kPairs[2 * static_cast<std::size_t>(v % 100)], 2);
    }
    if (v >= 10)
        std::memcpy(end - 2, &kPairs[2 * static_cast<std::size_t>(v)], 2);
    else
        end[-1] = static_cast<char>('0' + v);
}

// The whole pixels' digits are counted first, then written in their place.
template <typename Unsigned>
char* putLengthIn(char* at, Unsigned hundredths)
{
    constexpr Unsigned kHundredths = kPixel;  // a pixel's, in the width of the arithmetic
    Unsigned whole = hundredths / kHundredths;
    const Fraction& fraction = kFractions[hundredths - whole * kHundredths];
    char* end = at + digitsOf(whole);
    putDigitsBefore(end, whole);
    std::memcpy(end, fraction.text, sizeof fraction.text);
    return end + fraction.length;
}

}  // namespace

// Done in 32 bits when the length fits, as lengths do but in the widest
// pictures: dividing by 100 is then cheaper.
char* putLength(char* at, std::uint64_t hundredths)
{
    if (hundredths <= UINT32_MAX)
        return putLengthIn(at, static_cast<std::uint32_t>(hundredths));
    return putLengthIn(at, hundredths);
}

void appendLength(std::string& out, std::uint64_t hundredths)
{
    char buffer[kLongestLength];
    out.append(buffer, putLength(buffer, hundredths));
}

}  // namespace wrkroll
