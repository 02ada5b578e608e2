#include "wrkimport/scan.hpp"

namespace wrkimport {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads an optional sign and the digits after it from p; gives the end of
// the digits, or nullptr (and `into` unchanged) when no digit follows.
const char* signedDigits(const char* p, const char* end, std::uint32_t& into)
{
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end || !isDigit(*p))
        return nullptr;
    std::uint32_t value = 0;
    for (; p != end && isDigit(*p); ++p)
        value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    into = negative ? 0u - value : value;
    return p;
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

void ItemScan::skipWhiteSpace()
{
    while (at_ < text_.size() && isWhiteSpace(text_[at_]))
        ++at_;
}

bool ItemScan::readNumber(std::uint32_t& into)
{
    if (failed_)
        return false;
    skipWhiteSpace();
    const char* start = text_.data() + at_;
    const char* digitsEnd = signedDigits(start, text_.data() + text_.size(), into);
    failed_ = digitsEnd == nullptr;
    if (failed_)
        return false;
    at_ += static_cast<std::size_t>(digitsEnd - start);
    ++count_;
    return true;
}

ItemScan& ItemScan::number(std::uint16_t& into)
{
    std::uint32_t value = 0;
    if (readNumber(value))
        into = low16(value);
    return *this;
}

ItemScan& ItemScan::number(std::uint32_t& into)
{
    readNumber(into);
    return *this;
}

ItemScan& ItemScan::character(char& into)
{
    if (failed_)
        return *this;
    skipWhiteSpace();
    failed_ = at_ == text_.size();
    if (!failed_) {
        into = text_[at_++];
        ++count_;
    }
    return *this;
}

ItemScan& ItemScan::literal(char c)
{
    if (!failed_)
        failed_ = at_ == text_.size() || text_[at_] != c;
    if (!failed_)
        ++at_;
    return *this;
}

}  // namespace wrkimport
