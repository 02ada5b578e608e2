#include "scorecomp/driver.hpp"

#include <cstdint>

#include "common/console.hpp"
#include "scorecomp/lexer.hpp"
#include "scorecomp/statements.hpp"

namespace scorecomp {

namespace {

[[noreturn]] void usage()
{
    common::err().put(kUsage);
    leave(1);
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value of -p or -s: the next argument, 0 when there is none.
std::int16_t takeValue(int argc, char** argv, int& k, const char* invalid)
{
    std::int16_t v = k + 1 < argc ? readOptionNumber(argv[++k]) : 0;
    if (v == 0) {
        common::out().put(invalid);
        leave(1);
    }
    return v;
}

}  // namespace

std::int16_t readOptionNumber(const char* text)
{
    while (isSpace(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    std::uint16_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        v = static_cast<std::uint16_t>(v * 10u + static_cast<unsigned>(*text - '0'));
    if (negative)
        v = static_cast<std::uint16_t>(0u - v);
    return static_cast<std::int16_t>(v);
}

std::string takeOptions(int argc, char** argv)
{
    if (argc < 2)
        usage();
    std::string fileName;
    for (int k = 1; k < argc; ++k) {
        const char* arg = argv[k];
        if (arg[0] != '-') {
            fileName = arg;
            continue;
        }
        // An option is chosen by its second character alone.
        switch (arg[1]) {
        case 'd':
            verbose = true;
            break;
        case 'p':
            poff = takeValue(argc, argv, k, "invalid poff\n");
            break;
        case 's':
            scale = takeValue(argc, argv, k, "invalid scale\n");
            break;
        default:
            usage();
        }
    }
    return fileName;
}

void finishCompilation()
{
    if (!common::out().flush())
        leave(1);
    if (std::uint32_t line = invalidStopLine())
        reportWarningAt(line, "input ends at an invalid character; the rest of the file was not read");
    leave(0);
}

}  // namespace scorecomp
