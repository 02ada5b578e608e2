// Standard MIDI File reader: a header chunk "MThd" (32-bit length, then format,
// track count and division as big-endian 16-bit words) and track chunks "MTrk"
// (32-bit length, then events, each a variable-length delta time and a message).
//
// The reader decodes and calls the hooks its client has set; an empty hook
// means the item is decoded and skipped. It keeps module-level state, so one
// reading runs at a time. Any error ends the program with status 1 after
// calling Mf_onError, so Mf_read returns only after a complete read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace smfscore {

using Byte = unsigned char;

// The byte source: the next byte 0-255, or -1 at the end of the input.
extern int (*Mf_getc)();
extern void (*Mf_onError)(std::string_view message);
extern void (*Mf_onHeader)(std::int16_t format, std::int16_t tracks, std::int16_t division);
extern void (*Mf_onTrackStart)();
extern void (*Mf_onTrackEnd)();

// Channel messages: channel 0-15 and the data bytes as read (0-255); the
// one-byte messages get their single data byte only.
extern void (*Mf_onNoteOff)(std::int16_t channel, std::int16_t first, std::int16_t second);
extern void (*Mf_onNoteOn)(std::int16_t channel, std::int16_t first, std::int16_t second);
extern void (*Mf_onKeyPressure)(std::int16_t channel, std::int16_t first, std::int16_t second);
extern void (*Mf_onController)(std::int16_t channel, std::int16_t first, std::int16_t second);
extern void (*Mf_onProgram)(std::int16_t channel, std::int16_t data);
extern void (*Mf_onChannelPressure)(std::int16_t channel, std::int16_t data);
extern void (*Mf_onPitchBend)(std::int16_t channel, std::int16_t first, std::int16_t second);

// Variable-length items point into the message buffer, valid during the call.
// A sysex message begins with its 0xF0 byte.
extern void (*Mf_onSysex)(std::size_t length, const Byte* data);
extern void (*Mf_onArbitrary)(std::size_t length, const Byte* data);

// Meta events. The fixed fields are payload bytes taken as signed 8-bit values
// (a missing byte gives 0); tempo and sequence number are built from unsigned bytes.
extern void (*Mf_onSequenceNumber)(std::uint16_t number);
extern void (*Mf_onText)(std::int16_t type, std::size_t length, const Byte* data);
extern void (*Mf_onEndOfTrack)();
extern void (*Mf_onTempo)(std::uint32_t microsecondsPerQuarter);
extern void (*Mf_onSmpte)(std::int16_t hour, std::int16_t minute, std::int16_t second, std::int16_t frame,
                          std::int16_t fraction);
extern void (*Mf_onTimeSignature)(std::int16_t numerator, std::int16_t denominatorPower, std::int16_t clocksPerClick,
                                  std::int16_t thirtySecondsPer24Clocks);
extern void (*Mf_onKeySignature)(std::int16_t sharpsOrFlats, std::int16_t minor);
extern void (*Mf_onSequencerSpecific)(std::size_t length, const Byte* data);
extern void (*Mf_onMetaMisc)(std::int16_t type, std::size_t length, const Byte* data);

// Slide through the input to the first "MThd" instead of requiring it at the start.
extern bool Mf_scanForHeader;
// Hold an 0xF0 message that does not end in 0xF7 open for 0xF7 continuations.
extern bool Mf_keepSysexApart;

// Time of the event being reported, in ticks from the start of its track; wraps.
extern std::uint32_t Mf_currentTime;

// Reads the header and the announced number of tracks, calling the hooks.
void Mf_read();

// Empties every hook and turns both settings off (for a client that reads twice).
void Mf_clearHooks();

}  // namespace smfscore
