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
bool textEnded = false;
// The input is taken in blocks and split into lines here.
constexpr std::size_t kBlockSize = 1 << 16;
char block[kBlockSize];
std::size_t blockPos = 0;
std::size_t blockFill = 0;
// The line as read, with its LF when it had one; its storage is reused from line to line.
std::string lineBuffer;

// Reads the next line into lineBuffer, dropping the CR of a CR LF. False when nothing is left.
bool readLine()
{
    lineBuffer.clear();
    while (!textEnded) {
        if (blockPos == blockFill) {
            blockPos = 0;
            blockFill = input->read(block, kBlockSize);
            if (blockFill == 0) {
                textEnded = true;
                break;
            }
        }
        const char* start = block + blockPos;
        std::size_t available = blockFill - blockPos;
        const void* lineEnd = std::memchr(start, '\n', available);
        std::size_t length = lineEnd ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - start) : available;
        if (const void* end = std::memchr(start, kEndOfText, length)) {
            lineBuffer.append(start, static_cast<std::size_t>(static_cast<const char*>(end) - start));
            textEnded = true;
            break;
        }
        lineBuffer.append(start, length);
        blockPos += length;
        if (lineEnd) {
            ++blockPos;
            if (!lineBuffer.empty() && lineBuffer.back() == '\r')
                lineBuffer.pop_back();
            lineBuffer.push_back('\n');
            return true;
        }
    }
    return !lineBuffer.empty();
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
    while (readLine()) {
        ++lineNumber;
        // Trimmed with its line end still on, a line keeps its trailing spaces;
        // only a last line without line end loses them.
        std::string_view text = trimSpaces(lineBuffer);
        if (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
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
