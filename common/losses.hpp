// What a converter's target could not hold, counted by kind and told after a
// complete conversion: one line a kind on standard error, "<program>: <count>
// <words>", the words for one or for many; nothing for a kind that did not occur.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console.hpp"

namespace common {

template <typename Kind, std::size_t N>
struct LossCounts {
    std::array<std::uint64_t, N> counts{};
    void add(Kind kind, std::uint64_t n = 1) { counts[static_cast<std::size_t>(kind)] += n; }
    std::uint64_t of(Kind kind) const { return counts[static_cast<std::size_t>(kind)]; }
};

struct LossLine {
    const char* one;   // after the count 1
    const char* many;  // after any other count
};

template <typename Kind, std::size_t N>
void reportLosses(std::string_view program, const std::array<LossLine, N>& lines, const LossCounts<Kind, N>& losses)
{
    for (std::size_t k = 0; k < N; ++k) {
        std::uint64_t n = losses.counts[k];
        if (n > 0)
            err().print(format<"%s: %lu %s\n">, program, n, n == 1 ? lines[k].one : lines[k].many);
    }
}

}  // namespace common
