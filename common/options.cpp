/*
 * Reads two styles of command line. One mixes options with a single file name and gives back that
 * name; the other takes options first and gives back an argument list for the converters' start.
 * Both find an option by its second character and store the result through the pointer in its
 * table entry as they go. A word that does not fit ends the program at once, so callers see only
 * complete results.
 */
#include "options.hpp"

#include "console.hpp"

namespace common {

namespace {

[[noreturn]] void refuse(TextOut& stream, std::string_view message)
{
    stream.put(message);
    finish(1);
}

const Option* findOption(std::span<const Option> options, char letter)
{
    for (const Option& option : options)
        if (option.letter == letter)
            return &option;
    return nullptr;
}

}  // namespace

std::int16_t optionNumber(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // Unsigned arithmetic wraps at 65536 in a defined way: "40000" becomes -25536, "65537" becomes
    // 1, and "65536" becomes 0, which takeOptions refuses.
    std::uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
    if (negative)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

std::string takeOptions(int argc, char** argv, std::span<const Option> options, std::string_view usage)
{
    if (argc < 2)
        refuse(err(), usage);
    std::string name;
    bool named = false;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const char* word = argv[k];
        if (!optionsEnded && std::string_view(word) == "--") {
            optionsEnded = true;
            continue;
        }
        // "-" alone is a name: standard input.
        if (optionsEnded || word[0] != '-' || word[1] == '\0') {
            if (named)
                refuse(err(), usage);
            name = word;
            named = true;
            continue;
        }
        // Later letters of the word are not looked at, so a value joined to its option is not read
        // here.
        const Option* option = findOption(options, word[1]);
        if (!option)
            refuse(err(), usage);
        if (option->flag) {
            *option->flag = option->setsTo;
            continue;
        }
        // The next word is consumed even when it starts with '-', so "-5" is a valid value; a
        // missing word counts as 0 and is refused.
        std::int16_t value = ++k < argc ? optionNumber(argv[k]) : 0;
        if (value == 0)
            refuse(out(), option->invalid);
        *option->value = value;
    }
    // Empty when the command line held options but no name.
    return name;
}

namespace {

const ValueOption* findValueOption(std::span<const ValueOption> options, char letter)
{
    for (const ValueOption& option : options)
        if (option.letter == letter)
            return &option;
    return nullptr;
}

bool isOptionWord(const char* word)
{
    return word[0] == '-' && word[1] != '\0';
}

bool asksAbout(int argc, char** argv)
{
    return argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "--version");
}

bool asksShortHelp(int argc, char** argv)
{
    return argc == 2 && std::string_view(argv[1]) == kShortHelp;
}

// Decimal digits alone, 1 to largest; 0 for any other text.
std::uint16_t valueOf(std::string_view text, std::uint16_t largest)
{
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checking after each digit keeps the sum within 32 bits: it is at most 65535 before a
        // step and 655359 after. With a largest of 960, "961" gives 0 and "007" gives 7.
        if (value > largest)
            return 0;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::vector<char*> takeConverterOptions(int argc, char** argv, std::span<const ValueOption> options,
                                        const MessageForm& form)
{
    std::vector<char*> names{argv[0]};
    // A lone -h is --help, which the converters' start answers.
    static char help[] = "--help";
    // The replacement word is static because the returned pointers outlive this call.
    if (asksShortHelp(argc, argv))
        return {argv[0], help, nullptr};
    int k = 1;
    // A lone --help or --version skips the loop and is passed on below as if it were a name.
    for (; !asksAbout(argc, argv) && k < argc && isOptionWord(argv[k]); ++k) {
        std::string_view word = argv[k];
        if (word == "--") {
            // Steps past "--" so that it is not taken for a name.
            ++k;
            break;
        }
        const ValueOption* option = word.size() >= 2 ? findValueOption(options, word[1]) : nullptr;
        if (!option)
            fatal(form, "Unknown option", word);
        // The value stands in the same word ("-d480") or in the next.
        std::string_view text = word.size() > 2 ? word.substr(2) : ++k < argc ? argv[k] : "";
        // 0 doubles as the mark of bad text, which works because no option accepts 0.
        std::uint16_t value = valueOf(text, option->largest);
        if (value == 0)
            fatal(form, option->invalid, text);
        *option->value = value;
    }
    for (; k < argc; ++k)
        names.push_back(argv[k]);
    // The closing null matches the shape of argv, so the count to pass on is the size less one.
    names.push_back(nullptr);
    return names;
}

}  // namespace common
