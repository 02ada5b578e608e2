// The two questions every program answers instead of doing its work: what it
// is for and how to call it ("--help"), and which version it is ("--version").
// Only that one argument, alone, asks them; every other command line runs the
// program as before, so a file of that name is still reached as "./--help".
#pragma once

#include <string_view>

namespace common {

struct About {
    std::string_view program;      // the name users type, e.g. "wrkexport"
    std::string_view title;        // the title line of the program's banner
    std::string_view usage;        // the usage lines, each ending in '\n'
    std::string_view description;  // what it does, its options and exit statuses
};

// The version of the tool set, shared by every program.
std::string_view version();

// When the command line is exactly "--help" or "--version", writes the answer
// on standard output and ends the program with status 0 (1, with a message,
// when standard output cannot be written). Returns otherwise. A program that
// takes options also answers a lone "-h" as "--help".
enum class ShortHelp { No, Yes };
void answerAbout(int argc, char** argv, const About& about, ShortHelp shortHelp = ShortHelp::No);

}  // namespace common
