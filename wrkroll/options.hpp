// wrkroll's settings, from its options: -q (pixels per quarter note) and -d
// (ticks per quarter note), before the names.
#pragma once

#include <cstdint>

#include "workfile/maps.hpp"

namespace wrkroll {

inline constexpr std::uint16_t kDefaultPixels = 24;
inline constexpr std::uint16_t kLargestPixels = 1000;

struct Settings {
    std::uint16_t pixelsPerQuarter = kDefaultPixels;
    std::uint16_t division = workfile::kDefaultDivision;  // ticks per quarter note
};

}  // namespace wrkroll
