// The command line of the two text translators: options known by their
// second character alone ("-debug" is "-d"), in any order with the file name.
// A value option takes the next word, whatever it begins with, as a 16-bit
// decimal number; 0, no number or no word is refused with the option's own
// message on standard output. Every other word is the file name, the last
// one counting. No arguments, or an unknown letter, write the usage text on
// standard error. Every refusal ends the program with status 1.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace common {

struct Option {
    char letter;
    bool* flag = nullptr;          // a flag option stores `setsTo` here
    bool setsTo = true;
    std::int16_t* value = nullptr;  // a value option stores its number here
    std::string_view invalid = {};  // the refusal of a value, e.g. "invalid poff\n"
};

std::string takeOptions(int argc, char** argv, std::span<const Option> options, std::string_view usage);

// Leading spaces and tabs, an optional sign and digits, cut to 16 bits; no digits give 0.
std::int16_t optionNumber(const char* text);

}  // namespace common
