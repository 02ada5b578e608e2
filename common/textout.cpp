#include "textout.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace common {

TextOut::TextOut(int fd, LineEnd lineEnd) : fd_(fd), lineEnd_(lineEnd) {}

TextOut::~TextOut()
{
    if (ownsFd_)
        close();
    else
        flush();
}

bool TextOut::open(const std::string& path, LineEnd lineEnd)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    fd_ = fd;
    ownsFd_ = true;
    failed_ = false;
    fill_ = 0;
    lineEnd_ = lineEnd;
    return true;
}

bool TextOut::close()
{
    bool ok = flush();
    if (ownsFd_) {
        if (::close(fd_) != 0)
            failed_ = true, ok = false;
        ownsFd_ = false;
        fd_ = -1;
    }
    return ok;
}

void TextOut::put(std::string_view text)
{
    for (char c : text) {
        if (c == '\n' && lineEnd_ == LineEnd::CrLf)
            raw('\r');
        raw(c);
    }
    if (autoFlush_)
        flush();
}

void TextOut::putSigned(std::int64_t v)
{
    // Negate in unsigned arithmetic so that the smallest value has no overflow.
    std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    if (v < 0)
        raw('-');
    putUnsigned(magnitude);
}

void TextOut::putUnsigned(std::uint64_t v)
{
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        raw(digits[--n]);
}

void TextOut::putPadded(std::string_view digits, bool negative, char pad, int width)
{
    int length = static_cast<int>(digits.size()) + (negative ? 1 : 0);
    if (negative && pad == '0')
        raw('-');
    for (; length < width; ++length)
        raw(pad);
    if (negative && pad != '0')
        raw('-');
    for (char c : digits)
        raw(c);
}

static std::string_view digitsOf(std::uint64_t v, unsigned base, char* end)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    char* p = end;
    do {
        *--p = kDigits[v % base];
        v /= base;
    } while (v != 0);
    return {p, static_cast<std::size_t>(end - p)};
}

void TextOut::printList(std::string_view format, const FormatArg* args, std::size_t count)
{
    std::size_t next = 0;
    for (std::size_t k = 0; k < format.size(); ++k) {
        char c = format[k];
        if (c != '%' || k + 1 == format.size()) {
            if (c == '\n' && lineEnd_ == LineEnd::CrLf)
                raw('\r');
            raw(c);
            continue;
        }
        c = format[++k];
        if (c == '%') {
            raw('%');
            continue;
        }
        char pad = ' ';
        int width = 0;
        if (c == '0')
            pad = '0', c = format[++k];
        while (c >= '0' && c <= '9' && k + 1 < format.size())
            width = width * 10 + (c - '0'), c = format[++k];
        while (c == 'l' && k + 1 < format.size())
            c = format[++k];
        const FormatArg& arg = next < count ? args[next++] : args[count];

        char scratch[24];
        char* end = scratch + sizeof scratch;
        switch (c) {
        case 'd':
        case 'u':
        case 'x': {
            bool negative = false;
            std::uint64_t magnitude;
            if (arg.kind == FormatArg::Kind::Unsigned)
                magnitude = arg.u;
            else if (c == 'd' && arg.i < 0)
                negative = true, magnitude = 0 - static_cast<std::uint64_t>(arg.i);
            else
                magnitude = static_cast<std::uint64_t>(arg.i);
            putPadded(digitsOf(magnitude, c == 'x' ? 16 : 10, end), negative, pad, width);
            break;
        }
        case 'c':
            raw(static_cast<char>(arg.kind == FormatArg::Kind::Unsigned ? arg.u : static_cast<std::uint64_t>(arg.i)));
            break;
        case 's':
            for (char t : arg.s) {
                if (t == '\n' && lineEnd_ == LineEnd::CrLf)
                    raw('\r');
                raw(t);
            }
            break;
        default:
            raw('%');
            raw(c);
            break;
        }
    }
    if (autoFlush_)
        flush();
}

void TextOut::drain()
{
    if (tied_)
        tied_->flush();
    std::size_t done = 0;
    while (!failed_ && done < fill_) {
        ssize_t n = ::write(fd_, buffer_ + done, fill_ - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failed_ = true;
        else
            done += static_cast<std::size_t>(n);
    }
    fill_ = 0;
}

bool TextOut::flush()
{
    if (fill_ > 0 || tied_)
        drain();
    return !failed_;
}

}  // namespace common
