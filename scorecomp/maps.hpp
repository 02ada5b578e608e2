// The song's tempo, meter and key as METRO, SIG and KEY statements give them,
// kept with -m for the [TEMPOMAP], [METERMAP] and [VARS] sections. Each mark
// is taken at its voice's current time, in the order of the score; the maps
// merge the voices in time order, equal times in that order.
#pragma once

#include <cstdint>
#include <vector>

namespace scorecomp {

struct TempoMark {
    std::uint32_t tick;
    std::uint16_t bpm;  // the METRO value's 16 bits
};

struct MeterMark {
    std::uint32_t tick;
    std::uint32_t meas;      // where it takes effect, once numberMeasures has run
    std::uint8_t beats;      // 1 to 255
    std::uint8_t noteValue;  // 1, 2, 4, 8, 16 or 32
    std::uint32_t line;      // of the SIG statement, for a warning
};

struct SongMaps {
    std::vector<TempoMark> tempos;
    std::vector<MeterMark> meters;
    int keySig = -1;  // the key index of the first KEY statement, or -1
};

// The measure numbers of the work file's meter map are 16 bits.
inline constexpr std::uint32_t kLastMeasure = 65535;

// A SIG's note value, as the meter map stores it: a power of two up to 32.
bool isNoteValue(std::int32_t noteValue);

// Puts the tempo marks into time order.
void orderTempos(std::vector<TempoMark>& tempos);

// Puts the meter marks into time order and gives each the measure where it
// takes effect: measures count from 1 at time 0, 4/4 until the first mark;
// a measure lasts beats x 96 / noteValue units of `scale` ticks under the
// meter in effect, and a mark takes effect at the first barline at or after
// its time. Of two marks on one measure the later stays; a mark beyond
// kLastMeasure is left out with a warning. The scale must be positive.
void numberMeasures(std::vector<MeterMark>& meters, std::int16_t scale);

}  // namespace scorecomp
