#include "wrkroll/layout.hpp"

#include <algorithm>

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

char* putLength(char* at, std::uint64_t hundredths)
{
    char digits[kLongestLength];
    char* p = digits + sizeof digits;
    std::uint64_t whole = hundredths / kPixel;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    std::size_t n = static_cast<std::size_t>(digits + sizeof digits - p);
    for (std::size_t k = 0; k < n; ++k)
        *at++ = p[k];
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
