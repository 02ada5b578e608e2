#include "wrkroll/grid.hpp"

#include <string>
#include <string_view>

#include "workfile/maps.hpp"
#include "workfile/measures.hpp"
#include "wrkroll/svg.hpp"

namespace wrkroll {

using namespace workfile;

namespace {

constexpr std::uint64_t kTempoBaseline = 38 * kPixel;
constexpr std::uint64_t kNumberBaseline = 54 * kPixel;
constexpr std::uint64_t kOctaveNameGap = 4 * kPixel;  // between an octave's name and the roll
constexpr std::uint64_t kNumberOffset = 2 * kPixel;   // a measure number stands right of its barline
// Marks closer than these are thinned: barlines would touch, numbers overlap.
constexpr std::uint64_t kBarlineGap = 2 * kPixel;
constexpr std::uint64_t kDigitWidth = 6 * kPixel;
constexpr std::uint64_t kNumberGap = 4 * kPixel;
constexpr std::uint64_t kMeasuresPerNumber = 4;
constexpr std::size_t kBarlinesPerPath = 1000;
constexpr std::string_view kQuarterNote = "\xE2\x99\xA9";  // U+2669

// "C4" for key 60, "C-1" for key 0.
std::string octaveName(int key)
{
    return "C" + std::to_string(key / 12 - 1);
}

std::uint64_t digitsOf(std::uint64_t n)
{
    std::uint64_t digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

std::uint64_t xOfTick(const Roll& roll, std::uint64_t tick)
{
    return kRollLeft + roll.layout.scale.length(tick);
}

void drawOctaves(Roll& roll)
{
    const Layout& l = roll.layout;
    std::string lines = "<g class=\"octaves\" stroke=\"#000000\" stroke-opacity=\"0.15\">\n";
    std::string names = "<g class=\"octave-names\" font-size=\"9\" text-anchor=\"end\" fill=\"#444444\">\n";
    int first = l.lowRow <= 0 ? 0 : (l.lowRow + 11) / 12 * 12;
    for (int key = first; key <= l.highRow; key += 12) {
        std::uint64_t middle = l.rowTop(key) + kRowHeight / 2;
        lines += "<line";
        attribute(lines, "x1", kRollLeft);
        attribute(lines, "y1", middle);
        attribute(lines, "x2", kRollLeft + l.rollWidth);
        attribute(lines, "y2", middle);
        lines += "/>\n";
        textElement(names, kRollLeft - kOctaveNameGap, l.rowTop(key) + kRowHeight, octaveName(key));
    }
    put(roll, lines + "</g>\n" + names + "</g>\n");
}

// A barline at the start of every measure after the first up to the end of
// the roll, at its tick rounded down; one closer than kBarlineGap to the
// last one drawn is left out.
void drawBarlines(Roll& roll, const MeasureWalk& walk)
{
    const Layout& l = roll.layout;
    const std::uint64_t end32 = (static_cast<std::uint64_t>(roll.survey.endTick) + 1) * 32;
    std::string path;
    std::size_t drawn = 0;
    for (std::uint64_t m = 2;;) {
        std::uint64_t start32 = walk.start32(m);
        if (start32 >= end32)
            break;
        std::uint64_t x = l.scale.length(start32 / 32);
        // Paths of a bounded length, for readers that limit an attribute's size.
        if (drawn % kBarlinesPerPath == 0) {
            if (drawn > 0)
                path += "\"/>\n";
            path += "<path class=\"barlines\" stroke=\"#000000\" stroke-opacity=\"0.3\" fill=\"none\" d=\"";
        }
        path += 'M';
        appendLength(path, kRollLeft + x);
        path += ' ';
        appendLength(path, kRollTop);
        path += 'v';
        appendLength(path, l.rollHeight);
        ++drawn;
        putWhenLong(roll, path);
        m = walk.firstFrom(m + 1, l.scale.firstTickAt(x + kBarlineGap) * 32);
    }
    if (drawn > 0)
        path += "\"/>\n";
    put(roll, path);
}

// The numbers 1, 5, 9, ... above the measures that begin before the end of
// the roll; a number that would overlap the last one written is left out.
void drawMeasureNumbers(Roll& roll, const MeasureWalk& walk)
{
    const Layout& l = roll.layout;
    const std::uint64_t end32 = static_cast<std::uint64_t>(roll.survey.endTick) * 32;
    std::string numbers = "<g class=\"measure-numbers\" font-size=\"10\" fill=\"#444444\">\n";
    for (std::uint64_t m = 1, start32 = 0;;) {
        std::uint64_t x = l.scale.length(start32 / 32);
        textElement(numbers, kRollLeft + x + kNumberOffset, kNumberBaseline, std::to_string(m));
        putWhenLong(roll, numbers);
        std::uint64_t clear = x + digitsOf(m) * kDigitWidth + kNumberGap;
        m = walk.firstFrom(m + 1, l.scale.firstTickAt(clear) * 32);
        m += (kMeasuresPerNumber - (m - 1) % kMeasuresPerNumber) % kMeasuresPerNumber;
        start32 = walk.start32(m);
        if (start32 >= end32)
            break;
    }
    put(roll, numbers + "</g>\n");
}

// Every tempo of the map within the roll, as "♩=96" above its tick.
void drawTempi(Roll& roll)
{
    TempoMap tempo(roll.survey.tempo);
    std::string labels = "<g class=\"tempi\" font-size=\"10\" fill=\"#993300\">\n";
    for (const st_tempo20& change : tempo.changes) {
        if (change.tick > roll.survey.endTick)
            break;
        textElement(labels, xOfTick(roll, change.tick), kTempoBaseline,
                    std::string(kQuarterNote) + "=" + std::to_string(change.bpm));
        putWhenLong(roll, labels);
    }
    put(roll, labels + "</g>\n");
}

}  // namespace

void drawGrid(Roll& roll)
{
    MeasureMap measures(roll.survey.meter, roll.settings.division);
    MeasureWalk walk(measures);
    drawOctaves(roll);
    drawBarlines(roll, walk);
    drawMeasureNumbers(roll, walk);
    drawTempi(roll);
}

}  // namespace wrkroll
