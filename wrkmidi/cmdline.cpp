#include "wrkmidi/cmdline.hpp"

#include <string_view>

namespace wrkmidi {

namespace {

constexpr std::string_view kInvalidDivision = "Invalid division";
constexpr std::string_view kUnknownOption = "Unknown option";

// The answers to --help and --version, which only that one word asks.
bool asksAbout(int argc, char** argv)
{
    return argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "--version");
}

bool isOption(const char* word)
{
    return word[0] == '-' && word[1] != '\0';
}

// Decimal digits alone, 1 to kMaxDivision; 0 otherwise.
unsigned divisionOf(std::string_view text)
{
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > kMaxDivision)
            return 0;
    }
    return value;
}

}  // namespace

CommandLine takeCommandLine(int argc, char** argv, const common::MessageForm& form)
{
    CommandLine line;
    line.args.push_back(argv[0]);
    // --help and --version go on as they stand, to be answered as by every converter.
    const bool about = asksAbout(argc, argv);
    int k = 1;
    for (; !about && k < argc && isOption(argv[k]); ++k) {
        std::string_view word = argv[k];
        if (word == "--") {
            ++k;
            break;
        }
        if (word[1] != 'd')
            common::fatal(form, kUnknownOption, word);
        // The value stands in the same word ("-d480") or in the next.
        std::string_view value = word.size() > 2 ? word.substr(2) : ++k < argc ? argv[k] : "";
        unsigned division = divisionOf(value);
        if (division == 0)
            common::fatal(form, kInvalidDivision, value);
        line.division = static_cast<std::uint16_t>(division);
    }
    for (; k < argc; ++k)
        line.args.push_back(argv[k]);
    return line;
}

}  // namespace wrkmidi
