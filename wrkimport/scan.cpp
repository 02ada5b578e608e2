/*
 * Reads the number that begins a text and matches literal characters in an item scan.
 */
#include "wrkimport/scan.hpp"

namespace wrkimport {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::uint32_t leadingNumber(std::string_view text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && isBlank(*p))
        ++p;
    std::uint32_t value = 0;
    return signedDigits(p, end, value) ? value : 0;
}

ItemScan& ItemScan::literal(char c)
{
    // Fails at the end of the text too; p_ then stays put.
    if (!failed_)
        failed_ = p_ == end_ || *p_ != c;
    if (!failed_)
        ++p_;
    return *this;
}

}  // namespace wrkimport
