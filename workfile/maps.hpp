// The tempo and meter maps of a song as ticks, for readers that place music
// in time (a MIDI file, a picture). A work file stores no division: the
// reader chooses one, in ticks per quarter note. Measure 1 begins at tick 0;
// a measure lasts numerator x 4 x division / 2^den ticks under the meter in
// effect, 4/4 until the first entry. Measure starts are summed exactly, in
// 32nds of a tick (every den code 0-5 divides evenly there), and rounded down
// only where a tick is given out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "workfile/records.hpp"

namespace workfile {

// The division of a reader that is given none: the ticks per quarter note of
// scorecomp's default scale. A division is 1 to kLargestDivision.
inline constexpr std::uint16_t kDefaultDivision = 120;
inline constexpr std::uint16_t kLargestDivision = 32767;

struct Meter {
    std::uint8_t numerator = 4;
    std::uint8_t denCode = 2;  // the note value as a power of two: 2 is a quarter
};

// A meter map entry that can be a meter: a numerator of 0 or a code above 5 cannot.
bool isMeter(const st_meter20& entry);

struct MeterChange {
    std::uint32_t measure;  // 1 and up; an entry's measure 0 counts as 1
    Meter meter;
    std::uint64_t start32;  // where the measure begins, in 32nds of a tick
    std::uint64_t tick() const { return start32 / 32; }
};

class MeasureMap {
public:
    // Entries of every meter map record in file order. They are taken in
    // measure order, two for one measure both, in file order; entries that
    // cannot be a meter are left out (see leftOut) and change nothing.
    MeasureMap(std::span<const st_meter20> entries, std::uint16_t division);

    // The meter changes in the order they take effect, each with its tick.
    const std::vector<MeterChange>& changes() const { return changes_; }
    std::uint32_t leftOut() const { return leftOut_; }

    // Where measure m (1 and up; 0 counts as 1) begins, in 32nds of a tick.
    std::uint64_t measureStart32(std::uint32_t m) const;
    // The length of a measure of that meter, in 32nds of a tick.
    std::uint64_t measureLength32(const Meter& meter) const;

private:
    std::uint64_t division_;
    std::vector<MeterChange> changes_;
    std::uint32_t leftOut_ = 0;
};

// The tempo map entries of every tempo map record, in the order of their
// ticks (entries at one tick in file order), without those of bpm 0, which
// say no tempo (see leftOut).
struct TempoMap {
    explicit TempoMap(std::span<const st_tempo20> entries);

    std::vector<st_tempo20> changes;
    std::uint32_t leftOut = 0;
};

}  // namespace workfile
