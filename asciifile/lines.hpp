// The lines of an ASCII file's sections as its writers write them, each
// with the values it takes in order.
#pragma once

#include "common/textout.hpp"

namespace asciifile {

// [TRACK]: tnum, name1, name2, flag1, flag2, keyt, velt, port, chan, and '*'
// for a selected track (a blank for one that is not).
inline constexpr auto kTrackLine = common::format<"%d \"%s\" \"%s\" %d %d %d %d %d %d %c\n">;

// [STREAM] events: channel, time, the kind's letter, then its data values
// (three for a note: key, velocity, length).
inline constexpr auto kThreeDataEvent = common::format<"%d %ld %c %d %d %d\n">;
inline constexpr auto kTwoDataEvent = common::format<"%d %ld %c %d %d\n">;
inline constexpr auto kOneDataEvent = common::format<"%d %ld %c %d\n">;

// [TEMPOMAP] entries: tick, beats per minute; [METERMAP] entries: measure,
// beats per measure / note value.
inline constexpr auto kTempoLine = common::format<"%lu %u\n">;
inline constexpr auto kMeterLine = common::format<"%u %u/%u\n">;

}  // namespace asciifile
