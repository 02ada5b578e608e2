// The byte values of the Standard MIDI File that its reader and
// its writer both know: the chunk types, the status bytes that are
// not channel messages, and the meta event types with fields of their own.
#pragma once

#include <cstdint>
#include <string_view>

namespace smf {

inline constexpr std::string_view kHeaderId = "MThd";
inline constexpr std::string_view kTrackId = "MTrk";

inline constexpr std::uint8_t kSysex = 0xF0;
inline constexpr std::uint8_t kSysexEscape = 0xF7;
inline constexpr std::uint8_t kMeta = 0xFF;

enum MetaType : std::uint8_t {
    kSequenceNumber = 0x00,
    kText = 0x01,
    kTrackName = 0x03,
    kLastTextType = 0x0F,
    kEndOfTrack = 0x2F,
    kSetTempo = 0x51,
    kSmpte = 0x54,
    kTimeSignature = 0x58,
    kKeySignature = 0x59,
    kSequencerSpecific = 0x7F,
};

}  // namespace smf
