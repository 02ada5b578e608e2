// The lines of an ASCII file as the section readers see them: LF or CR LF ends
// a line, a 0x1A byte ends the text, a ';' starts a comment, and lines that
// are empty once the comment is cut are passed over. Malformed lines are
// reported here with their line numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/binfile.hpp"
#include "common/converter.hpp"
#include "common/fatal.hpp"

namespace wrkimport {

// How wrkimport words its fatal messages: "ERROR: first, second".
inline constexpr common::MessageForm kFatalForm = {"ERROR: %s, %s\n"};
// Syntax errors of the whole file; the fifteenth ends the program.
inline constexpr int kMaxErrors = 15;

// The reading of one input's lines.
struct LineReader {
    explicit LineReader(common::InFile& in);

    common::InFile& input;
    // The run that a fatal error ends, its files closed; none when a test reads.
    common::Conversion* conversion = nullptr;
    // Lines read so far, comment and empty lines included: the number in messages.
    std::uint32_t lineNumber = 0;
    int errorCount = 0;
    // The current significant line; empty once the input has ended.
    std::string_view currentLine;

    // The input's bytes are split into lines where they stand in its buffer,
    // a chunk at a time; a 0x1A byte cuts its chunk short, and nothing after
    // it is read. A line that runs over the end of a chunk is put together in
    // lineBuffer, whose storage is reused from line to line.
    const char* next = nullptr;      // the rest of the chunk
    const char* chunkEnd = nullptr;
    bool textEnded = false;
    std::string lineBuffer;
};

// The text without the space characters at its start and end (tabs stay).
std::string_view trimSpaces(std::string_view text);

// nextLine for every line but those that nextLine takes itself.
bool nextLineFromAnyWhere(LineReader& lines);

// Moves to the next significant line; false, with currentLine empty, at the
// end of the input. Inline for the common line, one that lies whole in the
// chunk, ends in a line feed and is not empty once its comment is cut.
inline bool nextLine(LineReader& r)
{
    auto left = static_cast<std::size_t>(r.chunkEnd - r.next);
    const void* lineFeed = left > 0 ? std::memchr(r.next, '\n', left) : nullptr;
    if (!lineFeed)
        return nextLineFromAnyWhere(r);
    std::string_view text(r.next, static_cast<std::size_t>(static_cast<const char*>(lineFeed) - r.next));
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (text.empty() || text.front() == ' ' || text.front() == ';')
        return nextLineFromAnyWhere(r);
    r.next = static_cast<const char*>(lineFeed) + 1;
    ++r.lineNumber;
    r.currentLine = text.substr(0, text.find(';'));
    return true;
}

// Reports one malformed line and counts it; the fifteenth ends the program.
void syntaxError(LineReader& lines, std::string_view message, std::string_view detail);

// Tells of a line whose value was changed to fit the work file; not counted as an error.
void warning(const LineReader& lines, std::string_view message);

// "ERROR: first, second" and exit status 1; the work file written so far stays.
[[noreturn]] void fatalError(LineReader& r, std::string_view first, std::string_view second);

}  // namespace wrkimport
