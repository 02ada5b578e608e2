#include "wrkimport/scan.hpp"

namespace wrkimport {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads an optional sign and the digits after it from text[at]; false, with
// `at` unchanged, when no digit follows.
bool signedDigits(std::string_view text, std::size_t& at, std::uint32_t& into)
{
    std::size_t k = at;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
        negative = text[k++] == '-';
    if (k == text.size() || !isDigit(text[k]))
        return false;
    std::uint32_t value = 0;
    for (; k < text.size() && isDigit(text[k]); ++k)
        value = value * 10u + static_cast<std::uint32_t>(text[k] - '0');
    into = negative ? 0u - value : value;
    at = k;
    return true;
}

}  // namespace

std::uint32_t leadingNumber(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    std::uint32_t value = 0;
    return signedDigits(text, at, value) ? value : 0;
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
    failed_ = !signedDigits(text_, at_, into);
    count_ += failed_ ? 0 : 1;
    return !failed_;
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
