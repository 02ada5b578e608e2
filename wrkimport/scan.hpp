// Numbers and items of an ASCII file's lines. Every number is decimal, after
// optional blanks and an optional sign; it is kept modulo 2^32 and then cut to
// the width of its field, so "-1" gives 0xFFFF in 16 bits and 0xFF in 8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wrkimport {

// The low bits of a number for its field.
constexpr std::uint8_t low8(std::uint32_t v) { return static_cast<std::uint8_t>(v); }
constexpr std::uint16_t low16(std::uint32_t v) { return static_cast<std::uint16_t>(v); }

// A number at the start of the text after spaces and tabs, or 0 when there is none.
std::uint32_t leadingNumber(std::string_view text);

// Reads a line's items left to right, as a format such as "%d %lu %c %d" would:
// numbers (each skipping white space first), single characters after white space,
// and literal characters that must follow at once. Once an item fails, the
// later ones are not read and keep their values; count() gives the number of
// numbers and characters read.
class ItemScan {
public:
    explicit ItemScan(std::string_view text) : text_(text) {}

    ItemScan& number(std::uint16_t& into);
    ItemScan& number(std::uint32_t& into);
    ItemScan& character(char& into);
    // A character that must come next, without blanks before it; it is not counted.
    ItemScan& literal(char c);

    int count() const { return count_; }

private:
    bool readNumber(std::uint32_t& into);
    void skipWhiteSpace();

    std::string_view text_;
    std::size_t at_ = 0;
    int count_ = 0;
    bool failed_ = false;
};

}  // namespace wrkimport
