// The score lexer: reads the source line by line with one level of include
// file, turns the current line into tokens for the parser, and owns the three
// diagnostic reports, since they show its state (line number, previous line,
// current line with a caret at the scan position).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The token codes (TOK_END ... TOK_STRING), as the grammar declares them.
#include "scorecomp/grammar.hpp"

namespace scorecomp {

// What a token request gives at the end of the input or at an invalid character.
inline constexpr int kEndOfInput = -1;

// Opens the main file and resets the lexer for a new compilation; false when
// the file cannot be opened for reading (a folder cannot).
bool openSource(const std::string& path);

// Reads the next line, following include lines: 1 when a line is ready, -1 at
// the end of the input.
int readLine();
// The next token's code, with its text and value set as the token requires.
int scanToken();

std::int16_t tokenValue();
std::string_view tokenText();
// The oldest name in the name queue, which leaves the queue.
std::string popName();
// The line count of the current input level.
std::uint32_t currentLine();
// The line of the invalid character that ended the input early, or 0.
std::uint32_t invalidStopLine();

// Word classification: false when the word is no duration name;
// lookupKeyword gives 0 for no keyword.
bool parseDurationName(std::string_view text, std::int16_t& units);
int lookupKeyword(std::string_view text);
// The key that pitch names are read in from now on (a key index, see keysig).
void setKey(int key);

void printContext();
[[noreturn]] void reportError(std::string_view message);
void reportWarning(std::string_view message);
void reportWarningAt(std::uint32_t line, std::string_view message);
[[noreturn]] void reportSyntaxError();

// The exit status of a compilation that stopped at a line: the line number
// while it fits a status (1 to 255), 255 above that, never 0.
int statusOfLine(std::uint32_t line);
// The one way out: flushes standard output and ends with the status, or with
// "cannot write standard output" and status 1 when the output was lost.
[[noreturn]] void leave(int status);

}  // namespace scorecomp
