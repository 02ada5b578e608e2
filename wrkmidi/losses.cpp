// The lines that tell what a MIDI file could not hold, one per kind of loss.
#include <array>

#include "wrkmidi/song.hpp"

namespace wrkmidi {

namespace {

// Each pair is the wording for one loss and for several, in the order of the Loss enumerators, so
// a new kind goes at the same place in both. Tick 268435455 is 0x0FFFFFFF, the largest number a
// MIDI file's variable-length quantity can hold, and 65534 is kMaxTrackChunks less the conductor's
// chunk.
constexpr std::array<common::LossLine, kLossKinds> kLossLines = {{
    {"tempo entry of bpm 0 left out", "tempo entries of bpm 0 left out"},
    {"tempo entry beyond tick 268435455 left out", "tempo entries beyond tick 268435455 left out"},
    {"meter entry with a numerator of 0 or a denominator code above 5 left out",
     "meter entries with a numerator of 0 or a denominator code above 5 left out"},
    {"meter entry beyond tick 268435455 left out", "meter entries beyond tick 268435455 left out"},
    {"key signature of a KeySig above 11 left out", "key signatures of a KeySig above 11 left out"},
    {"sysex buffer with autosend 0 left out", "sysex buffers with autosend 0 left out"},
    {"sysex buffer without data left out", "sysex buffers without data left out"},
    {"track beyond the 65534 a MIDI file can hold left out", "tracks beyond the 65534 a MIDI file can hold left out"},
    {"note of velocity 0 left out", "notes of velocity 0 left out"},
    {"system event left out", "system events left out"},
    {"event with a status below 0x90 left out", "events with a status below 0x90 left out"},
    {"event with a data byte above 127 written as 127", "events with a data byte above 127 written as 127"},
}};

}  // namespace

// Called once the tracks are written, since writeTracks counts into the losses until its last
// event. An event with both data bytes above 127 counts once.
void reportLosses(const Losses& losses)
{
    common::reportLosses("wrkmidi", kLossLines, losses);
}

}  // namespace wrkmidi
