#include "wrkcopyist/stream.hpp"

#include <iterator>

namespace wrkcopyist {

namespace {

constexpr std::uint32_t kCopyistQuarter = 2520;
constexpr std::uint32_t kTicksQuarter = 120;
constexpr int kMiddleC = 60;

// Words of the header whose meaning belongs to the Copyist program, by offset.
constexpr struct {
    std::size_t offset;
    std::uint16_t value;
} kFixedWords[] = {{2, 6}, {4, 2}, {6, 4}, {10, 4}, {12, 4}};
constexpr std::size_t kTrackCountOffset = 0;
constexpr std::size_t kKeySigOffset = 8;

// Sharps (positive) or flats (negative) by KeySig; 6 shares the value of 1.
constexpr std::int8_t kKeySigTable[12] = {0, -5, 2, -3, 4, -1, -5, 1, -4, 3, -2, 5};

void putWord(unsigned char* at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void putDword(unsigned char* at, std::uint32_t value)
{
    putWord(at, static_cast<std::uint16_t>(value));
    putWord(at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

HeaderBytes packHeader(const StreamHeader& header)
{
    HeaderBytes bytes{};
    putWord(&bytes[kTrackCountOffset], header.trackCount);
    for (const auto& word : kFixedWords)
        putWord(&bytes[word.offset], word.value);
    putWord(&bytes[kKeySigOffset], static_cast<std::uint16_t>(header.keySig));
    for (std::size_t k = 0; k < kClefSlots; ++k)
        bytes[kClefOffset + k] = static_cast<unsigned char>(header.clefs[k]);
    return bytes;
}

NoteBytes packNote(const NoteRecord& note)
{
    NoteBytes bytes{};
    putWord(&bytes[0], static_cast<std::uint16_t>(note.pitch));
    putDword(&bytes[2], note.start);
    putDword(&bytes[6], static_cast<std::uint32_t>(note.duration));
    return bytes;
}

// The products are formed in 64 bits: 2520 times a 24-bit time exceeds 32 bits.
std::uint32_t copyistStart(std::uint32_t time)
{
    return static_cast<std::uint32_t>(std::uint64_t{time} * kCopyistQuarter / kTicksQuarter);
}

std::int32_t copyistDuration(std::uint16_t dur)
{
    return static_cast<std::int32_t>(std::uint64_t{dur} * kCopyistQuarter / kTicksQuarter);
}

std::int16_t copyistPitch(std::uint8_t key)
{
    return static_cast<std::int16_t>(key - kMiddleC);
}

std::int16_t keySignatureWord(unsigned keySig)
{
    return keySig < std::size(kKeySigTable) ? kKeySigTable[keySig] : 0;
}

}  // namespace wrkcopyist
