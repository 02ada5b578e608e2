// Quantization. Grid points are counted from each barline, n to a quarter
// note. With -g every quarter has the grid given; without it each quarter of
// a part takes sixteenths (4) or eighth-note triplets (3), whichever lies
// nearer in total to the part's time points inside it (equal or none:
// sixteenths), and the part of a quarter left at a measure's end takes
// sixteenths. A point moves to the nearest grid point, halves to the later.
#include <algorithm>
#include <bit>

#include "wrkxml/score.hpp"

namespace wrkxml {

namespace {

constexpr std::uint64_t kQuartersPerBar = 1024;  // more than 255 x 4
constexpr std::uint8_t kSixteenths = 4;
constexpr std::uint8_t kTriplets = 3;

struct Quarter {
    std::uint64_t key;         // measure x kQuartersPerBar + quarter within the measure
    std::uint64_t start32;     // from the start of the song
    std::uint64_t length32;    // shorter than a quarter at a measure's end
    std::uint64_t startDiv;    // in divisions
    std::uint64_t barlineDiv;  // where its measure ends
    bool partial;
};

std::uint64_t quarter32(const Score& score)
{
    return std::uint64_t{score.settings.division} * 32;
}

// The quarter of a time. A part's times mostly come near one another, and
// songs mostly keep one meter, so the meter run of the last time found is
// tried first: within it the measure is a division away.
class QuarterFinder {
public:
    QuarterFinder(const Score& score, const Bars& bars) : bars_(bars), q_(quarter32(score)), d_(score.divisions) {}

    Quarter at(std::uint64_t time32)
    {
        // A time before the run wraps around to a large difference.
        if (time32 - run_->start32 >= runLength32_) {
            std::uint64_t end32 = 0;
            run_ = &bars_.runHolding32(time32, end32);
            runLength32_ = end32 - run_->start32;
        }
        const Bar& run = *run_;
        std::uint64_t later = (time32 - run.start32) / run.length32;
        std::uint64_t barStart32 = run.start32 + later * run.length32;
        std::uint64_t barStartDiv = run.startDiv + later * run.lengthDiv;
        std::uint64_t index = (time32 - barStart32) / q_;
        std::uint64_t begin = index * q_;
        std::uint64_t length = std::min(q_, run.length32 - begin);
        return {(run.number + later) * kQuartersPerBar + index,
                barStart32 + begin,
                length,
                barStartDiv + index * d_,
                barStartDiv + run.lengthDiv,
                length < q_};
    }

private:
    static constexpr Bar kNoRun{};

    const Bars& bars_;
    std::uint64_t q_, d_;
    const Bar* run_ = &kNoRun;
    std::uint64_t runLength32_ = 0;
};

bool tripletsWin(std::int64_t balance)
{
    return balance > 0;
}

// The grid of a whole quarter: the -g grid, else the one its balance chose.
std::uint8_t gridFor(const Score& score, bool triplets)
{
    if (score.settings.grid != 0)
        return static_cast<std::uint8_t>(score.settings.grid);
    return triplets ? kTriplets : kSixteenths;
}

std::int64_t balanceOf(const Score& score, const Part& part, const Quarter& quarter)
{
    const Balance& b = part.balance;
    if (!b.dense)
        return b.byKey.sumOf(quarter.key);
    // A quarter before the array wraps around to a large index; one of another run lies outside it.
    std::uint64_t at = (quarter.startDiv - b.firstDiv) / score.divisions;
    return at < b.byQuarter.size() ? b.byQuarter[at] : 0;
}

std::uint8_t gridOf(const Score& score, const Part& part, const Quarter& quarter)
{
    if (score.settings.grid == 0 && quarter.partial)
        return kSixteenths;
    return gridFor(score, score.settings.grid == 0 && tripletsWin(balanceOf(score, part, quarter)));
}

// Twelve times the distance from a point `offset` into a quarter to the nearest of n points.
std::uint64_t distance12(std::uint64_t offset, std::uint64_t q, std::uint64_t n)
{
    std::uint64_t r = offset * n % q;
    return std::min(r, q - r) * (12 / n);
}

// What a point `offset` into a whole quarter of q adds to its balance.
std::int64_t balanceOfPoint(std::uint64_t offset, std::uint64_t q)
{
    return static_cast<std::int64_t>(distance12(offset, q, kSixteenths)) -
           static_cast<std::int64_t>(distance12(offset, q, kTriplets));
}

// The grid point of n to a quarter of q nearest to `offset` into it, halves to the later.
std::uint64_t nearestPoint(std::uint64_t offset, std::uint64_t q, std::uint64_t n)
{
    return (2 * offset * n + q) / (2 * q);
}

void chooseGrids(const Score& score, const Bars& bars, Part& part)
{
    part.balance.dense = false;
    part.balance.byKey.clear();
    if (score.settings.grid != 0)
        return;
    QuarterFinder finder(score, bars);
    std::uint64_t q = quarter32(score);
    auto take = [&](std::uint64_t tick) {
        Quarter quarter = finder.at(tick * 32);
        if (!quarter.partial)
            part.balance.byKey.add(quarter.key, balanceOfPoint(tick * 32 - quarter.start32, q));
    };
    for (const workfile::st_event_20& e : part.events) {
        take(e.time);
        take(std::uint64_t{e.time} + e.dur);
    }
}

// The step of the grid at a position in divisions.
std::uint64_t stepAt(const Score& score, const Bar& bar, const Part& part, std::uint64_t position)
{
    std::uint64_t index = (position - bar.startDiv) / score.divisions;
    Quarter quarter{bar.number * kQuartersPerBar + index,   0, 0,
                    bar.startDiv + index * score.divisions, 0, (index + 1) * score.divisions > bar.lengthDiv};
    return score.divisions / gridOf(score, part, quarter);
}

std::uint64_t quantizeIn(const Score& score, const Part& part, const Quarter& quarter, std::uint64_t tick)
{
    std::uint64_t n = gridOf(score, part, quarter);
    std::uint64_t q = quarter32(score);
    std::uint64_t offset = tick * 32 - quarter.start32;
    std::uint64_t k = nearestPoint(offset, q, n);
    std::uint64_t base = quarter.startDiv;
    std::uint64_t barline = quarter.barlineDiv;
    if (!quarter.partial)
        return std::min(base + k * score.divisions / n, barline);
    // Within the rest of a quarter: the last point inside it or the barline.
    std::uint64_t inside = quarter.length32 * n / q;
    if (k <= inside)
        return base + k * score.divisions / n;
    std::uint64_t toInside = offset * n - inside * q;
    std::uint64_t toBarline = quarter.length32 * n - offset * n;
    return toBarline <= toInside ? barline : base + inside * score.divisions / n;
}

// A note's quantized end: one step of the grid after its start where it
// would end there or before. In the part of a quarter at a measure's end the
// barline is the grid's last point, so the step ends there at the latest.
std::uint64_t endAfter(const Score& score, const Bars& bars, const Part& part, std::uint64_t start, std::uint64_t end)
{
    if (end > start)
        return end;
    Bar bar = bars.holdingDiv(start);
    return std::min(start + stepAt(score, bar, part, start), bar.startDiv + bar.lengthDiv);
}

// Every note quantized through the quarter of each of its times, found in the measures.
void quantizeInBars(Score& score, const Bars& bars, Part& part)
{
    chooseGrids(score, bars, part);
    QuarterFinder finder(score, bars);
    for (const workfile::st_event_20& e : part.events) {
        std::uint64_t endTick = std::uint64_t{e.time} + e.dur;
        std::uint64_t start = quantizeIn(score, part, finder.at(std::uint64_t{e.time} * 32), e.time);
        std::uint64_t end = quantizeIn(score, part, finder.at(endTick * 32), endTick);
        part.notes.push_back({start, endAfter(score, bars, part, start, end), e.data[0]});
    }
}

// The quarters of a part whose times all lie in one meter run of measures of
// whole quarters: there no quarter is partial and a quarter's grid points
// never pass its end, so a time's quarter is its ordinal from the part's
// first quarter, whatever its measure, and quantizing it needs no barline.
struct WholeQuarters {
    std::uint64_t first32;    // where the part's first quarter begins
    std::uint64_t firstDiv;   // the same in divisions
    std::uint64_t firstTick;  // the first whole tick from there
    std::uint64_t count;      // from there through the quarter of its latest time
    std::uint64_t ticks;      // to a quarter
    std::uint64_t divisions;
};

struct QuarterPoint {
    std::uint64_t quarter;  // from the first
    std::uint64_t tick;     // whole ticks into it
};

// Quarters beyond the part's points that an array of balances may hold: more
// leaves the sums of a sparse part (a note at a late tick) by their keys.
constexpr std::uint64_t kSpareQuarters = 4096;

bool wholeQuartersOf(const Score& score, const Bars& bars, const Part& part, WholeQuarters& whole)
{
    if (part.events.empty())
        return false;
    std::uint64_t first = part.firstStart, last = part.lastEnd;
    std::uint64_t runEnd32 = 0;
    const Bar& run = bars.runHolding32(first * 32, runEnd32);
    std::uint64_t q = quarter32(score);
    if (last * 32 >= runEnd32 || run.length32 % q != 0)
        return false;
    std::uint64_t firstQuarter = (first * 32 - run.start32) / q;
    std::uint64_t first32 = run.start32 + firstQuarter * q;
    whole = {first32,
             run.startDiv + firstQuarter * score.divisions,
             (first32 + 31) / 32,
             (last * 32 - run.start32) / q - firstQuarter + 1,
             score.settings.division,
             score.divisions};
    return whole.count <= kSpareQuarters + 2 * part.events.size();
}

// A time lies the phase (under a tick) past whole ticks from the first quarter's start, so its quarter and its
// ticks into it are those of its whole ticks from the first whole tick.
QuarterPoint pointOf(const WholeQuarters& whole, std::uint64_t tick)
{
    std::uint64_t from = tick - whole.firstTick;
    return {from / whole.ticks, from % whole.ticks};
}

// The table of the times that lie `phase` 32nds of a tick past whole ticks into their quarters.
void makeTickTable(const Score& score, std::uint64_t phase, TickTable& table)
{
    std::uint64_t q = quarter32(score);
    table.phase = phase;
    table.byTick.resize(score.settings.division);
    for (std::uint64_t tick = 0; tick < score.settings.division; ++tick) {
        std::uint64_t offset = tick * 32 + phase;
        TickInQuarter& entry = table.byTick[tick];
        entry.balance = static_cast<std::int32_t>(balanceOfPoint(offset, q));
        for (bool triplets : {false, true}) {
            std::uint64_t n = gridFor(score, triplets);
            entry.place[triplets] = static_cast<std::uint32_t>(nearestPoint(offset, q, n) * score.divisions / n);
        }
    }
}

// The loops below take the run by value and the tables by pointer, so that what they read stays in registers.
void chooseWholeGrids(const Score& score, const WholeQuarters whole, Part& part)
{
    Balance& b = part.balance;
    b.dense = true;
    b.firstDiv = whole.firstDiv;
    b.byQuarter.clear();
    if (score.settings.grid != 0)
        return;
    b.byQuarter.resize(whole.count);
    std::int64_t* sums = b.byQuarter.data();
    const TickInQuarter* ticks = part.ticks.byTick.data();
    auto take = [&](std::uint64_t tick) {
        QuarterPoint p = pointOf(whole, tick);
        sums[p.quarter] += ticks[p.tick].balance;
    };
    for (const workfile::st_event_20& e : part.events) {
        take(e.time);
        take(std::uint64_t{e.time} + e.dur);
    }
}

void quantizeInWholeQuarters(Score& score, const Bars& bars, const WholeQuarters whole, Part& part)
{
    // Every time lies as far past whole ticks into its quarter as the first quarter's start lies before them.
    std::uint64_t phase = (0 - whole.first32) % 32;
    if (part.ticks.phase != phase)
        makeTickTable(score, phase, part.ticks);
    chooseWholeGrids(score, whole, part);
    const std::int64_t* sums = score.settings.grid == 0 ? part.balance.byQuarter.data() : nullptr;
    const TickInQuarter* ticks = part.ticks.byTick.data();
    auto place = [&](std::uint64_t tick) {
        QuarterPoint p = pointOf(whole, tick);
        bool triplets = sums != nullptr && tripletsWin(sums[p.quarter]);
        return whole.firstDiv + p.quarter * whole.divisions + ticks[p.tick].place[triplets];
    };
    // The notes of the part before are written over: only those beyond them are made first.
    part.notes.resize(part.events.size());
    Note* note = part.notes.data();
    for (const workfile::st_event_20& e : part.events) {
        std::uint64_t start = place(e.time);
        std::uint64_t end = place(std::uint64_t{e.time} + e.dur);
        *note++ = {start, endAfter(score, bars, part, start, end), e.data[0]};
    }
}

}  // namespace

void QuarterSums::clear()
{
    std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
    taken_ = 0;
}

std::size_t QuarterSums::slotOf(std::uint64_t key) const
{
    // Fibonacci hashing: the high bits of the product spread keys that follow one another.
    constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15;
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>((key * kGolden) >> shift_);
    while (slots_[at].key != key && slots_[at].key != 0)
        at = (at + 1) & mask;
    return at;
}

void QuarterSums::grow()
{
    constexpr std::size_t kFirstSize = 1024;
    std::vector<Slot> old(slots_.empty() ? kFirstSize : 2 * slots_.size(), Slot{0, 0});
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(slots_.size());
    for (const Slot& slot : old)
        if (slot.key != 0)
            slots_[slotOf(slot.key)] = slot;
}

void QuarterSums::add(std::uint64_t key, std::int64_t value)
{
    if (2 * (taken_ + 1) > slots_.size())
        grow();
    Slot& slot = slots_[slotOf(key)];
    if (slot.key == 0)
        slot.key = key, ++taken_;
    slot.sum += value;
}

std::int64_t QuarterSums::sumOf(std::uint64_t key) const
{
    return slots_.empty() ? 0 : slots_[slotOf(key)].sum;
}

std::uint64_t quantizeTick(const Score& score, const Bars& bars, const Part& part, std::uint64_t tick)
{
    return quantizeIn(score, part, QuarterFinder(score, bars).at(tick * 32), tick);
}

void quantizePart(Score& score, const Bars& bars, Part& part)
{
    WholeQuarters whole;
    if (wholeQuartersOf(score, bars, part, whole))
        return quantizeInWholeQuarters(score, bars, whole, part);
    part.notes.clear();
    part.notes.reserve(part.events.size());
    quantizeInBars(score, bars, part);
}

namespace {

bool byAll(const Note& a, const Note& b)
{
    return a.start != b.start ? a.start < b.start : a.end != b.end ? a.end < b.end : a.key < b.key;
}

bool byEndAndKey(const Note& a, const Note& b)
{
    return a.end != b.end ? a.end < b.end : a.key < b.key;
}

// Notes of one start by end and key.
void sortRun(std::vector<Note>& notes, std::size_t from, std::size_t to)
{
    constexpr std::size_t kShortRun = 16;
    if (to - from > kShortRun)
        return std::sort(notes.begin() + static_cast<std::ptrdiff_t>(from),
                         notes.begin() + static_cast<std::ptrdiff_t>(to), byEndAndKey);
    for (std::size_t k = from + 1; k < to; ++k)
        for (std::size_t j = k; j > from && byEndAndKey(notes[j], notes[j - 1]); --j)
            std::swap(notes[j], notes[j - 1]);
}

}  // namespace

void sortNotes(Part& part)
{
    std::vector<Note>& notes = part.notes;
    // Events in time order, as tracks mostly are, leave only the notes of one
    // start to sort: each run of one start is sorted as it ends, until a note
    // starts before the run before it, and all are sorted.
    const std::size_t size = notes.size();
    std::size_t run = 0;
    for (std::size_t k = 1; k < size; ++k) {
        std::uint64_t start = notes[k].start, before = notes[k - 1].start;
        if (start == before)
            continue;
        if (start < before)
            return std::sort(notes.begin(), notes.end(), byAll);
        if (k - run > 1)
            sortRun(notes, run, k);
        run = k;
    }
    if (size - run > 1)
        sortRun(notes, run, size);
}

}  // namespace wrkxml
