#include "scorecomp/lexer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "common/binfile.hpp"
#include "common/console.hpp"
#include "common/names.hpp"
#include "score/language.hpp"

namespace scorecomp {

namespace {

// ---- character classes (ASCII only: bytes above 0x7F are invalid characters)

enum : std::uint8_t { kBlank = 1, kDigit = 2, kUpper = 4, kLower = 8, kWordMark = 16 };

// Every byte's classes, looked up once per character by the scanner's loops.
constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    classes[' '] = classes['\t'] = kBlank;
    for (int c = '0'; c <= '9'; ++c)
        classes[static_cast<std::size_t>(c)] = kDigit;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[static_cast<std::size_t>(c)] = kUpper;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[static_cast<std::size_t>(c)] = kLower;
    classes['#'] = classes['_'] = kWordMark;
    return classes;
}();

constexpr bool hasClass(int c, std::uint8_t mask)
{
    return (kClasses[static_cast<unsigned char>(c)] & mask) != 0;
}
constexpr bool isBlank(int c)
{
    return hasClass(c, kBlank);
}
constexpr bool isDigit(int c)
{
    return hasClass(c, kDigit);
}
constexpr bool isUpper(int c)
{
    return hasClass(c, kUpper);
}
constexpr bool isLower(int c)
{
    return hasClass(c, kLower);
}
constexpr bool isLetter(int c)
{
    return hasClass(c, kUpper | kLower);
}
constexpr bool isWordChar(int c)
{
    return hasClass(c, kUpper | kLower | kDigit | kWordMark);
}
constexpr int lowerOf(int c)
{
    return isUpper(c) ? c - 'A' + 'a' : c;
}
constexpr int upperOf(int c)
{
    return isLower(c) ? c - 'a' + 'A' : c;
}

int hexDigit(int c)
{
    if (isDigit(c))
        return c - '0';
    c = lowerOf(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// ---- keywords: the language's words, sorted by text, with an index from the first letter

using score::kKeywordText;

// The token of each keyword.
constexpr std::array<int, std::size(kKeywordText)> kKeywordCodes = [] {
    using K = score::Keyword;
    std::array<int, std::size(kKeywordText)> codes{};
    const std::pair<K, int> tokens[] = {
        {K::Bend, TOK_BEND},     {K::Cat, TOK_CAT},           {K::Ccont, TOK_CCONT},     {K::Chan, TOK_CHAN},
        {K::Cparam, TOK_CPARAM}, {K::Dxcparam, TOK_DXCPARAM}, {K::Dxparam, TOK_DXPARAM}, {K::End, TOK_END},
        {K::Final, TOK_FINAL},   {K::Kat, TOK_KAT},           {K::Key, TOK_KEY},         {K::Metro, TOK_METRO},
        {K::Note, TOK_NOTE},     {K::Noted, TOK_NOTED},       {K::Param, TOK_PARAM},     {K::Patch, TOK_PATCH},
        {K::Poff, TOK_POFF},     {K::Rest, TOK_REST},         {K::Sig, TOK_SIG},         {K::Tie, TOK_TIE},
        {K::Vco, TOK_VCO},
    };
    for (auto [keyword, code] : tokens)
        codes[static_cast<std::size_t>(keyword)] = code;
    return codes;
}();
static_assert(std::find(kKeywordCodes.begin(), kKeywordCodes.end(), 0) == kKeywordCodes.end());

// The index below finds a letter's keywords as one run of the table.
constexpr bool isSorted()
{
    for (std::size_t k = 1; k < std::size(kKeywordText); ++k)
        if (!(kKeywordText[k - 1] < kKeywordText[k]))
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
    for (std::size_t k = 0; k < std::size(kKeywordText); ++k) {
        LetterGroup& group = index[static_cast<std::size_t>(upperOf(kKeywordText[k][0]) - 'A')];
        if (group.count == 0)
            group.first = static_cast<std::uint8_t>(k);
        ++group.count;
    }
    return index;
}

constexpr std::array<LetterGroup, 26> kKeywordIndex = makeKeywordIndex();

// A word of at most eight characters as one number, a byte a character, its
// letters in upper case. No word holds a NUL byte, so two words of that length
// give the same number exactly when they are the same in any case.
constexpr std::size_t kPackedMax = 8;

constexpr std::array<std::uint8_t, 256> kUpperCase = [] {
    std::array<std::uint8_t, 256> upper{};
    for (std::size_t c = 0; c < upper.size(); ++c)
        upper[c] = static_cast<std::uint8_t>(upperOf(static_cast<int>(c)));
    return upper;
}();

constexpr std::uint64_t packUpper(std::string_view word)
{
    std::uint64_t packed = 0;
    for (char c : word)
        packed = packed << 8 | kUpperCase[static_cast<unsigned char>(c)];
    return packed;
}

constexpr std::array<std::uint64_t, std::size(kKeywordText)> kPackedKeywords = [] {
    std::array<std::uint64_t, std::size(kKeywordText)> packed{};
    for (std::size_t k = 0; k < std::size(kKeywordText); ++k)
        packed[k] = packUpper(kKeywordText[k]);
    return packed;
}();

static_assert(std::all_of(std::begin(kKeywordText), std::end(kKeywordText),
                          [](std::string_view k) { return k.size() <= kPackedMax; }));

// ---- lines

constexpr std::string_view kIncludeWord = "include";
constexpr char kEndOfText = 0x1A;
using score::kMaxDecimal;
using score::kMaxHex;
// Returned by the scanner when it read a new line and must start again.
constexpr int kRescan = 0;

void setStore(LineText& t, std::string_view text)
{
    t.store.assign(text);
    t.text = t.store;
    t.level = -1;
}

// The lines still viewed in a level's chunk are copied before it is given up.
void releaseChunk(LexState& ls, int level)
{
    for (LineText* t : {&ls.line, &ls.previous})
        if (t->level == level)
            setStore(*t, t->text);
}

// Takes the file's next buffered bytes as the level's chunk, telling the file
// that the last chunk was taken whole; false at the end of the file.
bool takeChunk(LexState& ls, Level& in)
{
    releaseChunk(ls, ls.level);
    in.file.skip(in.chunk.size());
    in.chunk = in.file.buffered();
    in.at = 0;
    if (in.chunk.empty()) {
        if (in.file.error())
            reportError(ls, "cannot read the score file");
        return false;
    }
    // A 0x1A byte ends the text, so a chunk's first one is the only one that matters.
    in.textEnd = std::min(in.chunk.find(kEndOfText), in.chunk.size());
    return true;
}

// Reads the rest of a line into `into` (see readRawLine), a chunk at a time.
bool readLineInto(LexState& ls, Level& in, std::string& into)
{
    for (;;) {
        if (in.at == in.chunk.size() && !takeChunk(ls, in)) {
            in.ended = true;
            return !into.empty();
        }
        std::string_view text = in.chunk.substr(in.at, in.textEnd - in.at);
        std::size_t n = std::min(text.find('\n'), text.size());
        into.append(text.data(), n);
        in.at += n;
        if (in.at == in.chunk.size())
            continue;
        char stop = in.chunk[in.at++];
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

// The next line as a view into the chunk, when the chunk holds it whole, LF
// and a byte after it included, and no CR comes before its LF.
bool takeWholeLine(const LexState& ls, Level& in, LineText& into)
{
    // An empty chunk may have no storage, which memchr may not be given.
    if (in.at == in.textEnd)
        return false;
    const char* start = in.chunk.data() + in.at;
    const void* lf = std::memchr(start, '\n', in.textEnd - in.at);
    if (lf == nullptr)
        return false;
    std::size_t size = static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
    if (in.at + size == in.chunk.size() || (size > 1 && start[size - 2] == '\r'))
        return false;
    into.text = std::string_view(start, size);
    into.level = ls.level;
    in.at += size;
    return true;
}

// Reads one line of any length into `into`, LF or CR LF ending it (kept as
// LF); a 0x1A byte ends the file's text. False when no character was left.
bool readRawLine(LexState& ls, Level& in, LineText& into)
{
    if (in.ended)
        return false;
    if (takeWholeLine(ls, in, into))
        return true;
    into.store.clear();
    try {
        bool read = readLineInto(ls, in, into.store);
        into.text = into.store;
        into.level = -1;
        return read;
    } catch (const std::bad_alloc&) {
        reportError(ls, "unable to get memory\n");
    }
}

// The current line's text without its line end.
std::string_view lineWithoutEnd(const LineText& line)
{
    std::string_view text = line.text;
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    return text;
}

// A line of its own store is copied, or its store handed over. Kept out of
// line, so that the view's few stores are made in readLine itself.
[[gnu::noinline]] void keepStoredAsPrevious(LexState& ls, bool byCopy)
{
    std::string_view text = lineWithoutEnd(ls.line);
    if (byCopy) {
        setStore(ls.previous, text);
        return;
    }
    ls.previous.store.swap(ls.line.store);
    ls.previous.text = std::string_view(ls.previous.store).substr(0, text.size());
    ls.previous.level = -1;
}

// The previous line is the current one without its line end; unless it is
// kept by copy, the current line's store is handed over.
void keepAsPrevious(LexState& ls, bool byCopy)
{
    if (ls.line.level < 0)
        return keepStoredAsPrevious(ls, byCopy);
    ls.previous.text = lineWithoutEnd(ls.line);
    ls.previous.level = ls.line.level;
}

// The next line becomes the current one.
void takeNextLine(LexState& ls)
{
    LineText& next = ls.next;
    if (next.level >= 0) {
        ls.line.text = next.text;
        ls.line.level = next.level;
        return;
    }
    ls.line.store.swap(next.store);
    ls.line.text = ls.line.store;
    ls.line.level = -1;
}

// Blanks from p; the line's LF or NUL ends them (see the scanner).
std::size_t skipBlanks(const LexState& ls, std::size_t p)
{
    const char* line = ls.line.text.data();
    if (p < ls.line.text.size()) {
        while (isBlank(line[p]))
            ++p;
    }
    return p;
}

[[noreturn]] void includeError(LexState& ls, std::size_t at, std::string_view message)
{
    ls.scanPos = at;
    reportError(ls, message);
}

// An include line: "@", blanks, "include", one separating character, blanks,
// then the file name up to a tab, CR, LF or the end of the line.
void takeIncludeLine(LexState& ls)
{
    std::string_view line = ls.line.text;
    std::size_t p = 1;
    if (ls.level == 1)
        includeError(ls, p, "cannot handle nested includes");
    p = skipBlanks(ls, p);
    std::size_t matched = 0;
    while (matched < kIncludeWord.size() && p < line.size() && line[p] == kIncludeWord[matched])
        ++p, ++matched;
    if (p < line.size())
        ++p;  // the character that ended the comparison
    if (matched < kIncludeWord.size())
        includeError(ls, p, "improper include declaration");
    p = skipBlanks(ls, p);
    if (p == line.size())
        includeError(ls, p, "no file in include directive");
    std::size_t end = line.find_first_of("\t\r\n", p);
    if (end == std::string::npos)
        end = line.size();
    ls.includeName.assign(line, p, end - p);

    Level& include = ls.levels[1];
    ls.level = 1;
    include.count = 0;
    include.ended = false;
    include.chunk = {};
    include.at = include.textEnd = 0;
    if (!include.file.openReadable(ls.includeName)) {
        std::uint32_t at = ls.levels[0].count;
        common::err().print("line %d: can't find include file <%s>\n", at, ls.includeName);
        common::finish(statusOfLine(at));
    }
}

// ---- tokens
//
// The scanner reads the current line by index. A line ends with its LF, or
// is followed by its store's NUL; neither has a class, so every loop over a
// class of characters that starts within the line ends there. A NUL byte
// within the line ends them as any invalid character.

// What the first character of a token begins.
enum Start : std::uint8_t {
    kInvalidStart,
    kLineEndStart,
    kQuoteStart,
    kHashStart,
    kCommaStart,
    kWordStart,
    kNumberStart
};

constexpr std::array<std::uint8_t, 256> kStarts = [] {
    std::array<std::uint8_t, 256> starts{};
    starts['\n'] = starts['\r'] = kLineEndStart;
    starts['"'] = kQuoteStart;
    starts['#'] = kHashStart;
    starts[','] = kCommaStart;
    for (std::size_t c = 0; c < starts.size(); ++c) {
        if (isLetter(static_cast<int>(c)))
            starts[c] = kWordStart;
        if (isDigit(static_cast<int>(c)))
            starts[c] = kNumberStart;
    }
    return starts;
}();

int scanWord(LexState& ls, std::size_t& p)
{
    const char* line = ls.line.text.data();
    std::size_t end = p;
    while (isWordChar(line[end]))
        ++end;
    // A word is cut at the limit; the character after the limit is dropped, and ends the word.
    std::size_t kept = std::min(end - p, score::kMaxWord);
    std::string_view text(line + p, kept);
    ls.text = text;
    p += kept < end - p ? kept + 1 : kept;
    bool named = isUpper(text[0]) ? score::parsePitchName(text, ls.key, ls.value) : parseDurationName(text, ls.value);
    if (named)
        return isUpper(text[0]) ? TOK_PITCH : TOK_DURATION;
    if (int code = lookupKeyword(text))
        return code;
    ls.value = 0;
    pushName(ls, text);
    return TOK_NAME;
}

// An invalid character (or "0x" without a digit) ends the input here.
int stopAtInvalid(LexState& ls)
{
    ls.invalidLine = currentLine(ls);
    ls.ended = true;
    ls.value = 0;
    return kEndOfInput;
}

int scanNumber(LexState& ls, std::size_t& p)
{
    const char* line = ls.line.text.data();
    bool hex = line[p] == '0' && line[p + 1] == 'x';
    std::int32_t v = 0;
    bool tooBig = false;
    if (hex) {
        p += 2;
        if (hexDigit(line[p]) < 0)
            return stopAtInvalid(ls);
        for (; hexDigit(line[p]) >= 0; ++p) {
            v = v * 16 + hexDigit(line[p]);
            if (v > kMaxHex)
                tooBig = true, v = kMaxHex + 1;
        }
    } else {
        for (; isDigit(line[p]); ++p) {
            v = v * 10 + (line[p] - '0');
            if (v > kMaxDecimal)
                tooBig = true, v = kMaxDecimal + 1;
        }
    }
    if (tooBig)
        reportError(ls, "constant exceeds max integer");
    if (v == kMaxDecimal)
        reportWarning(ls, "constant equal to 32768");
    ls.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    return hex ? TOK_HEX : TOK_DECIMAL;
}

int scanString(LexState& ls, std::size_t& p)
{
    std::size_t close = ls.line.text.find('"', p + 1);
    if (close == std::string::npos)
        reportError(ls, "no close quote in string");
    ls.text = ls.line.text.substr(p + 1, close - p - 1);
    p = close + 1;
    return TOK_STRING;
}

// A '#' at the start of a line makes it a comment line; after a token it ends the line.
int scanHash(LexState& ls, std::size_t& p)
{
    if (ls.startOfLine) {
        readLine(ls);
        return kRescan;
    }
    p = ls.line.text.size();
    return TOK_EOL;
}

// One token from position p, or kRescan after a comment line was passed.
int scanFrom(LexState& ls, std::size_t& p)
{
    if (p == ls.line.text.size())
        return TOK_EOL;
    switch (kStarts[static_cast<unsigned char>(ls.line.text[p])]) {
    case kWordStart:
        return scanWord(ls, p);
    case kNumberStart:
        return scanNumber(ls, p);
    case kLineEndStart:
        ++p;
        return TOK_EOL;
    case kCommaStart:
        ++p;
        return TOK_COMMA;
    case kQuoteStart:
        return scanString(ls, p);
    case kHashStart:
        return scanHash(ls, p);
    default:
        break;
    }
    ++p;
    return stopAtInvalid(ls);
}

}  // namespace

bool openSource(LexState& ls, const std::string& path)
{
    return common::openSourceFile(ls.levels[0].file, path);
}

int readLine(LexState& ls)
{
    for (;;) {
        if (ls.ended)
            return -1;
        Level& in = ls.levels[static_cast<std::size_t>(ls.level)];
        if (!readRawLine(ls, in, ls.next)) {
            if (in.count > 0)
                keepAsPrevious(ls, true);
            if (ls.level == 1) {
                releaseChunk(ls, 1);
                in.file.close();
                ls.level = 0;
                continue;
            }
            ls.ended = true;
            return -1;
        }
        if (in.count > 0)
            keepAsPrevious(ls, false);
        takeNextLine(ls);
        ls.scanPos = 0;
        ls.startOfLine = true;
        ++in.count;
        if (ls.line.text[0] == '@') {
            takeIncludeLine(ls);
            continue;
        }
        return 1;
    }
}

int scanToken(LexState& ls)
{
    for (;;) {
        if (ls.ended)
            return kEndOfInput;
        ls.text = {};
        std::size_t p = skipBlanks(ls, ls.scanPos);
        if (ls.startOfLine && (p == ls.line.text.size() || ls.line.text[p] == '\n')) {
            readLine(ls);  // a blank line
            continue;
        }
        int token = scanFrom(ls, p);
        if (token == kRescan)
            continue;
        ls.scanPos = p;
        ls.startOfLine = false;
        return token;
    }
}

void pushName(LexState& ls, std::string_view name)
{
    NameQueue& names = ls.names;
    if (names.count == names.entries.size()) {
        names.read = (names.read + 1) % names.entries.size();
        --names.count;
    }
    names.entries[names.write].assign(name);
    names.write = (names.write + 1) % names.entries.size();
    ++names.count;
}

std::string popName(LexState& ls)
{
    NameQueue& names = ls.names;
    if (names.count == 0)
        return {};
    std::string name = names.entries[names.read];
    names.read = (names.read + 1) % names.entries.size();
    --names.count;
    return name;
}

std::uint32_t currentLine(const LexState& ls)
{
    return ls.levels[static_cast<std::size_t>(ls.level)].count;
}
std::uint32_t invalidStopLine(const LexState& ls)
{
    return ls.invalidLine;
}

bool parseDurationName(std::string_view word, std::int16_t& units)
{
    std::optional<std::int16_t> found = score::durationOfName(word);
    if (found)
        units = *found;
    return found.has_value();
}

void setKey(LexState& ls, int key)
{
    ls.key = key;
}

int lookupKeyword(std::string_view word)
{
    if (word.empty() || word.size() > kPackedMax || !isLetter(word[0]))
        return 0;
    const LetterGroup& group = kKeywordIndex[static_cast<std::size_t>(upperOf(word[0]) - 'A')];
    std::uint64_t packed = packUpper(word);
    for (std::size_t k = group.first; k < group.first + group.count; ++k) {
        if (packed == kPackedKeywords[k])
            return kKeywordCodes[k];
    }
    return 0;
}

void printContext(const LexState& ls)
{
    common::TextOut& err = common::err();
    std::uint32_t count = currentLine(ls);
    if (ls.level == 1)
        err.print("include file <%s>\n", ls.includeName);
    if (count > 1)
        err.print("[%d] %s\n", count - 1, ls.previous.text);
    // The caret line: the text before the scan position, "^", the rest of the
    // line up to its line feed; a caret past the line feed stands in front of
    // it, and the line feed follows, so that an empty line comes after.
    std::string_view shown = ls.line.text;
    if (!shown.empty() && shown.back() == '\n')
        shown.remove_suffix(1);
    if (ls.scanPos > shown.size()) {
        err.print("[%d] %s^\n\n", count, shown);
        return;
    }
    err.print("[%d] %s^%s\n", count, shown.substr(0, ls.scanPos), shown.substr(ls.scanPos));
}

void reportError(const LexState& ls, std::string_view message)
{
    printContext(ls);
    common::err().print("error: near line [%d]: %s\n", currentLine(ls), message);
    common::finish(statusOfLine(currentLine(ls)));
}

void reportWarning(const LexState& ls, std::string_view message)
{
    reportWarningAt(currentLine(ls), message);
}

void reportWarningAt(std::uint32_t at, std::string_view message)
{
    common::err().print("warning: [%d]: %s\n", at, message);
}

void reportSyntaxError(const LexState& ls)
{
    printContext(ls);
    common::err().print("syntax error near line [%d] \n", currentLine(ls));
    common::finish(statusOfLine(currentLine(ls)));
}

int statusOfLine(std::uint32_t at)
{
    if (at == 0)
        return 1;
    return at > 255 ? 255 : static_cast<int>(at);
}

}  // namespace scorecomp
