/*
 * Works out measure positions from the map's list of changes. runOf describes the stretch of one
 * meter around a measure, so start32 needs one multiplication and firstFrom jumps from stretch to
 * stretch. The walk keeps a reference, so the map must outlive it.
 */
#include "workfile/measures.hpp"

#include <algorithm>
#include <limits>

namespace workfile {

MeasureWalk::Run MeasureWalk::runOf(std::uint64_t m) const
{
    const auto& changes = map_.changes();
    auto after = std::upper_bound(changes.begin(), changes.end(), m,
                                  [](std::uint64_t measure, const MeterChange& c) { return measure < c.measure; });
    // The last run has no end, so the largest value stands for its limit.
    std::uint64_t next = after == changes.end() ? std::numeric_limits<std::uint64_t>::max() : after->measure;
    // Until the first entry the meter is 4/4.
    if (after == changes.begin())
        return {1, 0, map_.measureLength32(workfile::Meter{}), next};
    const MeterChange& in = *(after - 1);
    return {in.measure, in.start32, map_.measureLength32(in.meter), next};
}

std::uint64_t MeasureWalk::start32(std::uint64_t m) const
{
    Run run = runOf(std::max<std::uint64_t>(m, 1));
    return run.start32 + (std::max<std::uint64_t>(m, 1) - run.measure) * run.length32;
}

std::uint64_t MeasureWalk::firstFrom(std::uint64_t m, std::uint64_t start32) const
{
    m = std::max<std::uint64_t>(m, 1);
    for (;;) {
        Run run = runOf(m);
        if (run.start32 + (m - run.measure) * run.length32 >= start32)
            return m;
        // Rounds up to a whole measure: for 4/4 at division 120 from measure 1, time 20000 gives 1
        // + 35359 / 15360 = 3. The test above ensures that start32 lies beyond the run's start, so
        // the subtraction cannot wrap.
        std::uint64_t need = run.measure + (start32 - run.start32 + run.length32 - 1) / run.length32;
        if (need < run.next)
            return need;
        // No measure of this run begins late enough, so the search resumes at the next change.
        m = run.next;
    }
}

}  // namespace workfile
