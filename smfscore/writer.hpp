// Score writer: turns one track's event list into a voice block of score text
// on standard output. Absolute tick times become steps (the time to the next
// event) and rests, scaled down by `scale` with the remainders carried.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/textout.hpp"
#include "score/language.hpp"
#include "smfscore/events.hpp"
#include "smfscore/settings.hpp"

namespace smfscore {

// The largest value the score compiler reads; longer rests and steps are split.
inline constexpr std::uint32_t kLargestValue = score::kLargestValue;

// A scaled time value: ticks x 24 / division takes more than 32 bits when
// the division is below 24, yet stays below 2^32 x 24 (12 digits).
using Units = std::uint64_t;

// A name, a pitch or a time value, held by value so that one statement can use several.
using common::ShortText;

// Note ends are looked up in a table of the channels and data bytes that the reader gives.
inline constexpr int kChannels = 16;
inline constexpr int kPitches = 256;
inline constexpr int kNoChannel = -1;

// The writer's state: the settings it writes by, the number of the next
// voice, what the key statements written so far mean for later pitches, and
// the position and remainders of the track being written.
struct ScoreWriter {
    explicit ScoreWriter(const Settings& settings);

    Settings settings;
    common::TextOut& out;  // standard output, looked up once
    std::uint16_t trackCounter = 0;

    // The scale of the track being written: scaleUnits units to scaleTicks ticks.
    std::uint32_t scaleTicks = 1;
    std::uint32_t scaleUnits = 1;
    // The channel of the voice's last chan line, or kNoChannel.
    int channel = kNoChannel;
    // Tick time up to which the statements written so far reach.
    std::uint32_t cursor = 0;
    std::uint32_t stepRemainder = 0;
    std::uint32_t durationRemainder = 0;

    // The letters that the key of the last key statement written alters. The
    // compiler reads plain letters in that key, for every later voice too, so
    // pitches on those letters get an explicit natural.
    score::AlteredLetters alteredLetter = {};
    // The name of every pitch that a data byte gives, which a note's
    // statement copies from here: the named pitches as those letters have
    // them, made again at each key statement rather than for every note, and
    // the others as numbers.
    std::array<ShortText, kPitches> pitchNames;
    // A pitch that no data byte gives, as a number, made when it is asked for.
    ShortText otherPitchName;

    // For each note start, the record that ends it (kNoEvent when none). The
    // backward pass that finds them keeps the nearest following end of every
    // channel and pitch.
    std::vector<std::uint32_t> noteEnd;
    std::array<std::array<std::uint32_t, kPitches>, kChannels> nearestEnd;
};

void writeTrack(ScoreWriter& w, const EventList& list);

// Ticks to score time units; what the division leaves is carried to the next
// call, so the values given add up to the ticks taken x scaleUnits /
// scaleTicks, rounded down. Steps and rests share one remainder, note
// durations have their own.
Units scaleStep(ScoreWriter& w, std::uint32_t ticks);
Units scaleDuration(ScoreWriter& w, std::uint32_t ticks);

// A time value as a note value's name where one matches, or as a number.
ShortText namedTimeText(Units value);
// A time value as %s writes it: as a number, or with duration names on as
// namedTimeText gives it. The number is written straight into the output.
struct TimeText {
    static constexpr std::size_t kLongestOutput = ShortText::kLongestOutput;

    bool named;
    Units value;

    char* writeTo(char* p, bool crlf) const
    {
        return named ? namedTimeText(value).writeTo(p, crlf) : common::decimal_digits::write(p, value);
    }
};

inline TimeText timeText(const Settings& settings, Units value)
{
    return {settings.durationNames, value};
}
// A key number as a pitch name (C as middle C), or as a number outside 24 to 108.
const ShortText& pitchName(ScoreWriter& w, std::int16_t pitch);
// Beats per minute of a tempo in microseconds per quarter note, rounded
// (halves up), at most 32767.
std::int16_t tempoToBpm(std::uint32_t microsecondsPerQuarter);

}  // namespace smfscore
