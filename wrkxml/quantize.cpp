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

std::uint8_t gridOf(const Score& score, const Part& part, const Quarter& quarter)
{
    if (score.settings.grid != 0)
        return static_cast<std::uint8_t>(score.settings.grid);
    if (quarter.partial)
        return kSixteenths;
    return part.balance.sumOf(quarter.key) > 0 ? kTriplets : kSixteenths;
}

// Twelve times the distance from a point `offset` into a quarter to the nearest of n points.
std::uint64_t distance12(std::uint64_t offset, std::uint64_t q, std::uint64_t n)
{
    std::uint64_t r = offset * n % q;
    return std::min(r, q - r) * (12 / n);
}

void chooseGrids(const Score& score, const Bars& bars, Part& part)
{
    part.balance.clear();
    if (score.settings.grid != 0)
        return;
    QuarterFinder finder(score, bars);
    std::uint64_t q = quarter32(score);
    auto take = [&](std::uint64_t tick) {
        Quarter quarter = finder.at(tick * 32);
        if (quarter.partial)
            return;
        std::uint64_t offset = tick * 32 - quarter.start32;
        part.balance.add(quarter.key, static_cast<std::int64_t>(distance12(offset, q, kSixteenths)) -
                                          static_cast<std::int64_t>(distance12(offset, q, kTriplets)));
    };
    for (const workfile::st_event_20& e : part.events) {
        take(e.time);
        take(std::uint64_t{e.time} + e.dur);
    }
}

// The step of the grid at a position in divisions.
std::uint64_t stepAt(const Score& score, const Bars& bars, const Part& part, std::uint64_t position)
{
    Bar bar = bars.holdingDiv(position);
    std::uint64_t index = (position - bar.startDiv) / score.divisions;
    Quarter quarter{bar.number * kQuartersPerBar + index, 0, 0, 0, 0, (index + 1) * score.divisions > bar.lengthDiv};
    return score.divisions / gridOf(score, part, quarter);
}

std::uint64_t quantizeIn(const Score& score, const Part& part, const Quarter& quarter, std::uint64_t tick)
{
    std::uint64_t n = gridOf(score, part, quarter);
    std::uint64_t q = quarter32(score);
    std::uint64_t offset = tick * 32 - quarter.start32;
    std::uint64_t k = (2 * offset * n + q) / (2 * q);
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
    chooseGrids(score, bars, part);
    part.notes.clear();
    QuarterFinder finder(score, bars);
    for (const workfile::st_event_20& e : part.events) {
        std::uint64_t endTick = std::uint64_t{e.time} + e.dur;
        std::uint64_t start = quantizeIn(score, part, finder.at(std::uint64_t{e.time} * 32), e.time);
        std::uint64_t end = quantizeIn(score, part, finder.at(endTick * 32), endTick);
        if (end <= start)
            end = start + stepAt(score, bars, part, start);
        part.notes.push_back({start, end, e.data[0]});
    }
}
void sortNotes(Part& part)
{
    auto byStart = [](const Note& a, const Note& b) { return a.start < b.start; };
    auto byAll = [](const Note& a, const Note& b) {
        return a.start != b.start ? a.start < b.start : a.end != b.end ? a.end < b.end : a.key < b.key;
    };
    std::vector<Note>& notes = part.notes;
    // Events in time order, as tracks mostly are, leave only the notes of one start to sort.
    if (!std::is_sorted(notes.begin(), notes.end(), byStart))
        return std::sort(notes.begin(), notes.end(), byAll);
    constexpr std::size_t kShortRun = 16;
    for (std::size_t run = 0, next = 0; run < notes.size(); run = next) {
        while (next < notes.size() && notes[next].start == notes[run].start)
            ++next;
        if (next - run > kShortRun) {
            std::sort(notes.begin() + static_cast<std::ptrdiff_t>(run),
                      notes.begin() + static_cast<std::ptrdiff_t>(next), byAll);
            continue;
        }
        for (std::size_t k = run + 1; k < next; ++k)
            for (std::size_t j = k; j > run && byAll(notes[j], notes[j - 1]); --j)
                std::swap(notes[j], notes[j - 1]);
    }
}

}  // namespace wrkxml
