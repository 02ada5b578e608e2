// The measures of a meter map: where each begins, and the first measure from
// a given one on that begins at or after a given time, found without walking
// the measures between (a song may hold a hundred million measures of 1/32
// while a picture draws only those a pixel apart).
#pragma once

#include <cstdint>

#include "workfile/maps.hpp"

namespace workfile {

class MeasureWalk {
public:
    explicit MeasureWalk(const workfile::MeasureMap& map) : map_(map) {}

    // Where measure m (1 and up) begins, in 32nds of a tick.
    std::uint64_t start32(std::uint64_t m) const;
    // The first measure from m on that begins at or after start32.
    std::uint64_t firstFrom(std::uint64_t m, std::uint64_t start32) const;

private:
    // Measures of one meter: from `measure` (beginning at start32) up to `next`.
    struct Run {
        std::uint64_t measure;
        std::uint64_t start32;
        std::uint64_t length32;
        std::uint64_t next;
    };
    Run runOf(std::uint64_t m) const;

    const workfile::MeasureMap& map_;
};

}  // namespace workfile
