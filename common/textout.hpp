// Buffered text output on a file descriptor, with printf-style formats that
// are interpreted by this class alone (no stdio on the hot path).
//
// Formats understand %d %u %ld %lu %c %s %x and %%, with an optional '0'
// flag and width ("%02x"). Integers of any width may be given to any integer
// conversion: %d prints the argument's value as signed, %u as unsigned.
// When line ends are CR LF, every '\n' written is sent as "\r\n".
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// One argument of TextOut::print, decayed to one of four kinds.
struct FormatArg {
    enum class Kind { Signed, Unsigned, Char, Text } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    std::string_view s;

    template <std::signed_integral T>
    FormatArg(T v) : kind(Kind::Signed), i(v) {}
    template <std::unsigned_integral T>
    FormatArg(T v) : kind(Kind::Unsigned), u(v) {}
    FormatArg(char c) : kind(Kind::Char), i(static_cast<unsigned char>(c)) {}
    FormatArg(std::string_view v) : kind(Kind::Text), s(v) {}
    FormatArg(const char* v) : kind(Kind::Text), s(v) {}
    FormatArg(const std::string& v) : kind(Kind::Text), s(v) {}
};

class TextOut {
public:
    enum class LineEnd { Lf, CrLf };

    TextOut(int fd, LineEnd lineEnd);
    ~TextOut();
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    // Opens (creating or truncating) a file for writing; false when it cannot be opened.
    bool open(const std::string& path, LineEnd lineEnd);
    // Flushes and closes; false when any write failed.
    bool close();

    void setLineEnd(LineEnd lineEnd) { lineEnd_ = lineEnd; }
    // Every flush of this stream flushes `other` first (stderr tied to stdout).
    void tie(TextOut* other) { tied_ = other; }
    // Flush after every print/put call (for the console's error stream).
    void setAutoFlush(bool on) { autoFlush_ = on; }

    void put(char c)
    {
        if (c == '\n' && lineEnd_ == LineEnd::CrLf)
            raw('\r');
        raw(c);
        if (autoFlush_)
            flush();
    }
    void put(std::string_view text);
    // The byte as it is, without line-end translation.
    void raw(char c)
    {
        if (fill_ == kBufferSize)
            drain();
        buffer_[fill_++] = c;
    }

    void putSigned(std::int64_t v);
    void putUnsigned(std::uint64_t v);

    template <typename... Args>
    void print(std::string_view format, const Args&... args)
    {
        const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
        printList(format, list, sizeof...(Args));
    }

    // Sends the buffer to the descriptor; false once any write has failed.
    bool flush();
    bool failed() const { return failed_; }
    int fd() const { return fd_; }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;

    void printList(std::string_view format, const FormatArg* args, std::size_t count);
    void putPadded(std::string_view digits, bool negative, char pad, int width);
    void drain();

    int fd_;
    LineEnd lineEnd_;
    bool ownsFd_ = false;
    bool failed_ = false;
    bool autoFlush_ = false;
    TextOut* tied_ = nullptr;
    std::size_t fill_ = 0;
    char buffer_[kBufferSize];
};

}  // namespace common
