// The console of every program: standard output and standard error as
// buffered text streams (error tied to output, so a terminal shows them in
// order), answers to prompts read as lines, and the one way out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textout.hpp"

namespace common {

TextOut& out();
TextOut& err();

// From here on, what would go to standard output goes to standard error:
// for a program whose product is standard output itself.
void sendOutputToError();

// Reads one line from standard input without its line end (LF or CR LF); the
// end of the input gives what was read so far, and nothing when no character
// came before it.
std::optional<std::string> readAnswer();

// Writes a prompt on standard error and reads the answer.
std::optional<std::string> ask(std::string_view prompt);

// Flushes both console streams and ends the program with the status.
[[noreturn]] void quit(int status);

// Ends a program whose product is its standard output: with the status once
// that output is all written, or with "cannot write standard output" and
// status 1 when it was lost (a full disk).
[[noreturn]] void finish(int status);

}  // namespace common
