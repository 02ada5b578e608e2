// A voice's chords within a measure, and the rests between them, cut into
// pieces of written values: in a quarter of triplets, quarters and eighths of
// the triplet; elsewhere the longest binary value that begins on a multiple
// of itself, dotted where it begins on a multiple of the value twice as long.
#include <algorithm>
#include <bit>

#include "wrkxml/score.hpp"

namespace wrkxml {

namespace {

constexpr std::uint8_t kWholeType = 7;
constexpr std::uint8_t kQuarterType = 5;
constexpr std::uint8_t kEighthType = 4;

struct Cut {
    const Score& score;
    const Bar& bar;
    std::vector<Piece>& pieces;
    const std::vector<char>& tripletQuarter;
};

// The binary pieces of a to b: at each point the longest value that begins
// on a multiple of itself, or its dotted form where that begins on a
// multiple of the value twice as long. The level of a point is that of the
// longest value it is a multiple of (-1 for a multiple of two whole notes):
// the values of the levels before it cannot begin there, the dotted value of
// its own level neither.
void binaryPieces(Cut& c, std::uint64_t a, std::uint64_t b, const Chord* chord)
{
    const BinaryValues& values = c.score.values;
    const std::uint64_t odd = values.length[values.last];
    const auto last = static_cast<int>(values.last);
    while (a < b) {
        std::uint64_t at = a - c.bar.startDiv, left = b - a;
        auto typeOf = [](int k) { return static_cast<std::uint8_t>(std::max(kWholeType - k, 0)); };
        // Off the odd value's multiples (not on the score's grid) only the rest as one piece keeps the file whole.
        int level = last;
        if (at % odd == 0) {
            std::uint64_t multiple = at / odd;
            int twos = multiple == 0 ? last + 1 : std::countr_zero(multiple);
            level = std::max(last - twos, -1);
        }
        for (int k = std::max(level, 0);; ++k) {
            std::uint64_t v = values.length[static_cast<std::size_t>(k)];
            if (k > level && k < last && v / 2 * 3 <= left) {
                c.pieces.push_back({a, v / 2 * 3, chord, typeOf(k), true});
                break;
            }
            if (at % odd == 0 && v <= left) {
                c.pieces.push_back({a, v, chord, typeOf(k)});
                break;
            }
            if (k == last) {
                c.pieces.push_back({a, left, chord, typeOf(k)});
                break;
            }
        }
        a += c.pieces.back().length;
    }
}

void tripletPieces(Cut& c, std::uint64_t a, std::uint64_t b, const Chord* chord)
{
    const std::uint64_t third = c.score.divisions / 3;
    while (a < b) {
        bool quarter = b - a >= 2 * third;
        c.pieces.push_back({a, quarter ? 2 * third : third, chord, quarter ? kQuarterType : kEighthType, false, true});
        a += c.pieces.back().length;
    }
}

void cutPieces(Cut& c, std::uint64_t a, std::uint64_t b, const Chord* chord)
{
    const std::uint64_t d = c.score.divisions, start = c.bar.startDiv;
    while (a < b) {
        std::uint64_t q = (a - start) / d;
        if (c.tripletQuarter[q]) {
            std::uint64_t end = std::min(b, start + (q + 1) * d);
            tripletPieces(c, a, end, chord);
            a = end;
            continue;
        }
        std::uint64_t next = q + 1;
        while (next < c.tripletQuarter.size() && !c.tripletQuarter[next])
            ++next;
        std::uint64_t end = std::min(b, start + next * d);
        binaryPieces(c, a, end, chord);
        a = end;
    }
}

// A quarter holds triplets where a chord or rest of the voice begins or ends
// off its sixteenths (without a grid the quarter has a whole number of them,
// so such a point is off the quarters too). The barline is no such point: a
// measure of an odd number of 32nds ends between two sixteenths, in the part
// of a quarter that takes sixteenths.
bool offSixteenths(const Score& score, const Bar& bar, std::uint64_t point)
{
    return score.settings.grid == 0 && point != bar.startDiv + bar.lengthDiv &&
           (point - bar.startDiv) % (score.divisions / 4) != 0;
}

void markTuplets(const Score& score, const Bar& bar, std::vector<Piece>& pieces)
{
    const std::uint64_t d = score.divisions;
    auto quarterOf = [&](const Piece& p) { return (p.position - bar.startDiv) / d; };
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece& p = pieces[k];
        if (!p.triplet)
            continue;
        std::uint64_t q = quarterOf(p);
        p.tupletStart = k == 0 || !pieces[k - 1].triplet || quarterOf(pieces[k - 1]) != q;
        p.tupletStop = k + 1 == pieces.size() || !pieces[k + 1].triplet || quarterOf(pieces[k + 1]) != q;
    }
}

}  // namespace

BinaryValues::BinaryValues(std::uint64_t divisions)
{
    length[0] = 4 * divisions;
    while (length[last] % 2 == 0)
        length[last + 1] = length[last] / 2, ++last;
}

void cutVoice(const Score& score, const Bar& bar, const std::vector<Chord>& chords, std::size_t& next,
              std::vector<Piece>& pieces, StaffWork& work)
{
    const std::uint64_t start = bar.startDiv, end = start + bar.lengthDiv, d = score.divisions;
    while (next < chords.size() && chords[next].end <= start)
        ++next;
    bool triplets = false;  // the quarters are marked from the first found on
    auto mark = [&](std::uint64_t point) {
        if (!offSixteenths(score, bar, point))
            return;
        if (!triplets)
            work.tripletQuarter.assign((bar.lengthDiv + d - 1) / d, 0);
        work.tripletQuarter[(point - start) / d] = 1;
        triplets = true;
    };
    std::size_t last = next;
    for (; last < chords.size() && chords[last].start < end; ++last) {
        mark(std::max(chords[last].start, start));
        mark(std::min(chords[last].end, end));
    }
    pieces.clear();
    Cut c{score, bar, pieces, work.tripletQuarter};
    // A measure of the voice without triplets is cut in binary values alone, and has no tuplets to mark.
    auto cut = [&](std::uint64_t a, std::uint64_t b, const Chord* chord) {
        return triplets ? cutPieces(c, a, b, chord) : binaryPieces(c, a, b, chord);
    };
    std::uint64_t at = start;
    for (std::size_t k = next; k < last; ++k) {
        std::uint64_t from = std::max(chords[k].start, start), to = std::min(chords[k].end, end);
        if (from > at)
            cut(at, from, nullptr);
        cut(from, to, &chords[k]);
        at = to;
    }
    if (at < end)
        cut(at, end, nullptr);
    if (triplets)
        markTuplets(score, bar, pieces);
}

}  // namespace wrkxml
