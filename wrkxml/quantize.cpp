// Quantization. Grid points are counted from each barline, n to a quarter
// note. With -g every quarter has the grid given; without it each quarter of
// a part takes sixteenths (4) or eighth-note triplets (3), whichever lies
// nearer in total to the part's time points inside it (equal or none:
// sixteenths), and the part of a quarter left at a measure's end takes
// sixteenths. A point moves to the nearest grid point, halves to the later.
#include <algorithm>

#include "wrkxml/score.hpp"

namespace wrkxml {

namespace {

constexpr std::uint64_t kQuartersPerBar = 1024;  // more than 255 x 4
constexpr std::uint8_t kSixteenths = 4;
constexpr std::uint8_t kTriplets = 3;

struct Quarter {
    Bar bar;
    std::uint64_t index;     // within the measure
    std::uint64_t start32;   // from the start of the song
    std::uint64_t length32;  // shorter than a quarter at a measure's end
    bool partial;
    std::uint64_t key() const { return bar.number * kQuartersPerBar + index; }
};

std::uint64_t quarter32(const Score& score)
{
    return std::uint64_t{score.settings.division} * 32;
}

Quarter quarterAt(const Score& score, const Bars& bars, std::uint64_t time32)
{
    Bar bar = bars.holding32(time32);
    std::uint64_t q = quarter32(score);
    std::uint64_t index = (time32 - bar.start32) / q;
    std::uint64_t begin = index * q;
    std::uint64_t length = std::min(q, bar.length32 - begin);
    return {bar, index, bar.start32 + begin, length, length < q};
}

std::uint8_t gridOf(const Score& score, const Part& part, const Quarter& quarter)
{
    if (score.settings.grid != 0)
        return static_cast<std::uint8_t>(score.settings.grid);
    if (quarter.partial)
        return kSixteenths;
    auto found = part.grids.find(quarter.key());
    return found == part.grids.end() ? kSixteenths : found->second;
}

// Twelve times the distance from a point `offset` into a quarter to the nearest of n points.
std::uint64_t distance12(std::uint64_t offset, std::uint64_t q, std::uint64_t n)
{
    std::uint64_t r = offset * n % q;
    return std::min(r, q - r) * (12 / n);
}

void chooseGrids(const Score& score, const Bars& bars, Part& part)
{
    part.grids.clear();
    if (score.settings.grid != 0)
        return;
    std::unordered_map<std::uint64_t, std::int64_t> balance;  // sixteenths' distance less the triplets'
    balance.reserve(part.events.size());
    std::uint64_t q = quarter32(score);
    auto take = [&](std::uint64_t tick) {
        Quarter quarter = quarterAt(score, bars, tick * 32);
        if (quarter.partial)
            return;
        std::uint64_t offset = tick * 32 - quarter.start32;
        balance[quarter.key()] += static_cast<std::int64_t>(distance12(offset, q, kSixteenths)) -
                                  static_cast<std::int64_t>(distance12(offset, q, kTriplets));
    };
    for (const workfile::st_event_20& e : part.events) {
        take(e.time);
        take(std::uint64_t{e.time} + e.dur);
    }
    for (const auto& [key, b] : balance)
        if (b > 0)
            part.grids[key] = kTriplets;
}

// The step of the grid at a position in divisions.
std::uint64_t stepAt(const Score& score, const Bars& bars, const Part& part, std::uint64_t position)
{
    Bar bar = bars.holdingDiv(position);
    std::uint64_t index = (position - bar.startDiv) / score.divisions;
    Quarter quarter{bar, index, 0, 0, (index + 1) * score.divisions > bar.lengthDiv};
    return score.divisions / gridOf(score, part, quarter);
}

}  // namespace

std::uint64_t quantizeTick(const Score& score, const Bars& bars, const Part& part, std::uint64_t tick)
{
    Quarter quarter = quarterAt(score, bars, tick * 32);
    std::uint64_t n = gridOf(score, part, quarter);
    std::uint64_t q = quarter32(score);
    std::uint64_t offset = tick * 32 - quarter.start32;
    std::uint64_t k = (2 * offset * n + q) / (2 * q);
    std::uint64_t base = quarter.bar.startDiv + quarter.index * score.divisions;
    std::uint64_t barline = quarter.bar.startDiv + quarter.bar.lengthDiv;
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

void quantizePart(Score& score, const Bars& bars, Part& part)
{
    chooseGrids(score, bars, part);
    part.notes.clear();
    for (const workfile::st_event_20& e : part.events) {
        std::uint64_t start = quantizeTick(score, bars, part, e.time);
        std::uint64_t end = quantizeTick(score, bars, part, std::uint64_t{e.time} + e.dur);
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
