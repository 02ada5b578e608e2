// Pieces of the picture's text: lengths as attributes, text elements, and
// text gathered in a string sent on into the picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "wrkroll/roll.hpp"

namespace wrkroll {

void put(Roll& roll, std::string_view text);
// Sends what a string has gathered once it is long, so that memory stays small.
void putWhenLong(Roll& roll, std::string& text);

// name="length", after a blank.
void attribute(std::string& out, std::string_view name, std::uint64_t hundredths);
// <text x="..." y="...">text</text> and a line end; the text is XML already.
void textElement(std::string& out, std::uint64_t x, std::uint64_t y, std::string_view text);

}  // namespace wrkroll
