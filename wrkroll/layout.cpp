#include "wrkroll/layout.hpp"

#include <algorithm>
#include <array>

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

// The whole pixels' digits are counted first, then written two at a time,
// the last first, in their place.
char* putLength(char* at, std::uint64_t hundredths)
{
    static constexpr auto kPairs = [] {
        std::array<char, 200> pairs{};
        for (std::size_t k = 0; k < 100; ++k)
            pairs[2 * k] = static_cast<char>('0' + k / 10), pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
        return pairs;
    }();
    std::uint64_t whole = hundredths / kPixel;
    std::size_t n = 1;
    for (std::uint64_t rest = whole; rest >= 10; rest /= 10)
        ++n;
    char* p = at + n;
    for (; whole >= 100; whole /= 100) {
        std::size_t pair = 2 * static_cast<std::size_t>(whole % 100);
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    }
    if (whole >= 10) {
        *--p = kPairs[2 * whole + 1];
        *--p = kPairs[2 * whole];
    } else {
        *--p = static_cast<char>('0' + whole);
    }
    at += n;
    unsigned fraction = static_cast<unsigned>(hundredths % kPixel);
    if (fraction != 0) {
        *at++ = '.';
        *at++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            *at++ = static_cast<char>('0' + fraction % 10);
    }
    return at;
}

void appendLength(std::string& out, std::uint64_t hundredths)
{
    char buffer[kLongestLength];
    out.append(buffer, putLength(buffer, hundredths));
}

}  // namespace wrkroll
