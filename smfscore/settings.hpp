// The translator's settings: the options set them before the file is read,
// and the header handler may choose the scale.
#pragma once

#include <cstdint>

namespace smfscore {

struct Settings {
    // Ticks per score time unit (per `scaleUnits` units); negative while not
    // chosen (the writer then uses 1).
    std::int16_t scale = -1;
    // Score time units in `scale` ticks: 1, or 24 when the division, no
    // multiple of 24, is taken as the quarter note.
    std::int16_t scaleUnits = 1;
    // Divisor of pitch-bend values, also written at the top of every voice.
    std::int16_t poff = 64;
    // Write bend statements; when off a bend only moves the time on.
    bool bendOutput = true;
    // Write time values that match a note value by name (q, e, dq ...).
    bool durationNames = false;
    // Write a line for every recorded event and every pitch bend.
    bool debugOutput = false;
    // Write a chan line before a statement of a channel message whose channel
    // is not the one the voice wrote last.
    bool channelLines = false;
};

}  // namespace smfscore
