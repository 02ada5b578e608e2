// The measures of the meter map in 32nds of a tick and in divisions: a
// measure lasts numerator x 4 / 2^den quarter notes in both.
#include <algorithm>

#include "wrkxml/score.hpp"

namespace wrkxml {

namespace {

std::uint64_t lengthOf(const workfile::Meter& meter, std::uint64_t perQuarter)
{
    // Multiplying before the shift loses only the final fraction. With 3840 per quarter, 3/4
    // (denCode 2) gives 3 * 4 * 3840 >> 2 = 11520.
    return std::uint64_t{meter.numerator} * 4 * perQuarter >> meter.denCode;
}

Bar inRun(const Bar& run, std::uint64_t number)
{
    Bar bar = run;
    // The number must not lie before the run's first measure, or this unsigned difference wraps.
    std::uint64_t later = number - run.number;
    bar.number = number;
    bar.start32 += later * run.length32;
    bar.startDiv += later * run.lengthDiv;
    return bar;
}

}  // namespace

Bars::Bars(const workfile::MeasureMap& map, std::uint64_t division, std::uint64_t divisions)
{
    workfile::Meter meter;
    // The default meter holds from measure 1, so runs_ is never empty and the searches below can
    // step back one entry.
    runs_.push_back({1, 0, lengthOf(meter, division * 32), 0, lengthOf(meter, divisions), meter});
    for (const workfile::MeterChange& change : map.changes()) {
        // The start is reckoned with the old run's lengths; only then does the bar take the new
        // meter's.
        Bar start = inRun(runs_.back(), change.measure);
        start.meter = change.meter;
        start.length32 = lengthOf(change.meter, division * 32);
        start.lengthDiv = lengthOf(change.meter, divisions);
        // A change at the measure where the last run begins replaces that run, as one at measure 1
        // replaces the default.
        if (start.number == runs_.back().number)
            runs_.back() = start;
        else
            runs_.push_back(start);
    }
}

Bar Bars::at(std::uint64_t number) const
{
    auto after = std::upper_bound(runs_.begin(), runs_.end(), number,
                                  [](std::uint64_t n, const Bar& run) { return n < run.number; });
    return inRun(*(after - 1), number);
}

const Bar& Bars::runHolding32(std::uint64_t time32, std::uint64_t& end32) const
{
    auto after = std::upper_bound(runs_.begin(), runs_.end(), time32,
                                  [](std::uint64_t t, const Bar& run) { return t < run.start32; });
    // The last run has no end, which the largest value stands for.
    end32 = after == runs_.end() ? UINT64_MAX : after->start32;
    return *(after - 1);
}

Bar Bars::holdingDiv(std::uint64_t position) const
{
    auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                  [](std::uint64_t p, const Bar& run) { return p < run.startDiv; });
    const Bar& run = *(after - 1);
    // With bars of 1920 divisions from position 0, position 5000 is 5000 / 1920 = 2 bars on, in
    // measure 3.
    return inRun(run, run.number + (position - run.startDiv) / run.lengthDiv);
}

}  // namespace wrkxml
