// The compiler's command line and the end of a run.
#pragma once

#include <string>

#include "scorecomp/parser.hpp"

namespace scorecomp {

inline constexpr const char* kUsage = "scorecomp [-m] [-p poff] [-s scale] filename\n";

// Reads the options (-d, -m, -p poff, -s scale, in any order with the file name)
// into the builder's settings and gives the file name; a usage error or an
// invalid value ends the program with status 1.
std::string takeOptions(int argc, char** argv, Builder& b);

// Ends a run whose score was accepted: the output is flushed, and a score cut
// short by an invalid character is noted on standard error.
[[noreturn]] void finishCompilation(const Compilation& c);

}  // namespace scorecomp
