// The command line of the two text translators: options known by their
// second character alone ("-debug" is "-d"), in any order with the file name.
// A value option takes the next word, whatever it begins with, as a 16-bit
// decimal number; 0, no number or no word is refused with the option's own
// message on standard output. "--" ends the options; every other word, and
// "-" (standard input), is the file name. No arguments, an unknown letter or
// a second file name write the usage text on standard error. Every refusal
// ends the program with status 1.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fatal.hpp"

namespace common {

// What a program that takes options answers as --help.
inline constexpr std::string_view kShortHelp = "-h";

struct Option {
    char letter;
    bool* flag = nullptr;  // a flag option stores `setsTo` here
    bool setsTo = true;
    std::int16_t* value = nullptr;  // a value option stores its number here
    std::string_view invalid = {};  // the refusal of a value, e.g. "invalid poff\n"
};

std::string takeOptions(int argc, char** argv, std::span<const Option> options, std::string_view usage);

// Leading spaces and tabs, an optional sign and digits, cut to 16 bits; no digits give 0.
std::int16_t optionNumber(const char* text);

// The command line of a converter with options: they come before the names,
// each "-x value" or "-xvalue" with a value of decimal digits alone, 1 to its
// largest; "--" ends them, and every word from the first name on is a name.
// An unknown option ("Unknown option -x") or a bad value ("Invalid division
// 0") ends the program in the converter's form with status 1, before
// anything is written. A lone --help or --version is left for the
// converters' start to answer; a lone -h is --help.
struct ValueOption {
    char letter;
    std::string_view invalid;  // the refusal, followed by the value given
    std::uint16_t largest;
    std::uint16_t* value;
};

// The program's name, then the names, then a null: the command line that
// startConversion takes (its count is the size less one).
std::vector<char*> takeConverterOptions(int argc, char** argv, std::span<const ValueOption> options,
                                        const MessageForm& form);

}  // namespace common
