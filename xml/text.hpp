// Text for an XML document from the bytes of a work file or a command line.
// Markup characters become entities; tab, LF and CR become character
// references, so that an attribute keeps them too; the other control bytes,
// which XML cannot hold at all, become '?'. Every result is well-formed
// character data in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace xml {

// Bytes taken as Latin-1 characters (the names a work file holds).
void appendLatin1(std::string& out, std::string_view bytes);

// Bytes taken as UTF-8 where they form it (a file name on this system); a
// byte that begins no valid sequence is taken as a Latin-1 character.
void appendUtf8(std::string& out, std::string_view bytes);

// The number of characters the text shows, for estimating its width.
std::size_t shownLength(std::string_view escaped);

}  // namespace xml
