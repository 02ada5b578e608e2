// Standard MIDI File reader: a header chunk "MThd" (32-bit length, then format,
// track count and division as big-endian 16-bit words) and track chunks "MTrk"
// (32-bit length, then events, each a variable-length delta time and a message).
//
// The reader decodes and calls the operations of the hooks its client hands
// in; an operation the client does not override decodes and skips its item.
// The state of a reading lives in a MidiReading that the client holds, so a
// hook can read the current time from it. An error stops the reading: the
// reader calls Mf_onError with its message, keeps it with the byte offset in
// the reading's `failure`, and Mf_read returns false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace smf {

using Byte = unsigned char;

class MidiHooks {
public:
    virtual ~MidiHooks() = default;

    // The byte source: the next byte 0-255, or -1 at the end of the input.
    virtual int Mf_getc() = 0;
    // The same source a block at a time: the next bytes of the input, which
    // stay valid until the next call, empty at the end of the input. The
    // reader takes its bytes from here; by default a block of the one byte
    // that Mf_getc gives, so a client with its input in a buffer gives that.
    virtual std::span<const Byte> Mf_getBlock();
    virtual void Mf_onError(std::string_view /*message*/) {}
    virtual void Mf_onHeader(std::int16_t /*format*/, std::int16_t /*tracks*/, std::int16_t /*division*/) {}
    virtual void Mf_onTrackStart() {}
    virtual void Mf_onTrackEnd() {}

    // Channel messages: channel 0-15 and the data bytes as read (0-255); the
    // one-byte messages get their single data byte only.
    virtual void Mf_onNoteOff(std::int16_t /*channel*/, std::int16_t /*first*/, std::int16_t /*second*/) {}
    virtual void Mf_onNoteOn(std::int16_t /*channel*/, std::int16_t /*first*/, std::int16_t /*second*/) {}
    virtual void Mf_onKeyPressure(std::int16_t /*channel*/, std::int16_t /*first*/, std::int16_t /*second*/) {}
    virtual void Mf_onController(std::int16_t /*channel*/, std::int16_t /*first*/, std::int16_t /*second*/) {}
    virtual void Mf_onProgram(std::int16_t /*channel*/, std::int16_t /*data*/) {}
    virtual void Mf_onChannelPressure(std::int16_t /*channel*/, std::int16_t /*data*/) {}
    virtual void Mf_onPitchBend(std::int16_t /*channel*/, std::int16_t /*first*/, std::int16_t /*second*/) {}

    // Variable-length items point into the message buffer, valid during the call.
    // A sysex message begins with its 0xF0 byte.
    virtual void Mf_onSysex(std::size_t /*length*/, const Byte* /*data*/) {}
    virtual void Mf_onArbitrary(std::size_t /*length*/, const Byte* /*data*/) {}

    // Meta events. The fixed fields are payload bytes taken as signed 8-bit values
    // (a missing byte gives 0); tempo and sequence number are built from unsigned bytes.
    virtual void Mf_onSequenceNumber(std::uint16_t /*number*/) {}
    virtual void Mf_onText(std::int16_t /*type*/, std::size_t /*length*/, const Byte* /*data*/) {}
    virtual void Mf_onEndOfTrack() {}
    virtual void Mf_onTempo(std::uint32_t /*microsecondsPerQuarter*/) {}
    virtual void Mf_onSmpte(std::int16_t /*hour*/, std::int16_t /*minute*/, std::int16_t /*second*/,
                            std::int16_t /*frame*/, std::int16_t /*fraction*/)
    {
    }
    virtual void Mf_onTimeSignature(std::int16_t /*numerator*/, std::int16_t /*denominatorPower*/,
                                    std::int16_t /*clocksPerClick*/, std::int16_t /*thirtySecondsPer24Clocks*/)
    {
    }
    virtual void Mf_onKeySignature(std::int16_t /*sharpsOrFlats*/, std::int16_t /*minor*/) {}
    virtual void Mf_onSequencerSpecific(std::size_t /*length*/, const Byte* /*data*/) {}
    virtual void Mf_onMetaMisc(std::int16_t /*type*/, std::size_t /*length*/, const Byte* /*data*/) {}

private:
    Byte single_ = 0;
};

// How to read; all off unless the client turns them on.
struct MidiSettings {
    // Slide through the input to the first "MThd" instead of requiring it at the start.
    bool Mf_scanForHeader = false;
    // Hold an 0xF0 message that does not end in 0xF7 open for 0xF7 continuations.
    bool Mf_keepSysexApart = false;
    // Pass over a chunk of another type where a track chunk is expected,
    // instead of failing; it does not count as one of the announced tracks.
    bool Mf_passOverUnknownChunks = false;
    // When not 0, the input's length in bytes: a chunk whose length runs past
    // it fails before its body is read.
    std::uint64_t Mf_inputLength = 0;
};

// The message buffer shared by sysex, escapes and meta payloads. It grows by
// at least 128 bytes and at least half its size, so long messages stay linear;
// it is never shrunk, and starting a message only empties it.
struct MessageBuffer {
    std::unique_ptr<Byte[]> bytes;
    std::size_t size = 0;
    std::size_t fill = 0;
};

// The kinds of failure, for a client that words its own messages.
enum class MidiError : std::uint8_t {
    EndBeforeChunk,     // the input ends where a chunk identifier is expected
    WrongChunk,         // another identifier stands where one is required
    EndInChunk,         // the input ends inside a chunk
    ChunkPastEnd,       // a chunk's length runs past the input's length
    NoRunningStatus,    // a data byte where a status is expected, and none before it
    UnexpectedByte,     // a status byte that begins no event of a track
    SysexNotContinued,  // an open sysex message followed by no 0xF7 continuation
    NoTracks,           // the header announces no tracks
    OutOfMemory,
};

// What stopped a reading: its kind and message, how many bytes of the input
// had been taken when it was found, and where the chunk or event being read
// began (the event at its status byte).
struct MidiFailure {
    MidiError kind = MidiError::EndBeforeChunk;
    std::string message;
    std::uint64_t offset = 0;
    std::uint64_t at = 0;
    Byte byte = 0;  // the byte found, for UnexpectedByte
};

// The state of one reading.
struct MidiReading {
    MidiSettings settings;
    // Time of the event being reported, in ticks from the start of its track; wraps.
    std::uint32_t Mf_currentTime = 0;
    // Where the current chunk ends, as an offset in the input: the track ends
    // at the first event that reaches it, also one that runs past it.
    std::uint64_t chunkEnd = 0;
    Byte runningStatus = 0;
    bool sysexOpen = false;
    MessageBuffer message;
    // The block of input being taken: its bytes from `next` to `blockEnd` are
    // still to come, and blockEnd stands at offset `blockEndOffset` of the input.
    const Byte* next = nullptr;
    const Byte* blockEnd = nullptr;
    std::uint64_t blockEndOffset = 0;
    std::uint64_t itemStart = 0;  // where the chunk or event being read began
    MidiFailure failure;
};

// Reads the header and the announced number of tracks, calling the hooks;
// false when an error stopped the reading (see reading.failure).
bool Mf_read(MidiReading& reading, MidiHooks& hooks);

}  // namespace smf
