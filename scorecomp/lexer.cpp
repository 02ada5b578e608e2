#include "scorecomp/lexer.hpp"

#include <array>
#include <new>

#include "common/binfile.hpp"
#include "common/console.hpp"
#include "score/language.hpp"

namespace scorecomp {

namespace {

// ---- character classes (ASCII only: bytes above 0x7F are invalid characters)

bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool isLower(int c) { return c >= 'a' && c <= 'z'; }
bool isLetter(int c) { return isUpper(c) || isLower(c); }
bool isWordChar(int c) { return isLetter(c) || isDigit(c) || c == '#' || c == '_'; }
int lowerOf(int c) { return isUpper(c) ? c - 'A' + 'a' : c; }
int upperOf(int c) { return isLower(c) ? c - 'a' + 'A' : c; }

int hexDigit(int c)
{
    if (isDigit(c))
        return c - '0';
    c = lowerOf(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// ---- keyword table: sorted by text, with an index from the first letter

struct Keyword {
    std::string_view text;
    int code;
};

constexpr Keyword kKeywords[] = {
    {"BEND", TOK_BEND},       {"CCONT", TOK_CCONT},     {"CPARAM", TOK_CPARAM}, {"DXCPARAM", TOK_DXCPARAM},
    {"DXPARAM", TOK_DXPARAM}, {"END", TOK_END},         {"FINAL", TOK_FINAL},   {"KEY", TOK_KEY},
    {"METRO", TOK_METRO},     {"NOTE", TOK_NOTE},       {"NOTED", TOK_NOTED},   {"PARAM", TOK_PARAM},
    {"PATCH", TOK_PATCH},     {"POFF", TOK_POFF},       {"REST", TOK_REST},     {"SIG", TOK_SIG},
    {"TIE", TOK_TIE},         {"VCO", TOK_VCO},
};

// The index below finds a letter's keywords as one run of the table.
constexpr bool isSorted()
{
    for (std::size_t k = 1; k < std::size(kKeywords); ++k)
        if (!(kKeywords[k - 1].text < kKeywords[k].text))
            return false;
    return true;
}
static_assert(isSorted());

struct LetterGroup {
    std::uint8_t first = 0;
    std::uint8_t count = 0;
};

constexpr std::array<LetterGroup, 26> makeKeywordIndex()
{
    std::array<LetterGroup, 26> index{};
    for (std::size_t k = 0; k < std::size(kKeywords); ++k) {
        LetterGroup& group = index[static_cast<std::size_t>(kKeywords[k].text[0] - 'A')];
        if (group.count == 0)
            group.first = static_cast<std::uint8_t>(k);
        ++group.count;
    }
    return index;
}

constexpr std::array<LetterGroup, 26> kKeywordIndex = makeKeywordIndex();

// ---- input levels: 0 the main file, 1 the include file

struct Level {
    common::InFile file;
    std::uint32_t count = 0;  // lines read from this file
    bool ended = false;       // a 0x1A byte ended its text
};

constexpr std::string_view kIncludeWord = "include";
constexpr char kEndOfText = 0x1A;
using score::kMaxDecimal;
using score::kMaxHex;
// Returned by the scanner when it read a new line and must start again.
constexpr int kRescan = 0;

std::array<Level, 2> levels;
int level = 0;
std::string line;         // the current line, its LF (if any) included
std::string previous;     // the line before it, without its line end
std::string nextLine;     // where the next line is read, then swapped in
std::size_t scanPos = 0;  // just after the last token handed to the parser
std::string includeName;
bool ended = false;
bool startOfLine = false;
std::uint32_t invalidLine = 0;

std::string text;  // of the last word or string
std::int16_t value = 0;
int key = 0;       // the key that pitch names are read in

struct NameQueue {
    std::array<std::string, 2> entries;
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t count = 0;
} names;

void pushName(std::string_view name)
{
    if (names.count == names.entries.size()) {
        names.read = (names.read + 1) % names.entries.size();
        --names.count;
    }
    names.entries[names.write].assign(name);
    names.write = (names.write + 1) % names.entries.size();
    ++names.count;
}

// Reads the rest of a line into `into` (see readRawLine), taking the bytes
// the file has buffered a run at a time.
bool readLineInto(Level& in, std::string& into)
{
    for (;;) {
        std::string_view bytes = in.file.buffered();
        if (bytes.empty()) {
            if (in.file.error())
                reportError("cannot read the score file");
            in.ended = true;
            return !into.empty();
        }
        std::size_t n = 0;
        while (n < bytes.size() && bytes[n] != '\n' && bytes[n] != kEndOfText)
            ++n;
        into.append(bytes.data(), n);
        if (n == bytes.size()) {
            in.file.skip(n);
            continue;
        }
        char stop = bytes[n];
        in.file.skip(n + 1);
        if (stop == kEndOfText) {
            in.ended = true;
            return !into.empty();
        }
        if (!into.empty() && into.back() == '\r')
            into.pop_back();
        into.push_back('\n');
        return true;
    }
}

// Reads one line of any length into `into`, LF or CR LF ending it (kept as
// LF); a 0x1A byte ends the file's text. False when no character was left.
bool readRawLine(Level& in, std::string& into)
{
    into.clear();
    if (in.ended)
        return false;
    try {
        return readLineInto(in, into);
    } catch (const std::bad_alloc&) {
        reportError("unable to get memory\n");
    }
}

// The previous line is the current one without its line end.
void keepAsPrevious(bool byCopy)
{
    if (byCopy)
        previous.assign(line);
    else
        previous.swap(line);
    if (!previous.empty() && previous.back() == '\n')
        previous.pop_back();
}

std::size_t skipBlanks(std::size_t p)
{
    while (p < line.size() && isBlank(line[p]))
        ++p;
    return p;
}

[[noreturn]] void includeError(std::size_t at, std::string_view message)
{
    scanPos = at;
    reportError(message);
}

// An include line: "@", blanks, "include", one separating character, blanks,
// then the file name up to a tab, CR, LF or the end of the line.
void takeIncludeLine()
{
    std::size_t p = 1;
    if (level == 1)
        includeError(p, "cannot handle nested includes");
    p = skipBlanks(p);
    std::size_t matched = 0;
    while (matched < kIncludeWord.size() && p < line.size() && line[p] == kIncludeWord[matched])
        ++p, ++matched;
    if (p < line.size())
        ++p;  // the character that ended the comparison
    if (matched < kIncludeWord.size())
        includeError(p, "improper include declaration");
    p = skipBlanks(p);
    if (p == line.size())
        includeError(p, "no file in include directive");
    std::size_t end = line.find_first_of("\t\r\n", p);
    if (end == std::string::npos)
        end = line.size();
    includeName.assign(line, p, end - p);

    level = 1;
    levels[1].count = 0;
    levels[1].ended = false;
    if (!levels[1].file.openReadable(includeName)) {
        std::uint32_t at = levels[0].count;
        common::err().print("line %d: can't find include file <%s>\n", at, includeName);
        leave(statusOfLine(at));
    }
}

// ---- tokens

int scanWord(std::size_t& p)
{
    while (p < line.size() && isWordChar(line[p])) {
        if (text.size() == score::kMaxWord) {
            ++p;  // the character after the limit is dropped, and ends the word
            break;
        }
        text.push_back(line[p++]);
    }
    bool named = isUpper(text[0]) ? score::parsePitchName(text, key, value) : parseDurationName(text, value);
    if (named)
        return isUpper(text[0]) ? TOK_PITCH : TOK_DURATION;
    if (int code = lookupKeyword(text))
        return code;
    value = 0;
    pushName(text);
    return TOK_NAME;
}

// An invalid character (or "0x" without a digit) ends the input here.
int stopAtInvalid()
{
    invalidLine = currentLine();
    ended = true;
    value = 0;
    return kEndOfInput;
}

int scanNumber(std::size_t& p)
{
    bool hex = line[p] == '0' && p + 1 < line.size() && line[p + 1] == 'x';
    std::int32_t v = 0;
    bool tooBig = false;
    if (hex) {
        p += 2;
        if (p == line.size() || hexDigit(line[p]) < 0)
            return stopAtInvalid();
        for (; p < line.size() && hexDigit(line[p]) >= 0; ++p) {
            v = v * 16 + hexDigit(line[p]);
            if (v > kMaxHex)
                tooBig = true, v = kMaxHex + 1;
        }
    } else {
        for (; p < line.size() && isDigit(line[p]); ++p) {
            v = v * 10 + (line[p] - '0');
            if (v > kMaxDecimal)
                tooBig = true, v = kMaxDecimal + 1;
        }
    }
    if (tooBig)
        reportError("constant exceeds max integer");
    if (v == kMaxDecimal)
        reportWarning("constant equal to 32768");
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    return hex ? TOK_HEX : TOK_DECIMAL;
}

int scanString(std::size_t& p)
{
    std::size_t close = line.find('"', p + 1);
    if (close == std::string::npos)
        reportError("no close quote in string");
    text.assign(line, p + 1, close - p - 1);
    p = close + 1;
    return TOK_STRING;
}

// One token from position p, or kRescan after a comment line was passed.
int scanFrom(std::size_t& p)
{
    if (p == line.size())
        return TOK_EOL;
    char c = line[p];
    if (c == '\n' || c == '\r') {
        ++p;
        return TOK_EOL;
    }
    if (c == '"')
        return scanString(p);
    if (c == '#') {
        if (startOfLine) {
            readLine();
            return kRescan;
        }
        p = line.size();
        return TOK_EOL;
    }
    if (c == ',') {
        ++p;
        return TOK_COMMA;
    }
    if (isLetter(c))
        return scanWord(p);
    if (isDigit(c))
        return scanNumber(p);
    ++p;
    return stopAtInvalid();
}

}  // namespace

bool openSource(const std::string& path)
{
    levels[1].file.close();
    for (Level& in : levels)
        in.count = 0, in.ended = false;
    level = 0;
    key = 0;
    line.clear();
    previous.clear();
    scanPos = 0;
    includeName.clear();
    ended = false;
    startOfLine = false;
    invalidLine = 0;
    text.clear();
    value = 0;
    names.read = names.write = names.count = 0;
    return levels[0].file.openReadable(path);
}

int readLine()
{
    for (;;) {
        if (ended)
            return -1;
        Level& in = levels[static_cast<std::size_t>(level)];
        if (!readRawLine(in, nextLine)) {
            if (in.count > 0)
                keepAsPrevious(true);
            if (level == 1) {
                in.file.close();
                level = 0;
                continue;
            }
            ended = true;
            return -1;
        }
        if (in.count > 0)
            keepAsPrevious(false);
        line.swap(nextLine);
        scanPos = 0;
        startOfLine = true;
        ++in.count;
        if (line[0] == '@') {
            takeIncludeLine();
            continue;
        }
        return 1;
    }
}

int scanToken()
{
    for (;;) {
        if (ended)
            return kEndOfInput;
        text.clear();
        std::size_t p = skipBlanks(scanPos);
        if (startOfLine && (p == line.size() || line[p] == '\n')) {
            readLine();  // a blank line
            continue;
        }
        int token = scanFrom(p);
        if (token == kRescan)
            continue;
        scanPos = p;
        startOfLine = false;
        return token;
    }
}

std::int16_t tokenValue() { return value; }
std::string_view tokenText() { return text; }

std::string popName()
{
    if (names.count == 0)
        return {};
    std::string name = names.entries[names.read];
    names.read = (names.read + 1) % names.entries.size();
    --names.count;
    return name;
}

std::uint32_t currentLine() { return levels[static_cast<std::size_t>(level)].count; }
std::uint32_t invalidStopLine() { return invalidLine; }

bool parseDurationName(std::string_view word, std::int16_t& units)
{
    std::optional<std::int16_t> found = score::durationOfName(word);
    if (found)
        units = *found;
    return found.has_value();
}

void setKey(int k) { key = k; }

int lookupKeyword(std::string_view word)
{
    if (word.empty() || !isLetter(word[0]) || word.size() > 8)
        return 0;
    char upper[8];
    for (std::size_t k = 0; k < word.size(); ++k)
        upper[k] = static_cast<char>(upperOf(word[k]));
    std::string_view key(upper, word.size());
    const LetterGroup& group = kKeywordIndex[static_cast<std::size_t>(upper[0] - 'A')];
    for (std::size_t k = group.first; k < group.first + group.count; ++k) {
        if (kKeywords[k].text == key)
            return kKeywords[k].code;
    }
    return 0;
}

void printContext()
{
    common::TextOut& err = common::err();
    std::uint32_t count = currentLine();
    if (level == 1)
        err.print("include file <%s>\n", includeName);
    if (count > 1)
        err.print("[%d] %s\n", count - 1, previous);
    // The caret line: the text before the scan position, "^", the rest of the
    // line; a caret past the line feed stands in front of it.
    std::string_view shown = line;
    if (!shown.empty() && shown.back() == '\n')
        shown.remove_suffix(1);
    std::size_t at = scanPos < shown.size() ? scanPos : shown.size();
    err.print("[%d] %s^%s\n", count, shown.substr(0, at), shown.substr(at));
}

void reportError(std::string_view message)
{
    printContext();
    common::err().print("error: near line [%d]: %s\n", currentLine(), message);
    leave(statusOfLine(currentLine()));
}

void reportWarning(std::string_view message) { reportWarningAt(currentLine(), message); }

void reportWarningAt(std::uint32_t at, std::string_view message)
{
    common::err().print("warning: [%d]: %s\n", at, message);
}

void reportSyntaxError()
{
    printContext();
    common::err().print("syntax error near line [%d] \n", currentLine());
    leave(statusOfLine(currentLine()));
}

int statusOfLine(std::uint32_t at)
{
    if (at == 0)
        return 1;
    return at > 255 ? 255 : static_cast<int>(at);
}

void leave(int status)
{
    common::finish(status);
}

}  // namespace scorecomp
