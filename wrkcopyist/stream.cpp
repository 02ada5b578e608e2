#include "wrkcopyist/stream.hpp"

namespace wrkcopyist {

namespace {

// Words of the header whose meaning belongs to the Copyist program, by offset.
constexpr struct {
    std::size_t offset;
    std::uint16_t value;
} kFixedWords[] = {{2, 6}, {4, 2}, {6, 4}, {10, 4}, {12, 4}};
constexpr std::size_t kTrackCountOffset = 0;
constexpr std::size_t kKeySigOffset = 8;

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

}  // namespace wrkcopyist
