// The tables of the ASCII interchange file that its writers and its reader
// share: the section headers, the 29 [VARS] keys with the st_varsA field each
// one carries, and the event-kind letters of [STREAM] lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "workfile/records.hpp"

namespace asciifile {

inline constexpr std::string_view kVarsHeader = "[VARS]";
inline constexpr std::string_view kTrackHeader = "[TRACK]";
inline constexpr std::string_view kStreamHeader = "[STREAM]";
inline constexpr std::string_view kMeterMapHeader = "[METERMAP]";
inline constexpr std::string_view kTempoMapHeader = "[TEMPOMAP]";
inline constexpr std::string_view kSysxHeader = "[SYSX]";
inline constexpr std::string_view kEndHeader = "[END]";

// One [VARS] key: where its field lies in st_varsA, how wide it is, what it
// holds when the section leaves it out, and whether it is written signed.
struct VarsKey {
    std::string_view key;
    std::size_t offset;
    unsigned width;  // 1, 2 or 4 bytes
    std::uint32_t fallback;
    bool isSigned;  // written as a signed number of its width (PlayDelay)
};

// The keys in the order the writer puts them.
std::span<const VarsKey> varsKeys();
const VarsKey* findVarsKey(std::string_view key);

std::uint32_t getVar(const workfile::st_varsA& vars, const VarsKey& key);
// Stores the low bits of value that fit the field.
void setVar(workfile::st_varsA& vars, const VarsKey& key, std::uint32_t value);
// The record a [VARS] section starts from: zero but for the keys' defaults.
workfile::st_varsA defaultVars();

// One kind of [STREAM] event line.
struct EventKind {
    char letter;
    std::uint8_t statusBase;
    int dataCount;  // data numbers after the letter: 1, 2 or 3
};

// By status kind, from the note (0x90) on.
inline constexpr EventKind kEventKinds[] = {
    {'N', workfile::kNoteKind, 3},    {'K', workfile::kKeyPressureKind, 2},     {'C', workfile::kControllerKind, 2},
    {'P', workfile::kProgramKind, 1}, {'M', workfile::kChannelPressureKind, 1}, {'W', workfile::kPitchWheelKind, 2},
    {'X', workfile::kSystemKind, 1},
};

// The letter of a status kind (its high four bits, 0x90 to 0xF0).
constexpr char letterOfKind(std::uint8_t kind)
{
    return kEventKinds[(kind >> 4) - 9].letter;
}

std::span<const EventKind> eventKinds();
// The kind by the high four bits of a status byte; nothing below 0x90.
const EventKind* kindOfStatus(std::uint8_t stat);
const EventKind* kindOfLetter(char letter);

// A meter's note value (1, 2, 4 ... 32) as the power of two the record stores;
// any other value counts as 4.
std::uint8_t denCode(std::int32_t noteValue);

}  // namespace asciifile
