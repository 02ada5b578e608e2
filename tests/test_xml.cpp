// The XML text of names and file names: markup, control bytes, Latin-1 and UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "xml/text.hpp"

namespace {

// Each case gives one byte string to both functions. Latin-1 turns every byte from 0x80 up into
// two bytes, while UTF-8 keeps well-formed sequences, so C3 A9 becomes four bytes in one and stays
// as it is in the other. In both, control bytes other than tab, line feed and carriage return
// become question marks, but 0x7F passes.
TEST(XmlText, NamesAreLatin1AndFileNamesUtf8)
{
    const struct {
        // A std::string with an explicit length, since the case that starts with a zero byte would
        // be empty as a C string.
        std::string bytes;
        std::string latin1;
        std::string utf8;
    } cases[] = {
        {"plain 123", "plain 123", "plain 123"},
        {"<&>\"'", "&lt;&amp;&gt;&quot;&apos;", "&lt;&amp;&gt;&quot;&apos;"},
        {"\t\n\r", "&#9;&#10;&#13;", "&#9;&#10;&#13;"},
        {std::string("\x00\x01\x1F\x20\x7F", 5), "??? \x7F", "??? \x7F"},
        {"\xE9\xFF\x80", "\xC3\xA9\xC3\xBF\xC2\x80", "\xC3\xA9\xC3\xBF\xC2\x80"},
        {"\xC3\xA9", "\xC3\x83\xC2\xA9", "\xC3\xA9"},
        {"\xE2\x99\xA9\xF0\x9F\x8E\xB5", "\xC3\xA2\xC2\x99\xC2\xA9\xC3\xB0\xC2\x9F\xC2\x8E\xC2\xB5",
         "\xE2\x99\xA9\xF0\x9F\x8E\xB5"},
        // Overlong, surrogate, cut short, beyond U+10FFFF, U+FFFE: each byte as Latin-1.
        {"\xC0\xAF", "\xC3\x80\xC2\xAF", "\xC3\x80\xC2\xAF"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"\xE2\x99", "\xC3\xA2\xC2\x99", "\xC3\xA2\xC2\x99"},
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"\xEF\xBF\xBE", "\xC3\xAF\xC2\xBF\xC2\xBE", "\xC3\xAF\xC2\xBF\xC2\xBE"},
    };
    for (const auto& c : cases) {
        // Both functions append, so each case needs fresh strings.
        std::string latin1, utf8;
        xml::appendLatin1(latin1, c.bytes);
        xml::appendUtf8(utf8, c.bytes);
        EXPECT_EQ(latin1, c.latin1) << c.bytes;
        EXPECT_EQ(utf8, c.utf8) << c.bytes;
    }
    // An entity or a UTF-8 sequence counts as one character: a, ampersand, é, line feed and b make
    // 5.
    EXPECT_EQ(xml::shownLength("a&amp;\xC3\xA9&#10;b"), 5u);
}

}  // namespace
