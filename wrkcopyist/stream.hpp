// The Copyist stream file, little-endian. A 254-byte header: uint16 track
// count, words 6 2 4, int16 key signature, words 4 4, 24 clef bytes, zeros.
// Then per track its 10-byte note records (int16 pitch, uint32 start, int32
// duration) closed by an end-of-track record whose duration is -1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wrkcopyist {

inline constexpr std::size_t kStreamHeaderSize = 254;
inline constexpr std::size_t kClefSlots = 24;
inline constexpr std::size_t kClefOffset = 14;
inline constexpr std::size_t kNoteRecordSize = 10;
// Tracks converted at most; later selected tracks are skipped.
inline constexpr std::uint16_t kMaxTracks = 16;

inline constexpr char kTreble = 't';
inline constexpr char kBass = 'b';
inline constexpr std::int32_t kEndOfTrack = -1;

using ClefTable = std::array<char, kClefSlots>;

constexpr ClefTable allTreble()
{
    ClefTable clefs{};
    clefs.fill(kTreble);
    return clefs;
}

struct StreamHeader {
    std::uint16_t trackCount = 0;
    std::int16_t keySig = 0;
    // One clef per converted track in conversion order; unused slots stay treble.
    ClefTable clefs = allTreble();
};

struct NoteRecord {
    std::int16_t pitch = 0;   // key minus 60
    std::uint32_t start = 0;  // Copyist units
    std::int32_t duration = 0;
};

using HeaderBytes = std::array<unsigned char, kStreamHeaderSize>;
using NoteBytes = std::array<unsigned char, kNoteRecordSize>;

// The header as it stands in the file, fixed words included.
HeaderBytes packHeader(const StreamHeader& header);

// Little-endian words at a place in a record.
inline void putWord(unsigned char* at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

inline void putDword(unsigned char* at, std::uint32_t value)
{
    putWord(at, static_cast<std::uint16_t>(value));
    putWord(at + 2, static_cast<std::uint16_t>(value >> 16));
}

// The conversions of every note are inline: a stream file holds millions.
inline NoteBytes packNote(const NoteRecord& note)
{
    NoteBytes bytes{};
    putWord(&bytes[0], static_cast<std::uint16_t>(note.pitch));
    putDword(&bytes[2], note.start);
    putDword(&bytes[6], static_cast<std::uint32_t>(note.duration));
    return bytes;
}

inline constexpr std::uint32_t kCopyistQuarter = 2520;
inline constexpr std::uint32_t kTicksQuarter = 120;
inline constexpr int kMiddleC = 60;

// Work-file ticks (120 to a quarter note) in Copyist units (2520 to a
// quarter), exact for every 24-bit time and 16-bit duration. The products
// are formed in 64 bits: 2520 times a 24-bit time exceeds 32 bits.
constexpr std::uint32_t copyistStart(std::uint32_t time)
{
    return static_cast<std::uint32_t>(std::uint64_t{time} * kCopyistQuarter / kTicksQuarter);
}

constexpr std::int32_t copyistDuration(std::uint16_t dur)
{
    return static_cast<std::int32_t>(std::uint64_t{dur} * kCopyistQuarter / kTicksQuarter);
}

// The note's key as a pitch relative to middle C (key 60).
constexpr std::int16_t copyistPitch(std::uint8_t key)
{
    return static_cast<std::int16_t>(key - kMiddleC);
}

}  // namespace wrkcopyist
