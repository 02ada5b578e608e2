#include "wrkimport/lines.hpp"

#include <cstring>
#include <string>

#include "common/console.hpp"

namespace wrkimport {

std::uint32_t lineNumber = 0;
int errorCount = 0;
std::string_view currentLine;

namespace {

constexpr char kEndOfText = 0x1A;

common::InFile* input = nullptr;
// The input is taken in blocks and split into lines here. A 0x1A byte cuts
// its block short, and nothing after it is read.
constexpr std::size_t kBlockSize = 1 << 16;
char block[kBlockSize];
std::size_t blockPos = 0;
std::size_t blockFill = 0;
bool textEnded = false;
// A line that runs over the end of a block is put together here; its storage
// is reused from line to line. A line inside a block is seen where it stands.
std::string lineBuffer;

// Takes the next block; false when the text has ended.
bool nextBlock()
{
    if (textEnded)
        return false;
    blockPos = 0;
    blockFill = input->read(block, kBlockSize);
    if (const void* end = std::memchr(block, kEndOfText, blockFill)) {
        blockFill = static_cast<std::size_t>(static_cast<const char*>(end) - block);
        textEnded = true;
    }
    if (blockFill == 0)
        textEnded = true;
    return blockFill > 0;
}

struct RawLine {
    std::string_view text;  // without its line end, and without the CR of a CR LF
    bool hadLineEnd;
};

// The next line; false when nothing is left. A last line without LF keeps a CR it ends in.
bool readLine(RawLine& line)
{
    lineBuffer.clear();
    bool gathered = false;
    for (;;) {
        if (blockPos == blockFill && !nextBlock()) {
            line = {lineBuffer, false};
            return !lineBuffer.empty();
        }
        const char* start = block + blockPos;
        std::size_t available = blockFill - blockPos;
        const void* lineEnd = std::memchr(start, '\n', available);
        if (!lineEnd) {
            lineBuffer.append(start, available);
            blockPos = blockFill;
            gathered = true;
            continue;
        }
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - start);
        blockPos += length + 1;
        std::string_view text(start, length);
        if (gathered) {
            lineBuffer.append(start, length);
            text = lineBuffer;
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

void startInput(common::InFile& in)
{
    input = &in;
    textEnded = false;
    blockPos = blockFill = 0;
    lineNumber = 0;
    errorCount = 0;
    currentLine = {};
}

bool nextLine()
{
    RawLine line;
    while (readLine(line)) {
        ++lineNumber;
        // A line with its line end keeps its trailing spaces; only a last line without one loses them.
        std::string_view text = line.hadLineEnd ? trimLeadingSpaces(line.text) : trimSpaces(line.text);
        text = text.substr(0, text.find(';'));
        if (!text.empty()) {
            currentLine = text;
            return true;
        }
    }
    currentLine = {};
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

void syntaxError(std::string_view message, std::string_view detail)
{
    common::err().print("SYNTAX ERROR line %lu: %s\n %s\n", lineNumber, message, detail);
    if (++errorCount == kMaxErrors)
        fatalError("Too many errors", "Aborting.");
}

void fatalError(std::string_view first, std::string_view second)
{
    common::err().print("ERROR: %s, %s\n", first, second);
    common::quit(1);
}

}  // namespace wrkimport
