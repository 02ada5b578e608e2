/*
 * Puts the song's tempo and meter marks into the form the map sections need. Both kinds are sorted
 * by tick first, since the voices deliver them interleaved. The meter marks then go through one
 * forward walk that turns ticks into measure numbers, carrying the last barline reached and the
 * measure length in force. The list is compacted in place, so it may come back shorter.
 */
#include "scorecomp/maps.hpp"

#include <algorithm>

#include "asciifile/tables.hpp"
#include "score/language.hpp"
#include "scorecomp/lexer.hpp"

namespace scorecomp {

namespace {

// A measure of n beats of note value d lasts n x 96 / d units: whole for every d.
constexpr std::uint32_t kWholeNoteUnits = 4 * score::kQuarterUnits;

// The sort must be stable: marks at one tick keep their score order, which decides the mark that
// wins in numberMeasures.
template <typename Mark>
void putInTimeOrder(std::vector<Mark>& marks)
{
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.tick < b.tick; });
}

std::uint64_t measureTicks(std::uint32_t beats, std::uint32_t noteValue, std::int16_t scale)
{
    // With 3/4 and scale 5 this is 3 x 24 x 5 = 360 ticks. The 64-bit product cannot overflow.
    return std::uint64_t{beats} * (kWholeNoteUnits / noteValue) * static_cast<std::uint64_t>(scale);
}

}  // namespace

bool isNoteValue(std::int32_t noteValue)
{
    // The code is turned back into a note value and compared, so a number that is no power of two,
    // such as 3, never matches.
    return std::int32_t{1} << asciifile::denCode(noteValue) == noteValue;
}

void orderTempos(std::vector<TempoMark>& tempos)
{
    putInTimeOrder(tempos);
}

void numberMeasures(std::vector<MeterMark>& meters, std::int16_t scale)
{
    putInTimeOrder(meters);
    std::uint64_t barline = 0;  // where measure `measure` begins
    std::uint64_t measure = 1;
    std::uint64_t length = measureTicks(4, 4, scale);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < meters.size(); ++k) {
        MeterMark mark = meters[k];
        if (mark.tick > barline) {
            // Rounds up to whole measures. In 4/4 at scale 5 (480 ticks), a mark at tick 500 gives
            // 2 bars: barline 960, measure 3. A next mark at 700 is not past 960, so it lands on
            // measure 3 too.
            std::uint64_t bars = (mark.tick - barline + length - 1) / length;
            barline += bars * length;
            measure += bars;
        }
        // The length stays as it was; later marks have no smaller tick, so they are left out as
        // well, each with its own warning.
        if (measure > kLastMeasure) {
            reportWarningAt(mark.line, "sig beyond measure 65535 is left out of the meter map");
            continue;
        }
        // Steps back so that the later mark overwrites the earlier one on the same measure. The
        // write index never passes k, so no unread mark is lost.
        if (kept > 0 && meters[kept - 1].meas == measure)
            --kept;
        mark.meas = static_cast<std::uint32_t>(measure);
        meters[kept++] = mark;
        length = measureTicks(mark.beats, mark.noteValue, scale);
    }
    meters.resize(kept);
}

}  // namespace scorecomp
