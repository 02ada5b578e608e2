#include "wrkimport/lines.hpp"

#include <string>

#include "common/console.hpp"

namespace wrkimport {

std::uint32_t lineNumber = 0;
int errorCount = 0;
std::string_view currentLine;

namespace {

constexpr int kEndOfText = 0x1A;

common::InFile* input = nullptr;
bool textEnded = false;
// The line as read, with its LF when it had one; reused from line to line.
std::string lineBuffer;

// Reads the next line into lineBuffer, dropping the CR of a CR LF. False when nothing is left.
bool readLine()
{
    lineBuffer.clear();
    if (textEnded)
        return false;
    for (;;) {
        int c = input->get();
        if (c < 0 || c == kEndOfText) {
            textEnded = true;
            return !lineBuffer.empty();
        }
        if (c == '\n') {
            if (!lineBuffer.empty() && lineBuffer.back() == '\r')
                lineBuffer.pop_back();
            lineBuffer.push_back('\n');
            return true;
        }
        lineBuffer.push_back(static_cast<char>(c));
    }
}

}  // namespace

void startInput(common::InFile& in)
{
    input = &in;
    textEnded = false;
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
        std::size_t cut = text.find_first_of(";\n");
        text = text.substr(0, cut);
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
