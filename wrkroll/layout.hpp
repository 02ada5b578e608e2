// Where everything stands in the picture. Lengths are whole hundredths of a
// pixel, written as decimals ("12.25"); time runs left to right at the scale
// of the command line (pixels per quarter over ticks per quarter), keys bottom
// to top, one row a semitone. A roll wider than kWidestRoll is drawn at the
// scale that makes it that wide, so that no input makes an endless picture.
#pragma once

#include <cstdint>
#include <string>

#include "workfile/survey.hpp"
#include "wrkroll/options.hpp"

namespace wrkroll {

using workfile::Survey;
using workfile::TrackRow;

inline constexpr std::uint64_t kPixel = 100;  // hundredths
inline constexpr std::uint64_t kWidestRoll = 1'000'000 * kPixel;

inline constexpr std::uint64_t kRowHeight = 6 * kPixel;  // one semitone
inline constexpr int kRowsAround = 2;                    // free rows below the lowest key and above the highest
inline constexpr std::uint64_t kRollLeft = 40 * kPixel;  // room for the octave names
inline constexpr std::uint64_t kRollTop = 60 * kPixel;   // room for the title, the tempi and the measure numbers
inline constexpr std::uint64_t kRightMargin = 24 * kPixel;
inline constexpr std::uint64_t kLegendGap = 20 * kPixel;  // between the roll and the legend
inline constexpr std::uint64_t kLegendRow = 16 * kPixel;
inline constexpr std::uint64_t kBottomMargin = 8 * kPixel;
inline constexpr std::uint64_t kTextLeft = 8 * kPixel;         // the title, the legend's colours
inline constexpr std::uint64_t kLegendTextLeft = 26 * kPixel;  // the legend's words

// Pixels per tick as a fraction.
struct Scale {
    std::uint64_t num;
    std::uint64_t den;

    // The length of `ticks`, rounded to the nearest hundredth.
    std::uint64_t length(std::uint64_t ticks) const { return (ticks * num * kPixel + den / 2) / den; }
    // The first tick whose length is at least `hundredths`.
    std::uint64_t firstTickAt(std::uint64_t hundredths) const;
};

struct Layout {
    Scale scale;
    Scale asked;  // the command line's scale, where the roll was reduced
    bool reduced = false;
    bool hasRoll = false;  // a song without notes has no roll
    int lowRow = 0;        // the key of the lowest row drawn (may be below 0)
    int highRow = 0;       // the key of the highest row drawn (may be above 255)
    std::uint64_t rollWidth = 0;
    std::uint64_t rollHeight = 0;
    std::uint64_t legendTop = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;

    // The top of a key's row.
    std::uint64_t rowTop(int key) const { return kRollTop + static_cast<std::uint64_t>(highRow - key) * kRowHeight; }
    std::uint64_t rollBottom() const { return kRollTop + rollHeight; }
};

// The picture of a surveyed song whose title and longest legend line have
// that many characters.
Layout planPicture(const Survey& survey, std::size_t titleLength, std::size_t longestLegend, const Settings& settings);

// A length in hundredths as the picture writes it: "12", "12.5", "12.25".
void appendLength(std::string& out, std::uint64_t hundredths);
// The same into a buffer of at least kLongestLength bytes; gives the end.
inline constexpr std::size_t kLongestLength = 24;
char* putLength(char* at, std::uint64_t hundredths);

}  // namespace wrkroll
