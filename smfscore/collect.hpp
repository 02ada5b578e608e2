// Event collection: the handlers the translator sets on the MIDI file reader.
// Items without a score statement become comment lines at once; the others are
// recorded in the current track's event list, which the score writer turns
// into a voice block at the end of the track.
#pragma once

#include <cstdint>

#include "smfscore/events.hpp"

namespace smfscore {

extern EventList eventList;

// Appends one event at the current time of the reader.
void linkList(std::int16_t midiop, std::int16_t first, std::int16_t second, std::int16_t third);
void freeEventList();
// Writes the track's voice block and empties the list.
void onTrackEnd();

// A time signature's denominator from its power of two, kept in 16 bits.
std::int16_t denominatorOfPower(int power);

// Sets every reader hook to the handlers of this module and the fatal path.
void installHandlers();

}  // namespace smfscore
