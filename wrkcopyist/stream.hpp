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
NoteBytes packNote(const NoteRecord& note);

// Work-file ticks (120 to a quarter note) in Copyist units (2520 to a
// quarter), exact for every 24-bit time and 16-bit duration.
std::uint32_t copyistStart(std::uint32_t time);
std::int32_t copyistDuration(std::uint16_t dur);
// The note's key as a pitch relative to middle C (key 60).
std::int16_t copyistPitch(std::uint8_t key);

// The key signature word of a KeySig index (sharps positive, flats negative);
// an index outside the twelve keys gives 0.
std::int16_t keySignatureWord(unsigned keySig);

}  // namespace wrkcopyist
