// The translator's driver: options, the input file, the fatal path and the exit.
#pragma once

#include <string>
#include <string_view>

#include "common/binfile.hpp"
#include "common/fatal.hpp"
#include "smfscore/settings.hpp"

namespace smfscore {

inline constexpr std::string_view kUsage = "syntax: smfscore [-b][-c][-p poff][-s scale][-t] <filename>\n";

// "fatal error: <message>" on standard error, status 1.
inline constexpr common::MessageForm kFatalForm = {"fatal error: %s\n"};
[[noreturn]] void fatalError(std::string_view message);

// Reads the command line into the settings and gives the input file name;
// a usage error or an invalid value ends the program.
std::string takeOptions(int argc, char** argv, Settings& settings);

// Opens the input file; ends the program when it cannot.
void openInput(common::InFile& input, const std::string& name);

// Ends a complete run: status 0, or 1 when standard output could not be written.
[[noreturn]] void finish();

}  // namespace smfscore
