// The score lexer: reads the source line by line with one level of include
// file, turns the current line into tokens for the parser, and owns the three
// diagnostic reports, since they show its state (line number, previous line,
// current line with a caret at the scan position).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/binfile.hpp"
#include "scorecomp/tokens.hpp"

namespace scorecomp {

// What a token request gives at the end of the input or at an invalid character.
inline constexpr int kEndOfInput = -1;

// An input level: 0 the main file, 1 the include file.
struct Level {
    common::InFile file;
    std::uint32_t count = 0;  // lines read from this file
    bool ended = false;       // a 0x1A byte ended its text
    // The bytes the file has buffered, taken line by line; the file is told
    // once the whole chunk is taken.
    std::string_view chunk;
    std::size_t at = 0;       // the first byte of the chunk not taken
    std::size_t textEnd = 0;  // the chunk's first 0x1A byte, or its size
};

// The texts of the two newest names, oldest first.
struct NameQueue {
    std::array<std::string, 2> entries;
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t count = 0;
};

// A line's text: a view into the chunk of a level when the chunk holds the
// line whole, with a byte after its LF; otherwise a copy in its own store,
// with the store's NUL after it. A view is copied before its chunk is given up.
struct LineText {
    std::string_view text;
    int level = -1;  // whose chunk holds the text; -1: the store
    std::string store;
};

// Everything the lexer knows of one compilation; a new one starts it afresh.
struct LexState {
    std::array<Level, 2> levels;
    int level = 0;
    LineText line;            // the current line, its LF (if any) included
    LineText previous;        // the line before it, without its line end
    LineText next;            // where the next line is read
    std::size_t scanPos = 0;  // just after the last token handed to the parser
    std::string includeName;
    bool ended = false;  // the main file is exhausted
    bool startOfLine = false;
    std::uint32_t invalidLine = 0;  // where an invalid character ended the input

    std::string_view text;   // of the last word or string, in the current line
    std::int16_t value = 0;  // of the last number, pitch name or duration name
    int key = 0;             // the key that pitch names are read in
    NameQueue names;
};

// Opens the main file; false when it cannot be opened for reading (a folder
// cannot).
bool openSource(LexState& ls, const std::string& path);

// Reads the next line, following include lines: 1 when a line is ready, -1 at
// the end of the input.
int readLine(LexState& ls);
// The next token's code, with its text and value set as the token requires.
int scanToken(LexState& ls);

inline std::int16_t tokenValue(const LexState& ls)
{
    return ls.value;
}
inline std::string_view tokenText(const LexState& ls)
{
    return ls.text;
}
// The name queue: a name joins it, dropping the oldest when two are held; the
// oldest leaves it (the empty text when there is none).
void pushName(LexState& ls, std::string_view name);
std::string popName(LexState& ls);
// The line count of the current input level.
std::uint32_t currentLine(const LexState& ls);
// The line of the invalid character that ended the input early, or 0.
std::uint32_t invalidStopLine(const LexState& ls);

// Word classification: false when the word is no duration name;
// lookupKeyword gives 0 for no keyword.
bool parseDurationName(std::string_view text, std::int16_t& units);
int lookupKeyword(std::string_view text);
// The key that pitch names are read in from now on (a key index, see keysig).
void setKey(LexState& ls, int key);

void printContext(const LexState& ls);
[[noreturn]] void reportError(const LexState& ls, std::string_view message);
void reportWarning(const LexState& ls, std::string_view message);
void reportWarningAt(std::uint32_t line, std::string_view message);
[[noreturn]] void reportSyntaxError(const LexState& ls);

// The exit status of a compilation that stopped at a line: the line number
// while it fits a status (1 to 255), 255 above that, never 0.
int statusOfLine(std::uint32_t line);

}  // namespace scorecomp
