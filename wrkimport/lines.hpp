// The lines of an ASCII file as the section readers see them: LF or CR LF ends
// a line, a 0x1A byte ends the text, a ';' starts a comment, and lines that
// are empty once the comment is cut are passed over. Malformed lines are
// reported here with their line numbers.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/binfile.hpp"

namespace wrkimport {

// Lines read so far, comment and empty lines included: the number in messages.
extern std::uint32_t lineNumber;
// Syntax errors of the whole file; the fifteenth ends the program.
extern int errorCount;
inline constexpr int kMaxErrors = 15;
// The current significant line; empty once the input has ended.
extern std::string_view currentLine;

// Starts reading a new input from its first line.
void startInput(common::InFile& input);

// Moves to the next significant line; false, with currentLine empty, at the end of the input.
bool nextLine();

// The text without the space characters at its start and end (tabs stay).
std::string_view trimSpaces(std::string_view text);

// Reports one malformed line and counts it; the fifteenth ends the program.
void syntaxError(std::string_view message, std::string_view detail);

// "ERROR: first, second" and exit status 1; files are flushed and closed by the ending of the program.
[[noreturn]] void fatalError(std::string_view first, std::string_view second);

}  // namespace wrkimport
