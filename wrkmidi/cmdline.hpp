// wrkmidi's command line: options first, then the names. "-d N" (or "-dN")
// sets the division, 1 to 32767; "--" ends the options; every word from the
// first name on is a name. The names go on, behind the program's own name,
// to the converters' shared rule for names, prompts, --help and --version.
#pragma once

#include <cstdint>
#include <vector>

#include "common/fatal.hpp"

namespace wrkmidi {

// Ticks per quarter note when -d is not given: scorecomp's default scale.
inline constexpr std::uint16_t kDefaultDivision = 120;
inline constexpr unsigned kMaxDivision = 32767;

struct CommandLine {
    std::uint16_t division = kDefaultDivision;
    std::vector<char*> args;  // the program's name, then the names

    int argc() const { return static_cast<int>(args.size()); }
    char** argv() { return args.data(); }
};

// An invalid division or an unknown option ends the program in the given
// form with status 1, before anything is written.
CommandLine takeCommandLine(int argc, char** argv, const common::MessageForm& form);

}  // namespace wrkmidi
