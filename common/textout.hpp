// Buffered text output on a file descriptor, with printf-style formats that
// are interpreted by this class alone (no stdio on the hot path).
//
// Formats understand %d %u %ld %lu %c %s %x and %%, with an optional '0'
// flag and width ("%02x"). Integers of any width may be given to any integer
// conversion: %d prints the argument's value as signed, %u as unsigned.
// When line ends are CR LF, every '\n' written is sent as "\r\n".
//
// A format known while compiling is checked then: a call whose arguments do
// not match its conversions in number and kind does not compile (%d %u %x
// take integers, %c an integer or a char, %s text). As common::format<"...">
// it is also read into its steps then, so that printing it writes them
// straight out. A format chosen at run time is given as RunTimeFormat{text}
// and is not checked.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "binfile.hpp"

namespace common {

// Decimal digits written from the first on, each group of up to eight
// digits with 32-bit divisions: numbers below 1000 from a table, the others
// two digits at a time from a table of the pairs 00 to 99. The writers give
// the end of the digits; they may write a few bytes beyond it, but no more
// bytes in all than the digits or four, whichever is more: never more than
// 20, the longest number's.
namespace decimal_digits {

inline constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t k = 0; k < 100; ++k)
        pairs[2 * k] = static_cast<char>('0' + k / 10), pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
    return pairs;
}();

// The digits of the numbers below 1000, with their count in the fourth byte.
inline constexpr auto kBelow1000 = [] {
    std::array<std::array<char, 4>, 1000> numbers{};
    for (std::size_t v = 0; v < 1000; ++v) {
        std::size_t count = v < 10 ? 1 : v < 100 ? 2 : 3;
        for (std::size_t k = count, rest = v; k-- > 0; rest /= 10)
            numbers[v][k] = static_cast<char>('0' + rest % 10);
        numbers[v][3] = static_cast<char>(count);
    }
    return numbers;
}();

// Exactly two digits of v < 100.
inline char* two(char* p, std::uint32_t v)
{
    std::memcpy(p, &kPairs[2 * std::size_t{v}], 2);
    return p + 2;
}
inline char* four(char* p, std::uint32_t v)
{
    return two(two(p, v / 100), v % 100);
}
inline char* eight(char* p, std::uint32_t v)
{
    return four(four(p, v / 10000), v % 10000);
}
// As many digits as v needs, v < 1000, v < 10000 and v < 100000000.
inline char* upTo3(char* p, std::uint32_t v)
{
    std::memcpy(p, kBelow1000[v].data(), 4);
    return p + kBelow1000[v][3];
}
inline char* upTo4(char* p, std::uint32_t v)
{
    return v < 1000 ? upTo3(p, v) : four(p, v);
}
inline char* upTo8(char* p, std::uint32_t v)
{
    return v < 10000 ? upTo4(p, v) : four(upTo4(p, v / 10000), v % 10000);
}

// The digits of any number; the writers that TextOut uses. Most numbers
// written are below 1000, so those are told apart first.
inline char* write(char* p, std::uint32_t v)
{
    constexpr std::uint32_t kEightDigits = 100000000;
    if (v < 1000)
        return upTo3(p, v);
    return v < kEightDigits ? upTo8(p, v) : eight(upTo4(p, v / kEightDigits), v % kEightDigits);
}

inline char* write(char* p, std::uint64_t v)
{
    constexpr std::uint64_t kEightDigits = 100000000;
    if (v < 1000)
        return upTo3(p, static_cast<std::uint32_t>(v));
    if (v <= UINT32_MAX)
        return write(p, static_cast<std::uint32_t>(v));
    auto low = static_cast<std::uint32_t>(v % kEightDigits);
    std::uint64_t high = v / kEightDigits;
    // Above 2^32 a number has ten to twenty digits: the last eight, and up to twelve before them.
    if (high < kEightDigits)
        return eight(upTo8(p, static_cast<std::uint32_t>(high)), low);
    auto middle = static_cast<std::uint32_t>(high % kEightDigits);
    return eight(eight(upTo4(p, static_cast<std::uint32_t>(high / kEightDigits)), middle), low);
}

}  // namespace decimal_digits

// A short text held by value: the pieces of a line (a name, a number) that a
// writer makes and prints at once. %s writes it with one copy of a fixed
// size, without looking at its bytes; it notes whether it holds a line feed,
// which a stream with CR LF line ends must still write as such.
class ShortText {
public:
    // Room for the longest number: a sign and 20 digits.
    static constexpr std::size_t kCapacity = 22;
    // The most that %s writes of one: each line feed may take two bytes.
    static constexpr std::size_t kLongestOutput = 2 * kCapacity;

    ShortText() = default;
    // The text, cut to kCapacity bytes.
    explicit ShortText(std::string_view s)
    {
        size_ = static_cast<std::uint8_t>(std::min(s.size(), kCapacity));
        std::memcpy(text_, s.data(), size_);
        lineFeed_ = std::string_view(text_, size_).find('\n') != std::string_view::npos;
    }
    template <std::unsigned_integral T>
    static ShortText decimal(T v)
    {
        ShortText t;
        t.size_ = static_cast<std::uint8_t>(decimal_digits::write(t.text_, std::uint64_t{v}) - t.text_);
        return t;
    }
    template <std::signed_integral T>
    static ShortText decimal(T v)
    {
        ShortText t;
        // The magnitude in unsigned arithmetic, so that the smallest value has no overflow.
        auto magnitude = static_cast<std::uint64_t>(std::int64_t{v});
        if (v < 0)
            t.text_[0] = '-', magnitude = 0 - magnitude;
        char* digits = t.text_ + (v < 0 ? 1 : 0);
        t.size_ = static_cast<std::uint8_t>(decimal_digits::write(digits, magnitude) - t.text_);
        return t;
    }

    std::string_view view() const { return {text_, size_}; }
    bool holdsLineFeed() const { return lineFeed_; }

    // Writes the text at p, with room for kLongestOutput bytes, and gives its
    // end; with crlf, each line feed as CR LF. Without a line feed the whole
    // storage goes in, and what follows the text is overwritten by what
    // comes next.
    char* writeTo(char* p, bool crlf) const
    {
        if (lineFeed_ && crlf) {
            for (char c : view()) {
                if (c == '\n')
                    *p++ = '\r';
                *p++ = c;
            }
            return p;
        }
        std::memcpy(p, text_, kCapacity);
        return p + size_;
    }

private:
    char text_[kCapacity] = {};
    std::uint8_t size_ = 0;
    bool lineFeed_ = false;
};

// One argument of TextOut::print, decayed to one of four kinds.
struct FormatArg {
    enum class Kind { Signed, Unsigned, Char, Text } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    std::string_view s;

    template <std::signed_integral T>
    FormatArg(T v) : kind(Kind::Signed), i(v)
    {
    }
    template <std::unsigned_integral T>
    FormatArg(T v) : kind(Kind::Unsigned), u(v)
    {
    }
    FormatArg(char c) : kind(Kind::Char), i(static_cast<unsigned char>(c)) {}
    FormatArg(std::string_view v) : kind(Kind::Text), s(v) {}
    FormatArg(const char* v) : kind(Kind::Text), s(v) {}
    FormatArg(const std::string& v) : kind(Kind::Text), s(v) {}
    FormatArg(const ShortText& v) : kind(Kind::Text), s(v.view()) {}
};

// The kind of FormatArg that an argument of type T becomes.
template <typename T>
constexpr FormatArg::Kind formatArgKind()
{
    if constexpr (std::same_as<T, char>)
        return FormatArg::Kind::Char;
    else if constexpr (std::signed_integral<T>)
        return FormatArg::Kind::Signed;
    else if constexpr (std::unsigned_integral<T>)
        return FormatArg::Kind::Unsigned;
    else
        return FormatArg::Kind::Text;
}

// Whether an argument of this kind fits a conversion letter. A '%' with an
// unknown letter writes itself, so it takes any argument.
constexpr bool fitsConversion(char conversion, FormatArg::Kind kind)
{
    using Kind = FormatArg::Kind;
    switch (conversion) {
    case 'd':
    case 'u':
    case 'x':
        return kind == Kind::Signed || kind == Kind::Unsigned;
    case 'c':
        return kind != Kind::Text;
    case 's':
        return kind == Kind::Text;
    default:
        return true;
    }
}

// One piece of a format: text without line feeds, a line feed, or a
// conversion. A '%' with an unknown letter is a conversion too: it takes an
// argument and writes the '%' and the letter.
struct FormatStep {
    enum class Kind : std::uint8_t { Text, LineFeed, Conversion };
    Kind kind = Kind::Text;
    char conversion = 0;
    char pad = ' ';
    int width = 0;
    std::size_t at = 0;      // text: where it starts in the format
    std::size_t length = 0;  // text: how many characters
    std::size_t arg = 0;     // conversion: which argument, counted in the format
};

// Reads the step of the format that starts at format[k] and moves k past it.
constexpr FormatStep readFormatStep(std::string_view format, std::size_t& k)
{
    constexpr int kWidestField = 1 << 16;
    const std::size_t size = format.size();
    FormatStep step;
    if (format[k] == '\n') {
        step.kind = FormatStep::Kind::LineFeed;
        ++k;
        return step;
    }
    // A '%' that ends the format is plain text.
    if (format[k] != '%' || k + 1 == size) {
        step.at = k;
        do
            ++k;
        while (k < size && format[k] != '%' && format[k] != '\n');
        step.length = k - step.at;
        return step;
    }
    char c = format[++k];
    if (c == '%') {
        step.at = k++;
        step.length = 1;
        return step;
    }
    if (c == '0' && k + 1 < size)
        step.pad = '0', c = format[++k];
    while (c >= '0' && c <= '9' && k + 1 < size) {
        if (step.width < kWidestField)
            step.width = step.width * 10 + (c - '0');
        c = format[++k];
    }
    while (c == 'l' && k + 1 < size)
        c = format[++k];
    step.kind = FormatStep::Kind::Conversion;
    step.conversion = c;
    ++k;
    return step;
}

// A type whose objects write their own text for %s, as ShortText does: at
// most T::kLongestOutput bytes, written by writeTo(p, crlf) at p with that
// room, which gives their end; with crlf, each line feed as CR LF.
template <typename T>
concept WritesItself = requires(const T& t, char* p, bool crlf)
{
    {
        t.writeTo(p, crlf)
        } -> std::same_as<char*>;
    {
        T::kLongestOutput
        } -> std::convertible_to<std::size_t>;
};

// The longest output of %s with an argument of type T, when the type tells it; else 0.
template <typename T>
constexpr std::size_t sizedTextLength()
{
    if constexpr (WritesItself<T>)
        return T::kLongestOutput;
    else
        return 0;
}

// The longest output of a step that is known whatever its argument, or 0
// for a step that checks the room as it writes. The sized steps are text,
// line feeds, %c, %d and %u without a width, and %s of an argument whose
// longest output is textLength (see sizedTextLength).
constexpr std::size_t sizedLength(const FormatStep& step, std::size_t textLength = 0)
{
    constexpr std::size_t kSignAndDigits = 21;
    switch (step.kind) {
    case FormatStep::Kind::Text:
        return step.length;
    case FormatStep::Kind::LineFeed:
        return 2;
    case FormatStep::Kind::Conversion:
        break;
    }
    if (step.conversion == 'c')
        return 1;
    if (step.conversion == 's')
        return textLength;
    bool decimal = step.conversion == 'd' || step.conversion == 'u';
    return decimal && step.width == 0 ? kSignAndDigits : 0;
}

// Whether arguments of these kinds fit the conversions of the format, in number and kind.
template <std::size_t N>
constexpr bool fitsFormat(std::string_view format, const std::array<FormatArg::Kind, N>& kinds)
{
    std::size_t arg = 0;
    for (std::size_t k = 0; k < format.size();) {
        FormatStep step = readFormatStep(format, k);
        if (step.kind != FormatStep::Kind::Conversion)
            continue;
        if (arg == N || !fitsConversion(step.conversion, kinds[arg]))
            return false;
        ++arg;
    }
    return arg == N;
}

template <typename... Args>
constexpr bool formatFits(std::string_view format)
{
    return fitsFormat(format, std::array<FormatArg::Kind, sizeof...(Args)>{formatArgKind<Args>()...});
}

// Named so that a compiler's message says what is wrong; reaching it while compiling is the error.
inline void theFormatDoesNotFitItsArguments() {}

// A format known while compiling, checked against the types of the arguments of its call.
template <typename... Args>
struct CheckedFormat {
    std::string_view text;

    template <typename T>
    requires std::convertible_to<const T&, std::string_view>
    consteval CheckedFormat(const T& format) : text(format)
    {
        if (!formatFits<Args...>(text))
            theFormatDoesNotFitItsArguments();
    }
};

// A format chosen at run time: printed as it is, without a check.
struct RunTimeFormat {
    std::string_view text;
};

// The text of a format as a template argument.
template <std::size_t N>
struct FormatText {
    char chars[N] = {};
    consteval FormatText(const char (&text)[N])
    {
        for (std::size_t k = 0; k < N; ++k)
            chars[k] = text[k];
    }
    constexpr std::string_view view() const { return {chars, N - 1}; }
};

// A format read into its steps while compiling.
template <FormatText F>
struct Format {
    static constexpr std::string_view text = F.view();

    static constexpr std::size_t countSteps()
    {
        std::size_t n = 0;
        for (std::size_t k = 0; k < text.size(); ++n)
            readFormatStep(text, k);
        return n;
    }
    static constexpr std::size_t stepCount = countSteps();

    static constexpr std::array<FormatStep, stepCount> readSteps()
    {
        std::array<FormatStep, stepCount> read{};
        std::size_t arg = 0;
        for (std::size_t k = 0, n = 0; k < text.size(); ++n) {
            read[n] = readFormatStep(text, k);
            if (read[n].kind == FormatStep::Kind::Conversion)
                read[n].arg = arg++;
        }
        return read;
    }
    static constexpr std::array<FormatStep, stepCount> steps = readSteps();

    // A run of sized steps is given its room in the buffer once, at its first
    // step, and written unchecked. At the first step of each run: the room
    // the run needs with arguments of these types; 0 elsewhere.
    template <typename... Args>
    static constexpr std::array<std::size_t, stepCount> readRooms()
    {
        constexpr std::array<std::size_t, sizeof...(Args) + 1> textLengths = {sizedTextLength<Args>()..., 0};
        auto length = [&](const FormatStep& step) {
            return sizedLength(step, step.kind == FormatStep::Kind::Conversion ? textLengths[step.arg] : 0);
        };
        std::array<std::size_t, stepCount> found{};
        for (std::size_t n = 0; n < stepCount; ++n) {
            if (length(steps[n]) == 0 || (n > 0 && length(steps[n - 1]) > 0))
                continue;
            for (std::size_t k = n; k < stepCount && length(steps[k]) > 0; ++k)
                found[n] += length(steps[k]);
        }
        return found;
    }
    template <typename... Args>
    static constexpr std::array<std::size_t, stepCount> rooms = readRooms<Args...>();
};

template <FormatText F>
inline constexpr Format<F> format{};

class TextOut : public Flushable {
public:
    enum class LineEnd { Lf, CrLf };

    TextOut(int fd, LineEnd lineEnd);
    ~TextOut();
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    // Opens (creating or truncating) a file for writing; false when it cannot be opened.
    bool open(const std::string& path, LineEnd lineEnd);
    // Writes to a descriptor that stays another's to close.
    void attach(int fd, LineEnd lineEnd);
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
        if (next_ == buffer_ + kBufferSize)
            drain();
        *next_++ = c;
    }

    void putSigned(std::int64_t v);
    void putUnsigned(std::uint64_t v);

    template <typename... Args>
    void print(CheckedFormat<std::type_identity_t<Args>...> format, const Args&... args)
    {
        print(RunTimeFormat{format.text}, args...);
    }

    template <typename... Args>
    void print(RunTimeFormat format, const Args&... args)
    {
        const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
        printList(format.text, list, sizeof...(Args));
    }

    template <FormatText F, typename... Args>
    void print(Format<F>, const Args&... args) requires(formatFits<Args...>(Format<F>::text))
    {
        using Plan = Format<F>;
        const std::tuple<const Args&...> list(args...);
        {
            Cursor cursor(*this);
            [&]<std::size_t... I>(std::index_sequence<I...>)
            {
                (cursor.template fixedStep<Plan::steps[I], Plan::template rooms<Args...>[I]>(Plan::text, list), ...);
            }
            (std::make_index_sequence<Plan::stepCount>{});
        }
        if (autoFlush_)
            flush();
    }

    // Sends the buffer to the descriptor; false once any write has failed.
    bool flush() override;
    bool failed() const { return failed_; }
    int fd() const { return fd_; }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;

    // A write position held in a local variable while one call writes many
    // bytes. A store through a char pointer may change any member as far as
    // the compiler knows, so writing through next_ would load and store it for
    // every byte; the cursor keeps the position in a register and brings next_
    // up to date once, when it goes.
    class Cursor {
    public:
        explicit Cursor(TextOut& out)
            : out_(out), crlf_(out.lineEnd_ == LineEnd::CrLf), p_(out.next_), end_(out.buffer_ + kBufferSize)
        {
        }
        ~Cursor() { out_.next_ = p_; }
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        // The bytes as they are.
        void raw(char c)
        {
            if (p_ == end_)
                p_ = out_.spill(p_);
            *p_++ = c;
        }
        void raw(std::string_view s)
        {
            // An empty view may have no storage at all, which memcpy may not be given.
            if (s.empty())
                return;
            if (static_cast<std::size_t>(end_ - p_) >= s.size()) {
                std::memcpy(p_, s.data(), s.size());
                p_ += s.size();
                return;
            }
            for (char c : s)
                raw(c);
        }
        // The bytes, each line feed as CR LF in that mode.
        void text(char c)
        {
            if (c == '\n' && crlf_)
                raw('\r');
            raw(c);
        }
        void text(std::string_view s);
        void putSigned(std::int64_t v);
        void putUnsigned(std::uint64_t v);
        void step(std::string_view format, const FormatStep& step, const FormatArg& arg);
        // A step known while compiling, written without looking at what it is.
        // A step with a room makes sure of it; sized steps write unchecked
        // within it (see Format::rooms), the others check as they write.
        template <FormatStep S, std::size_t Room, typename Args>
        [[gnu::always_inline]] void fixedStep(std::string_view format, const Args& args)
        {
            static_assert(Room <= kBufferSize, "a format whose fixed text does not fit the buffer");
            if constexpr (Room > 0)
                makeRoom(Room);
            if constexpr (S.kind == FormatStep::Kind::Text) {
                std::memcpy(p_, format.data() + S.at, S.length);
                p_ += S.length;
            } else if constexpr (S.kind == FormatStep::Kind::LineFeed) {
                if (crlf_)
                    *p_++ = '\r';
                *p_++ = '\n';
            } else {
                fixedConversion<S>(std::get<S.arg>(args));
            }
        }

    private:
        static constexpr std::size_t kMaxDigits = 20;
        static std::string_view hexDigits(std::uint64_t v, char* end);

        // At least n bytes of room from p_ on.
        void makeRoom(std::size_t n)
        {
            if (static_cast<std::size_t>(end_ - p_) < n)
                p_ = out_.spill(p_);
        }
        template <FormatStep S, typename T>
        [[gnu::always_inline]] void fixedConversion(const T& arg)
        {
            if constexpr (S.conversion == 'c') {
                *p_++ = static_cast<char>(arg);
            } else if constexpr (S.conversion == 's' && WritesItself<T>) {
                // Within the room of its run (see Format::rooms).
                p_ = arg.writeTo(p_, crlf_);
            } else if constexpr (sizedLength(S) > 0 && std::unsigned_integral<T>) {
                p_ = decimal(p_, arg);
            } else if constexpr (sizedLength(S) > 0 && S.conversion == 'd' && sizeof(T) <= 4) {
                // The magnitude in unsigned arithmetic, so that the smallest value has no overflow.
                using Unsigned = std::make_unsigned_t<T>;
                auto magnitude = static_cast<Unsigned>(arg);
                if (arg < 0)
                    *p_++ = '-', magnitude = static_cast<Unsigned>(0u - static_cast<std::uint32_t>(magnitude));
                p_ = decimal(p_, magnitude);
            } else {
                convert(S, FormatArg(arg));
            }
        }
        // The digits of v at p, without a check of room; gives their end.
        template <std::unsigned_integral T>
        static char* decimal(char* p, T v)
        {
            if constexpr (sizeof(T) <= 4)
                return decimal_digits::write(p, static_cast<std::uint32_t>(v));
            else
                return decimal_digits::write(p, static_cast<std::uint64_t>(v));
        }
        void convert(const FormatStep& step, const FormatArg& arg);
        void padded(std::string_view digits, bool negative, char pad, int width);

        TextOut& out_;
        const bool crlf_;
        char* p_;
        char* const end_;
    };

    void printList(std::string_view format, const FormatArg* args, std::size_t count);
    void drain();
    // Sends the buffer filled up to `at`; gives where writing goes on.
    char* spill(char* at);

    int fd_;
    LineEnd lineEnd_;
    bool ownsFd_ = false;
    bool failed_ = false;
    bool autoFlush_ = false;
    TextOut* tied_ = nullptr;
    // Where the next byte goes in the buffer: the bytes before it are to be sent.
    char* next_ = buffer_;
    char buffer_[kBufferSize];
};

inline void TextOut::Cursor::text(std::string_view s)
{
    if (!crlf_)
        return raw(s);
    for (char c : s)
        text(c);
}

inline std::string_view TextOut::Cursor::hexDigits(std::uint64_t v, char* end)
{
    constexpr char kDigits[] = "0123456789abcdef";
    char* p = end;
    do {
        *--p = kDigits[v & 0x0F];
        v >>= 4;
    } while (v != 0);
    return {p, static_cast<std::size_t>(end - p)};
}

inline void TextOut::Cursor::putSigned(std::int64_t v)
{
    // Negate in unsigned arithmetic so that the smallest value has no overflow.
    std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    if (v < 0)
        raw('-');
    putUnsigned(magnitude);
}

inline void TextOut::Cursor::putUnsigned(std::uint64_t v)
{
    makeRoom(kMaxDigits);
    p_ = decimal(p_, v);
}

// The digits right-aligned in `width`: padded with spaces before the sign, or with zeros after it.
inline void TextOut::Cursor::padded(std::string_view digits, bool negative, char pad, int width)
{
    int length = static_cast<int>(digits.size()) + (negative ? 1 : 0);
    if (negative && pad == '0')
        raw('-');
    for (; length < width; ++length)
        raw(pad);
    if (negative && pad != '0')
        raw('-');
    raw(digits);
}

[[gnu::always_inline]] inline void TextOut::Cursor::convert(const FormatStep& step, const FormatArg& arg)
{
    char scratch[kMaxDigits];
    char* end = scratch + sizeof scratch;
    switch (step.conversion) {
    case 'd':
    case 'u':
    case 'x': {
        bool negative = false;
        std::uint64_t magnitude;
        if (arg.kind == FormatArg::Kind::Unsigned)
            magnitude = arg.u;
        else if (step.conversion == 'd' && arg.i < 0)
            negative = true, magnitude = 0 - static_cast<std::uint64_t>(arg.i);
        else
            magnitude = static_cast<std::uint64_t>(arg.i);
        if (step.width == 0 && step.conversion != 'x') {
            if (negative)
                raw('-');
            return putUnsigned(magnitude);
        }
        std::string_view digits =
            step.conversion == 'x' ? hexDigits(magnitude, end) : std::string_view(scratch, decimal(scratch, magnitude));
        padded(digits, negative, step.pad, step.width);
        break;
    }
    case 'c':
        raw(static_cast<char>(arg.kind == FormatArg::Kind::Unsigned ? arg.u : static_cast<std::uint64_t>(arg.i)));
        break;
    case 's':
        text(arg.s);
        break;
    default:
        raw('%');
        raw(step.conversion);
        break;
    }
}

inline void TextOut::Cursor::step(std::string_view format, const FormatStep& step, const FormatArg& arg)
{
    switch (step.kind) {
    case FormatStep::Kind::Text:
        raw(std::string_view(format.data() + step.at, step.length));
        break;
    case FormatStep::Kind::LineFeed:
        text('\n');
        break;
    case FormatStep::Kind::Conversion:
        convert(step, arg);
        break;
    }
}

}  // namespace common
