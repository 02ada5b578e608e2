/*
 * Splits the command line into settings and names. Options are read from the front, each with its
 * value in the next argument, until a name or "--" turns up; what remains is taken as names
 * unexamined. Each option word is looked up in a table that gives its limit and the field to fill,
 * and an unknown word or a bad value goes to common::fatal.
 */
#include "wrkroll/options.hpp"

#include <string_view>

namespace wrkroll {

namespace {

struct ValueOption {
    std::string_view word;
    std::string_view invalid;  // the refusal, followed by the value given
    std::uint16_t largest;
    std::uint16_t Settings::*field;
};

constexpr ValueOption kOptions[] = {
    {"-q", "Invalid pixels", 1000, &Settings::pixelsPerQuarter},
    {"-d", "Invalid division", 32767, &Settings::division},
};

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kInvalidOption = "Invalid option";

const ValueOption* findOption(std::string_view word)
{
    for (const ValueOption& option : kOptions)
        if (option.word == word)
            return &option;
    return nullptr;
}

// Words that the converters' start answers itself, or names a file: not options.
bool isName(std::string_view word)
{
    // An empty word and a lone "-" count as names too.
    return word.size() < 2 || word[0] != '-' || word == "--help" || word == "--version";
}

// Decimal digits only, 1 to `largest`; 0 when the text is no such number.
std::uint16_t valueOf(std::string_view text, std::uint16_t largest)
{
    if (text.empty())
        return 0;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Testing after every digit keeps value within 16 bits before the next multiplication, so
        // it cannot overflow; with a limit of 1000, "1001" fails at its last digit.
        if (value > largest)
            return 0;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

CommandLine takeCommandLine(int argc, char** argv, const common::MessageForm& form)
{
    CommandLine line;
    line.names.push_back(argv[0]);
    int k = 1;
    for (; k < argc && !isName(argv[k]); ++k) {
        std::string_view word = argv[k];
        if (word == kEndOfOptions) {
            ++k;
            break;
        }
        const ValueOption* option = findOption(word);
        if (!option)
            common::fatal(form, kInvalidOption, word);
        // A missing value becomes empty text, which valueOf turns into 0, so it is refused like a
        // bad one.
        std::string_view text = ++k < argc ? argv[k] : "";
        std::uint16_t value = valueOf(text, option->largest);
        if (value == 0)
            common::fatal(form, option->invalid, text);
        line.settings.*option->field = value;
    }
    for (; k < argc; ++k)
        line.names.push_back(argv[k]);
    // The names keep the shape of argv: the program first, a null pointer last.
    line.names.push_back(nullptr);
    return line;
}

}  // namespace wrkroll
