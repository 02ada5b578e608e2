#include "wrkimport/lines.hpp"

#include <cstring>
#include <string>

#include "common/console.hpp"

namespace wrkimport {

namespace {

constexpr char kEndOfText = 0x1A;

// Takes the input's next buffered bytes as the chunk; false when the text has ended.
bool nextChunk(LineReader& r)
{
    if (r.textEnded)
        return false;
    std::string_view bytes = r.input.buffered();
    r.input.skip(bytes.size());
    if (bytes.empty()) {
        r.textEnded = true;
        return false;
    }
    if (const void* end = std::memchr(bytes.data(), kEndOfText, bytes.size())) {
        bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data()));
        r.textEnded = true;
    }
    r.next = bytes.data();
    r.chunkEnd = bytes.data() + bytes.size();
    return !bytes.empty();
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
        if (r.next == r.chunkEnd && !nextChunk(r)) {
            line = {r.lineBuffer, false};
            return !r.lineBuffer.empty();
        }
        const char* start = r.next;
        auto available = static_cast<std::size_t>(r.chunkEnd - r.next);
        const void* lineEnd = std::memchr(start, '\n', available);
        if (!lineEnd) {
            r.lineBuffer.append(start, available);
            r.next = r.chunkEnd;
            gathered = true;
            continue;
        }
        auto length = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - start);
        r.next += length + 1;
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

LineReader::LineReader(common::InFile& in) : input(in) {}

bool nextLineInFull(LineReader& r)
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
