/*
 * Turns raw meter and tempo entries into ordered lists of changes, counting the entries dropped.
 * The MeasureMap constructor filters and sorts the meters, then adds up where each one begins;
 * measureStart32 later finds the change in effect by binary search and counts whole measures from
 * it.
 */
#include "workfile/maps.hpp"

#include <algorithm>

namespace workfile {

namespace {

constexpr std::uint8_t kLargestDenCode = 5;
constexpr std::uint64_t kThirtySeconds = 32;

std::uint32_t measureOf(const st_meter20& entry)
{
    return entry.meas == 0 ? 1u : entry.meas;
}

}  // namespace

bool isMeter(const st_meter20& entry)
{
    return entry.bpm != 0 && entry.den <= kLargestDenCode;
}

MeasureMap::MeasureMap(std::span<const st_meter20> entries, std::uint16_t division) : division_(division)
{
    std::vector<st_meter20> kept;
    for (const st_meter20& entry : entries) {
        if (isMeter(entry))
            kept.push_back(entry);
        else
            ++leftOut_;
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const st_meter20& a, const st_meter20& b) { return measureOf(a) < measureOf(b); });
    Meter meter;
    std::uint32_t measure = 1;
    std::uint64_t start32 = 0;
    for (const st_meter20& entry : kept) {
        // The measures since the last change still have the previous meter's length. At division
        // 120, 4/4 until an entry at measure 3 gives 2 * 15360 = 30720, which is tick 960. The
        // sort keeps this unsigned difference from wrapping; a second entry for one measure adds
        // 0.
        start32 += (measureOf(entry) - measure) * measureLength32(meter);
        measure = measureOf(entry);
        meter = {entry.bpm, entry.den};
        changes_.push_back({measure, meter, start32});
    }
}

// The shift takes the whole product: 3/8 at division 120 gives 46080 >> 3 = 5760, or 180 ticks.
std::uint64_t MeasureMap::measureLength32(const Meter& meter) const
{
    // numerator x 4 x division / 2^den ticks, times 32.
    return std::uint64_t{meter.numerator} * 4 * division_ * kThirtySeconds >> meter.denCode;
}

std::uint64_t MeasureMap::measureStart32(std::uint32_t m) const
{
    m = std::max(m, 1u);
    // Finds the first change beyond m, so the one before it is in effect, and of two at one
    // measure the later wins.
    auto after = std::upper_bound(changes_.begin(), changes_.end(), m,
                                  [](std::uint32_t measure, const MeterChange& c) { return measure < c.measure; });
    if (after == changes_.begin())
        return (m - 1) * measureLength32(Meter{});
    const MeterChange& in = *(after - 1);
    return in.start32 + (m - in.measure) * measureLength32(in.meter);
}

TempoMap::TempoMap(std::span<const st_tempo20> entries)
{
    for (const st_tempo20& entry : entries) {
        if (entry.bpm == 0)
            ++leftOut;
        else
            changes.push_back(entry);
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const st_tempo20& a, const st_tempo20& b) { return a.tick < b.tick; });
}

}  // namespace workfile
