/*
 * Turns raw bytes into escaped UTF-8, appending to what the caller's string already holds. Bytes
 * below 0x80 take the same path through the escapes in both append functions. From 0x80 up they
 * differ: one widens each byte to two, while the other first tries to copy a whole valid sequence
 * and widens a single byte where that fails. Text should pass through once, as a second pass would
 * escape the ampersands of the first. The length count works on the finished text and reads each
 * entity back as one character.
 */
#include "xml/text.hpp"

#include <cstdint>

namespace xml {

namespace {

constexpr char kUnholdable = '?';

// What a character below 0x80 becomes, or nothing when it stands for itself.
std::string_view escapeOf(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&apos;";
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return {};
    }
}

// Tab, LF and CR are below 0x20 too but have an escape, which is what exempts them; removing one
// of those cases would turn that character into '?'.
bool isUnholdable(unsigned char c)
{
    return c < 0x20 && escapeOf(static_cast<char>(c)).empty();
}

void appendAscii(std::string& out, char c)
{
    if (isUnholdable(static_cast<unsigned char>(c)))
        out += kUnholdable;
    else if (std::string_view escape = escapeOf(c); !escape.empty())
        out += escape;
    else
        out += c;
}

// A code point of U+0080 to U+07FF in its two UTF-8 bytes.
void appendTwoByte(std::string& out, unsigned code)
{
    // The upper bits go in the first byte and the low six in the second: 0xE9 becomes 0xC3 0xA9.
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of `bytes` of a
// character XML can hold, or 0. Overlong forms, surrogates, code points
// above U+10FFFF and U+FFFE/U+FFFF are not valid.
std::size_t utf8Length(std::string_view bytes)
{
    // Reads the first byte unchecked, so `bytes` must not be empty.
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    unsigned char lead = at(0);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // Length 0 here means a continuation byte with no lead, or a plain ASCII byte. The size test
    // refuses a sequence cut off by the end of the text before its missing bytes are read.
    if (length == 0 || lead > 0xF4 || bytes.size() < length)
        return 0;
    // Strips the length marker from the lead: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (!isContinuation(at(k)))
            return 0;
        code = code << 6 | (at(k) & 0x3F);
    }
    // Indexed by length, to refuse codes that fit a shorter form: 0xC0 0xAF decodes to 0x2F, below
    // the 0x80 that two bytes must reach.
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    bool nonCharacter = code == 0xFFFE || code == 0xFFFF;
    if (code < kSmallest[length] || code > 0x10FFFF || surrogate || nonCharacter)
        return 0;
    return length;
}

}  // namespace

void appendLatin1(std::string& out, std::string_view bytes)
{
    for (char c : bytes) {
        // Where char is signed, 0xE9 is negative and would pass as ASCII without this cast.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            appendAscii(out, c);
        else
            appendTwoByte(out, byte);
    }
}

void appendUtf8(std::string& out, std::string_view bytes)
{
    for (std::size_t k = 0; k < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[k]);
        if (byte < 0x80) {
            appendAscii(out, bytes[k++]);
            continue;
        }
        std::size_t length = utf8Length(bytes.substr(k));
        if (length == 0) {
            // Moves on by one byte only, so the bytes after it get their own chance: 0xE9 followed
            // by "t" at the end of a name gives an accented e and then a plain t.
            appendTwoByte(out, byte);
            ++k;
            continue;
        }
        out.append(bytes.substr(k, length));
        k += length;
    }
}

// Expects escaped text, as a bare '&' would swallow everything up to the next ';'. An entity
// counts as one character, and so does a multi-byte sequence, through its lead byte: "a&amp;b"
// gives 3.
std::size_t shownLength(std::string_view escaped)
{
    std::size_t n = 0;
    for (std::size_t k = 0; k < escaped.size(); ++k) {
        if (escaped[k] == '&') {
            std::size_t end = escaped.find(';', k);
            // Without a closing ';' the rest of the text counts as one character and the loop
            // ends.
            k = end == std::string_view::npos ? escaped.size() : end;
        } else if (isContinuation(static_cast<unsigned char>(escaped[k]))) {
            continue;
        }
        ++n;
    }
    return n;
}

}  // namespace xml
