// Numbers and items of an ASCII file's lines. Every number is decimal, after
// optional blanks and an optional sign; it is kept modulo 2^32 and then cut to
// the width of its field, so "-1" gives 0xFFFF in 16 bits and 0xFF in 8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wrkimport {

// The low bits of a number for its field.
constexpr std::uint8_t low8(std::uint32_t v)
{
    return static_cast<std::uint8_t>(v);
}
constexpr std::uint16_t low16(std::uint32_t v)
{
    return static_cast<std::uint16_t>(v);
}

// A number at the start of the text after spaces and tabs, or 0 when there is none.
std::uint32_t leadingNumber(std::string_view text);

inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}
inline bool isWhiteSpace(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// The digits from p on folded into `value` modulo 2^32; gives their end, p
// itself when none is there. While four bytes remain they are looked at
// without a test of the end.
inline const char* digitRun(const char* p, const char* end, std::uint32_t& value)
{
    constexpr int kUnrolled = 4;
    while (end - p >= kUnrolled) {
        for (int k = 0; k < kUnrolled; ++k) {
            unsigned digit = static_cast<unsigned char>(p[k]) - unsigned{'0'};
            if (digit >= 10)
                return p + k;
            value = value * 10u + digit;
        }
        p += kUnrolled;
    }
    for (; p != end && isDigit(*p); ++p)
        value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    return p;
}

// Reads an optional sign and the digits after it from p; gives the end of
// the digits, or nullptr (and `into` unchanged) when no digit follows.
inline const char* signedDigits(const char* p, const char* end, std::uint32_t& into)
{
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end || !isDigit(*p))
        return nullptr;
    std::uint32_t value = 0;
    p = digitRun(p, end, value);
    into = negative ? 0u - value : value;
    return p;
}

// Reads a line's items left to right, as a format such as "%d %lu %c %d" would:
// numbers (each skipping white space first), single characters after white space,
// and literal characters that must follow at once. Once an item fails, the
// later ones are not read and keep their values; count() gives the number of
// numbers and characters read.
class ItemScan {
public:
    explicit ItemScan(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    ItemScan& number(std::uint16_t& into)
    {
        std::uint32_t value = 0;
        if (readNumber(value))
            into = low16(value);
        return *this;
    }
    ItemScan& number(std::uint32_t& into)
    {
        readNumber(into);
        return *this;
    }
    ItemScan& character(char& into)
    {
        if (failed_)
            return *this;
        // Mostly one blank, then the character: the white-space loop is passed by.
        if (p_ != end_ && *p_ == ' ')
            ++p_;
        if (p_ == end_ || isWhiteSpace(*p_))
            skipWhiteSpace();
        failed_ = p_ == end_;
        if (!failed_) {
            into = *p_++;
            ++count_;
        }
        return *this;
    }
    // A character that must come next, without blanks before it; it is not counted.
    ItemScan& literal(char c);

    int count() const { return count_; }

private:
    // Defined here so that a line's chain of items is scanned without a call per item.
    bool readNumber(std::uint32_t& into)
    {
        if (failed_)
            return false;
        // Mostly one blank, then a digit: the number without a sign is read at once.
        if (p_ != end_ && *p_ == ' ')
            ++p_;
        std::uint32_t value = 0;
        if (const char* digitsEnd = digitRun(p_, end_, value); digitsEnd != p_) {
            into = value;
            p_ = digitsEnd;
            ++count_;
            return true;
        }
        skipWhiteSpace();
        const char* digitsEnd = signedDigits(p_, end_, into);
        failed_ = digitsEnd == nullptr;
        if (failed_)
            return false;
        p_ = digitsEnd;
        ++count_;
        return true;
    }
    void skipWhiteSpace()
    {
        // Mostly one blank between items: tried once before the loop.
        if (p_ != end_ && *p_ == ' ')
            ++p_;
        while (p_ != end_ && isWhiteSpace(*p_))
            ++p_;
    }
    const char* p_;
    const char* end_;
    int count_ = 0;
    bool failed_ = false;
};

}  // namespace wrkimport
