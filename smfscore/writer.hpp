// Score writer: turns one track's event list into a voice block of score text
// on standard output. Absolute tick times become steps (the time to the next
// event) and rests, scaled down by `scale` with the remainders carried.
#pragma once

#include <cstdint>
#include <string_view>

#include "score/language.hpp"
#include "smfscore/events.hpp"

namespace smfscore {

// The largest value the score compiler reads; longer rests and steps are split.
inline constexpr std::uint32_t kLargestValue = score::kLargestValue;

// A short piece of text held by value, so that one statement can use several.
struct ShortText {
    char text[15];
    std::uint8_t size = 0;
    std::string_view view() const { return {text, size}; }
};

void writeTrack(const EventList& list);

// Ticks to score time units; the ticks left over are carried to the next call.
// Steps and rests share one remainder, note durations have their own.
std::uint32_t scaleStep(std::uint32_t ticks);
std::uint32_t scaleDuration(std::uint32_t ticks);

// A time value as a number, or with duration names on as a note value's name where one matches.
ShortText timeText(std::uint32_t value);
// A key number as a pitch name (C as middle C), or as a number outside 24 to 108.
ShortText pitchName(std::int16_t pitch);
// Beats per minute of a tempo in microseconds per quarter note, at most 32767.
std::int16_t tempoToBpm(std::uint32_t microsecondsPerQuarter);

}  // namespace smfscore
