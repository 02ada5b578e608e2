/*
 * Builds SVG text in strings and passes it to the roll's output file, so that callers can gather
 * many elements per write.
 */
#include "wrkroll/svg.hpp"

#include "wrkroll/layout.hpp"

namespace wrkroll {

namespace {

constexpr std::size_t kFlushAt = 1 << 16;

}  // namespace

void put(Roll& roll, std::string_view text)
{
    roll.svg.write(text.data(), text.size());
}

void putWhenLong(Roll& roll, std::string& text)
{
    if (text.size() < kFlushAt)
        return;
    put(roll, text);
    // Emptied so that the caller can go on appending without sending the same text twice.
    text.clear();
}

void attribute(std::string& out, std::string_view name, std::uint64_t hundredths)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendLength(out, hundredths);
    out += '"';
}

void textElement(std::string& out, std::uint64_t x, std::uint64_t y, std::string_view text)
{
    out += "<text";
    attribute(out, "x", x);
    attribute(out, "y", y);
    out += '>';
    out += text;
    out += "</text>\n";
}

}  // namespace wrkroll
