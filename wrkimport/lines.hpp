// The lines of an ASCII file as the section readers see them: LF or CR LF ends
// a line, a 0x1A byte ends the text, a ';' starts a comment, and lines that
// are empty once the comment is cut are passed over. Malformed lines are
// reported here with their line numbers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/binfile.hpp"
#include "common/converter.hpp"
#include "common/fatal.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    const char* next = nullptr;  // the rest of the chunk
    const char* chunkEnd = nullptr;
    bool textEnded = false;
    std::string lineBuffer;
};

// The text without the space characters at its start and end (tabs stay).
std::string_view trimSpaces(std::string_view text);

// nextLine in full: any line, wherever it lies; nextLine takes the common ones itself.
bool nextLineInFull(LineReader& lines);

// The first line feed or ';' from p on, before end; nullptr when there is none.
inline const char* lineFeedOrComment(const char* p, const char* end)
{
#if defined(__SSE2__)
    // 32 bytes at a time while 32 remain, which mostly hold a whole line: one
    // pass for both bytes.
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i semicolons = _mm_set1_epi8(';');
    auto hitsIn16 = [&](const char* at) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeeds), _mm_cmpeq_epi8(bytes, semicolons));
        return static_cast<unsigned>(_mm_movemask_epi8(found));
    };
    for (; end - p >= 32; p += 32) {
        if (unsigned hits = hitsIn16(p) | hitsIn16(p + 16) << 16)
            return p + std::countr_zero(hits);
    }
#endif
    auto left = static_cast<std::size_t>(end - p);
    if (left == 0)
        return nullptr;
    const auto* lineFeed = static_cast<const char*>(std::memchr(p, '\n', left));
    auto before = static_cast<std::size_t>((lineFeed ? lineFeed : end) - p);
    const auto* semicolon = static_cast<const char*>(std::memchr(p, ';', before));
    return semicolon ? semicolon : lineFeed;
}

// Moves to the next significant line; false, with currentLine empty, at the
// end of the input. Inline for the common line, one that lies whole in the
// chunk, ends in a line feed, has no comment and starts with no blank.
inline bool nextLine(LineReader& r)
{
    const char* stop = lineFeedOrComment(r.next, r.chunkEnd);
    if (!stop || *stop != '\n')
        return nextLineInFull(r);
    std::string_view text(r.next, static_cast<std::size_t>(stop - r.next));
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (text.empty() || text.front() == ' ')
        return nextLineInFull(r);
    r.next = stop + 1;
    ++r.lineNumber;
    r.currentLine = text;
    return true;
}

// Reports one malformed line and counts it; the fifteenth ends the program.
void syntaxError(LineReader& lines, std::string_view message, std::string_view detail);

// Tells of a line whose value was changed to fit the work file; not counted as an error.
void warning(const LineReader& lines, std::string_view message);

// "ERROR: first, second" and exit status 1; the work file written so far stays.
[[noreturn]] void fatalError(LineReader& r, std::string_view first, std::string_view second);

}  // namespace wrkimport
