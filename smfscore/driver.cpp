#include "smfscore/driver.hpp"

#include <cstdint>
#include <sys/stat.h>

#include "common/binfile.hpp"
#include "common/console.hpp"
#include "smfscore/midifile.hpp"
#include "smfscore/settings.hpp"

namespace smfscore {

using common::err;
using common::out;

namespace {

common::InFile input;

[[noreturn]] void usage()
{
    err().put(kUsage);
    common::quit(1);
}

// Leading spaces and tabs, an optional sign and digits, cut to 16 bits; no digits give 0.
std::int16_t decimalValue(const char* word)
{
    while (*word == ' ' || *word == '\t')
        ++word;
    bool negative = *word == '-';
    if (*word == '-' || *word == '+')
        ++word;
    std::uint16_t value = 0;
    for (; *word >= '0' && *word <= '9'; ++word)
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*word - '0'));
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

// The word after an option is its value, whatever it begins with; 0 or none is refused.
std::int16_t optionValue(int argc, char** argv, int& k, std::string_view refusal)
{
    std::int16_t value = ++k < argc ? decimalValue(argv[k]) : 0;
    if (value == 0) {
        out().put(refusal);
        common::quit(1);
    }
    return value;
}

int readInputByte()
{
    return input.get();
}

bool isDirectory(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void fatalError(std::string_view message)
{
    err().print("fatal error: %s\n", message);
    common::quit(1);
}

// Options are known by their second character alone; the last file name counts.
std::string takeOptions(int argc, char** argv)
{
    if (argc < 2)
        usage();
    std::string name;
    for (int k = 1; k < argc; ++k) {
        const char* word = argv[k];
        if (word[0] != '-') {
            name = word;
            continue;
        }
        switch (word[1]) {
        case 'b': bendOutput = false; break;
        case 'd': debugOutput = true; break;
        case 't': durationNames = true; break;
        case 'p': poff = optionValue(argc, argv, k, "invalid poff\n"); break;
        case 's': scale = optionValue(argc, argv, k, "invalid scale\n"); break;
        default: usage();
        }
    }
    return name;
}

void openInput(const std::string& name)
{
    if (!input.open(name) || isDirectory(input.fd())) {
        err().print("cannot open %s\n", name);
        common::quit(1);
    }
    Mf_getc = readInputByte;
}

void closeInput()
{
    input.close();
    Mf_getc = nullptr;
}

void finish()
{
    if (!out().flush()) {
        err().put("cannot write standard output\n");
        common::quit(1);
    }
    common::quit(0);
}

}  // namespace smfscore
