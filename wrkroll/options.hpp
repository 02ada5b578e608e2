// wrkroll's command line: the options -q (pixels per quarter note) and -d
// (ticks per quarter note), in any order, each with its value as the next
// word; the first other word is the first name, and every word from there on
// is a name ("--" ends the options, so that a name may begin with '-').
// A bad value or an unknown option ends the program with status 1.
#pragma once

#include <cstdint>
#include <vector>

#include "common/fatal.hpp"

namespace wrkroll {

struct Settings {
    std::uint16_t pixelsPerQuarter = 24;
    std::uint16_t division = 120;  // ticks per quarter note
};

struct CommandLine {
    Settings settings;
    // The program's name and the names, for the converters' start; ends with a null.
    std::vector<char*> names;
    int nameCount() const { return static_cast<int>(names.size()) - 1; }
};

CommandLine takeCommandLine(int argc, char** argv, const common::MessageForm& form);

}  // namespace wrkroll
