// The events of one track as the collection records them and the score
// writer reads them: records in the order the reader reported them.
#pragma once

#include <cstdint>
#include <vector>

namespace smfscore {

// Event kinds as recorded (the debug lines show these numbers).
enum Midiop : std::int16_t {
    opNoteOn = 1,
    opNoteOff = 2,
    opKeyPressure = 3,
    opController = 4,
    opPitchBend = 5,
    opProgram = 6,
    opChannelPressure = 7,
    opKeySignature = 8,
    opTempo = 9,
    opTimeSignature = 10,
    opEndOfTrack = 13,
};

// Records are found by their indexes in the list, which stay below this.
inline constexpr std::uint32_t kNoEvent = UINT32_MAX;

struct ScoreEvent {
    std::uint32_t time;   // ticks since the start of the track
    std::uint32_t tempo;  // microseconds per quarter note, for tempo events
    std::int16_t midiop;
    std::int16_t first;   // per kind: channel, key index or numerator
    std::int16_t second;  // per kind: pitch, controller, program, first data byte or denominator
    std::int16_t third;   // per kind: velocity, value, pressure or second data byte
};

// One track's events. The records are kept between tracks so that their
// storage is reused.
struct EventList {
    std::vector<ScoreEvent> records;
};

}  // namespace smfscore
