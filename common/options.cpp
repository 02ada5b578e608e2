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
    for (int k = 1; k < argc; ++k) {
        const char* word = argv[k];
        if (word[0] != '-') {
            name = word;
            continue;
        }
        const Option* option = findOption(options, word[1]);
        if (!option || word[1] == '\0')
            refuse(err(), usage);
        if (option->flag) {
            *option->flag = option->setsTo;
            continue;
        }
        std::int16_t value = ++k < argc ? optionNumber(argv[k]) : 0;
        if (value == 0)
            refuse(out(), option->invalid);
        *option->value = value;
    }
    return name;
}

}  // namespace common
