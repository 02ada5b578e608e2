// The lines of an ASCII file's sections as its writers write them, each
// with the values it takes in order.
#pragma once

#include <cstdint>
#include <string_view>

#include "asciifile/tables.hpp"
#include "common/textout.hpp"

namespace asciifile {

// [TRACK]: tnum, name1, name2, flag1, flag2, keyt, velt, port, chan, and '*'
// for a selected track (a blank for one that is not).
inline constexpr auto kTrackLine = common::format<"%d \"%s\" \"%s\" %d %d %d %d %d %d %c\n">;

// [STREAM] events: channel, time, the kind's letter, then its data values
// (three for a note: key, velocity, length).
inline constexpr common::FormatText kThreeDataLayout = "%d %ld %c %d %d %d\n";
inline constexpr common::FormatText kTwoDataLayout = "%d %ld %c %d %d\n";
inline constexpr common::FormatText kOneDataLayout = "%d %ld %c %d\n";
inline constexpr auto kThreeDataEvent = common::format<kThreeDataLayout>;
inline constexpr auto kTwoDataEvent = common::format<kTwoDataLayout>;
inline constexpr auto kOneDataEvent = common::format<kOneDataLayout>;

// A layout with the letter of its kind written in, for a writer whose every
// line of a kind is known while compiling: "%d %ld N %d %d %d\n".
template <common::FormatText Layout, char Letter>
consteval auto withLetter()
{
    constexpr std::string_view text = Layout.view();
    constexpr std::size_t at = [text] {
        std::size_t k = 0;
        while (k + 1 < text.size() && !(text[k] == '%' && text[k + 1] == 'c'))
            ++k;
        return k;
    }();
    static_assert(at + 1 < text.size(), "the layout has a place for the letter");
    char line[text.size()] = {};
    std::size_t n = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (k == at)
            line[n++] = Letter;
        else if (k != at + 1)
            line[n++] = text[k];
    }
    return common::FormatText(line);
}

template <common::FormatText Layout, std::uint8_t Kind>
inline constexpr auto kEventLine = common::format<withLetter<Layout, letterOfKind(Kind)>()>;

// [TEMPOMAP] entries: tick, beats per minute; [METERMAP] entries: measure,
// beats per measure / note value.
inline constexpr auto kTempoLine = common::format<"%lu %u\n">;
inline constexpr auto kMeterLine = common::format<"%u %u/%u\n">;

}  // namespace asciifile
