// A voice's chords within a measure, and the rests between them, cut into
// pieces of written values: in a quarter of triplets, quarters and eighths of
// the triplet; elsewhere the longest binary value that begins on a multiple
// of itself, dotted where it begins on a multiple of the value twice as long
// (see BinaryValues). Each piece goes to a sink as it is cut, so that the
// measure is written without a list of its pieces.
#pragma once

#include <algorithm>
#include <vector>

#include "wrkxml/score.hpp"

namespace wrkxml {

// A written note or rest: a part of a chord (or of a rest) within a measure.
struct Piece {
    std::uint64_t position;  // from the start of the song
    std::uint64_t length;
    const Chord* chord;  // null for a rest
    std::uint8_t value;  // its written value's type x 2 + dot (see BinaryValues)
    bool triplet = false;
    bool tupletStart = false;
    bool tupletStop = false;
};

namespace cut {

inline constexpr std::uint8_t kQuarterValue = 2 * 5;
inline constexpr std::uint8_t kEighthValue = 2 * 4;

// A quarter holds triplets where a chord or rest of the voice begins or ends
// off its sixteenths (without a grid the quarter has a whole number of them,
// so such a point is off the quarters too). The barline is no such point: a
// measure of an odd number of 32nds ends between two sixteenths, in the part
// of a quarter that takes sixteenths.
struct TripletFinder {
    TripletFinder(const Score& score, const Bar& bar)
        : free(score.settings.grid == 0), start(bar.startDiv), barline(bar.startDiv + bar.lengthDiv),
          sixteenth(score.divisions / 4)
    {
    }
    bool offSixteenths(std::uint64_t point) const
    {
        return free && point != barline && (point - start) % sixteenth != 0;
    }

    bool free;  // without a grid
    std::uint64_t start, barline, sixteenth;
};

// The pieces of a to b in binary values, each from the table; inlined, so
// that the writer's texts and place stay in registers from piece to piece.
template <class Sink>
[[gnu::always_inline]] inline void binaryPieces(const BinaryValues& values, const Bar& bar, std::uint64_t a,
                                                std::uint64_t b, const Chord* chord, Sink& sink)
{
    while (a < b) {
        BinaryValues::Choice c = values.choose(a - bar.startDiv, b - a);
        sink(Piece{a, c.length, chord, c.value});
        a += c.length;
    }
}

// The pieces of a to b within one quarter of triplets. A tuplet begins at
// the quarter's start and ends with the piece that reaches b where b
// `closes` it (the quarter's end or the barline; before b, the next piece
// is one more of the quarter).
template <class Sink>
void tripletPieces(const Score& score, std::uint64_t quarterStart, bool closes, std::uint64_t a, std::uint64_t b,
                   const Chord* chord, Sink& sink)
{
    const std::uint64_t third = score.divisions / 3;
    while (a < b) {
        bool quarter = b - a >= 2 * third;
        std::uint64_t length = quarter ? 2 * third : third;
        sink(Piece{a, length, chord, quarter ? kQuarterValue : kEighthValue, true, a == quarterStart,
                   closes && a + length >= b});
        a += length;
    }
}

// The pieces of a to b in a measure with quarters of triplets: each such
// quarter in triplets, the stretches between them in binary values.
template <class Sink>
void mixedPieces(const Score& score, const Bar& bar, const std::vector<char>& tripletQuarter, std::uint64_t a,
                 std::uint64_t b, const Chord* chord, Sink& sink)
{
    const std::uint64_t d = score.divisions, start = bar.startDiv, barline = start + bar.lengthDiv;
    while (a < b) {
        std::uint64_t q = (a - start) / d;
        if (tripletQuarter[q]) {
            std::uint64_t quarterStart = start + q * d, quarterEnd = quarterStart + d;
            std::uint64_t end = std::min(b, quarterEnd);
            tripletPieces(score, quarterStart, end == quarterEnd || end >= barline, a, end, chord, sink);
            a = end;
            continue;
        }
        std::uint64_t next = q + 1;
        while (next < tripletQuarter.size() && !tripletQuarter[next])
            ++next;
        std::uint64_t end = std::min(b, start + next * d);
        binaryPieces(score.values, bar, a, end, chord, sink);
        a = end;
    }
}

}  // namespace cut

// One voice's chords in a measure, from its first chord not yet past
// (`next`), cut into pieces handed to `sink` in time order, rests between
// them. `tripletQuarter` is storage kept from measure to measure.
template <class Sink>
void cutVoice(const Score& score, const Bar& bar, const std::vector<Chord>& chords, std::size_t next,
              std::vector<char>& tripletQuarter, Sink& sink)
{
    const std::uint64_t start = bar.startDiv, end = start + bar.lengthDiv, d = score.divisions;
    bool triplets = false;  // the quarters are marked from the first found on
    const cut::TripletFinder finder(score, bar);
    auto mark = [&](std::uint64_t point) {
        if (!finder.offSixteenths(point))
            return;
        if (!triplets)
            tripletQuarter.assign((bar.lengthDiv + d - 1) / d, 0);
        tripletQuarter[(point - start) / d] = 1;
        triplets = true;
    };
    const Chord* first = chords.data() + next;
    const Chord* last = first;
    for (const Chord* stop = chords.data() + chords.size(); last != stop && last->start < end; ++last) {
        mark(std::max(last->start, start));
        mark(std::min(last->end, end));
    }
    // A measure of the voice without triplets is cut in binary values alone.
    auto cut = [&](std::uint64_t a, std::uint64_t b, const Chord* chord) {
        if (triplets)
            cut::mixedPieces(score, bar, tripletQuarter, a, b, chord, sink);
        else
            cut::binaryPieces(score.values, bar, a, b, chord, sink);
    };
    std::uint64_t at = start;
    for (const Chord* chord = first; chord != last; ++chord) {
        std::uint64_t from = std::max(chord->start, start), to = std::min(chord->end, end);
        if (from > at)
            cut(at, from, nullptr);
        cut(from, to, chord);
        at = to;
    }
    if (at < end)
        cut(at, end, nullptr);
}

}  // namespace wrkxml
