#include "wrkimport/lines.hpp"

#include <cstring>
#include <string>

#include "common/console.hpp"

namespace wrkimport {

namespace {

constexpr char kEndOfText = 0x1A;
constexpr std::size_t kBlockSize = 1 << 16;

// Takes the next block; false when the text has ended.
bool nextBlock(LineReader& r)
{
    if (r.textEnded)
        return false;
    r.blockPos = 0;
    r.blockFill = r.input.read(r.block.get(), kBlockSize);
    if (const void* end = std::memchr(r.block.get(), kEndOfText, r.blockFill)) {
        r.blockFill = static_cast<std::size_t>(static_cast<const char*>(end) - r.block.get());
        r.textEnded = true;
    }
    if (r.blockFill == 0)
        r.textEnded = true;
    return r.blockFill > 0;
}

struct RawLine {
    std::string_view text;  // without its line end, and without the CR of a CR LF
    bool hadLineEnd;
};

// The next line; false when nothing is left. A last line without LF keeps a CR it ends in.
bool readLine(LineReader& r, RawLine& line)
{
    r.lineBuffer.clear();
    bool gathered = false;
    for (;;) {
        if (r.blockPos == r.blockFill && !nextBlock(r)) {
            line = {r.lineBuffer, false};
            return !r.lineBuffer.empty();
        }
        const char* start = r.block.get() + r.blockPos;
        std::size_t available = r.blockFill - r.blockPos;
        const void* lineEnd = std::memchr(start, '\n', available);
        if (!lineEnd) {
            r.lineBuffer.append(start, available);
            r.blockPos = r.blockFill;
            gathered = true;
            continue;
        }
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - start);
        r.blockPos += length + 1;
        std::string_view text(start, length);
        if (gathered) {
            r.lineBuffer.append(start, length);
            text = r.lineBuffer;
        }
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        line = {text, true};
        return true;
    }
}

std::string_view trimLeadingSpaces(std::string_view text)
{
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

}  // namespace

LineReader::LineReader(common::InFile& in) : input(in), block(new char[kBlockSize]) {}

bool nextLine(LineReader& r)
{
    RawLine line;
    while (readLine(r, line)) {
        ++r.lineNumber;
        // A line with its line end keeps its trailing spaces; only a last line without one loses them.
        std::string_view text = line.hadLineEnd ? trimLeadingSpaces(line.text) : trimSpaces(line.text);
        text = text.substr(0, text.find(';'));
        if (!text.empty()) {
            r.currentLine = text;
            return true;
        }
    }
    r.currentLine = {};
    return false;
}

std::string_view trimSpaces(std::string_view text)
{
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

void syntaxError(LineReader& r, std::string_view message, std::string_view detail)
{
    common::err().print("SYNTAX ERROR line %lu: %s\n %s\n", r.lineNumber, message, detail);
    if (++r.errorCount == kMaxErrors)
        fatalError(r, "Too many errors", "Aborting.");
}

void warning(const LineReader& r, std::string_view message)
{
    common::err().print("WARNING line %lu: %s\n", r.lineNumber, message);
}

void fatalError(LineReader& r, std::string_view first, std::string_view second)
{
    if (r.conversion)
        common::abortConversion(*r.conversion, first, second);
    common::fatal(kFatalForm, first, second);
}

}  // namespace wrkimport
