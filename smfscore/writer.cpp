#include "smfscore/writer.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/console.hpp"
#include "keysig/keysig.hpp"
#include "score/language.hpp"
#include "smfscore/settings.hpp"

namespace smfscore {

using common::out;

namespace {

std::uint16_t trackCounter = 0;

// Tick time up to which the statements written so far reach.
std::uint32_t cursor = 0;
std::uint32_t stepRemainder = 0;
std::uint32_t durationRemainder = 0;

// The letters that the key of the last key statement written alters. The
// compiler reads plain letters in that key, for every later voice too, so
// pitches on those letters get an explicit natural.
score::AlteredLetters alteredLetter = {};

// For each note start, the record that ends it (kNoEvent when none). The
// backward pass that finds them keeps the nearest following end of every
// channel and pitch; channels are 0-15 and data bytes 0-255 as the reader gives them.
std::vector<std::uint32_t> noteEnd;
constexpr int kChannels = 16;
constexpr int kPitches = 256;
std::uint32_t nearestEnd[kChannels][kPitches];

// The lines of a voice block, as the score compiler reads them.
constexpr auto kVoice = common::format<"vco track%d\n">;
constexpr auto kPoff = common::format<"\tpoff %d\n">;
constexpr auto kRest = common::format<"\trest %s\n">;
constexpr auto kNote = common::format<"\tnote %s %s %d\n">;
constexpr auto kNoteWithLength = common::format<"\tnote %s %s,%s %d\n">;
constexpr auto kKeyPressure = common::format<"\tkat %s %s %d\n">;
constexpr auto kController = common::format<"\tccont %s %d %d\n">;
constexpr auto kBend = common::format<"\tbend %s %d\n">;
constexpr auto kPatch = common::format<"\tpatch %d\n">;
constexpr auto kChannelPressure = common::format<"\tcat %s %d\n">;
constexpr auto kKey = common::format<"\tkey %s\n">;
constexpr auto kMetro = common::format<"\tmetro %d \n">;
constexpr auto kSig = common::format<"\tsig %d %d\n">;

void append(ShortText& t, char c)
{
    t.text[t.size++] = c;
}

ShortText textOf(std::string_view s)
{
    ShortText t;
    for (char c : s)
        append(t, c);
    return t;
}

ShortText numberText(std::int64_t v)
{
    char digits[20];
    int n = 0;
    std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    ShortText t;
    if (v < 0)
        append(t, '-');
    while (n > 0)
        append(t, digits[--n]);
    return t;
}

std::uint32_t scaleWith(std::uint32_t ticks, std::uint32_t& remainder)
{
    std::uint32_t units = scale > 0 ? static_cast<std::uint32_t>(scale) : 1;
    std::uint32_t q = ticks / units;
    remainder += ticks % units;
    if (remainder >= units) {
        ++q;
        remainder -= units;
    }
    return q;
}

void keyWritten(int key)
{
    for (int letter = 0; letter < keysig::kLetterCount; ++letter)
        alteredLetter[static_cast<std::size_t>(letter)] = keysig::keyAccidental(key, letter) != 0;
}

bool isNoteStart(const ScoreEvent& e)
{
    return e.midiop == opNoteOn && e.third != 0;
}

bool isNoteEnd(const ScoreEvent& e)
{
    return (e.midiop == opNoteOn && e.third == 0) || e.midiop == opNoteOff;
}

bool inEndTable(const ScoreEvent& e)
{
    return e.first >= 0 && e.first < kChannels && e.second >= 0 && e.second < kPitches;
}

bool ends(const ScoreEvent& end, const ScoreEvent& note)
{
    return isNoteEnd(end) && end.first == note.first && end.second == note.second;
}

// The forward search, for channels and pitches outside the table.
std::uint32_t searchNoteEnd(const EventList& list, std::uint32_t from)
{
    for (std::uint32_t k = list.records[from].next; k != kNoEvent; k = list.records[k].next)
        if (ends(list.records[k], list.records[from]))
            return k;
    return kNoEvent;
}

// Pairs each note start with the first end of its channel and pitch after it, in one backward pass.
void findNoteEnds(const EventList& list)
{
    const std::vector<ScoreEvent>& records = list.records;
    noteEnd.assign(records.size(), kNoEvent);
    std::fill(&nearestEnd[0][0], &nearestEnd[0][0] + kChannels * kPitches, kNoEvent);
    for (std::uint32_t k = list.tail; k != kNoEvent; k = records[k].prev) {
        const ScoreEvent& e = records[k];
        if (isNoteEnd(e) && inEndTable(e))
            nearestEnd[e.first][e.second] = k;
        else if (isNoteStart(e))
            noteEnd[k] = inEndTable(e) ? nearestEnd[e.first][e.second] : searchNoteEnd(list, k);
    }
}

// A rest of any length, as rests the compiler can read.
void writeRest(std::uint32_t value)
{
    for (; value > kLargestValue; value -= kLargestValue)
        out().print(kRest, timeText(kLargestValue).view());
    out().print(kRest, timeText(value).view());
}

void rest(std::uint32_t ticks)
{
    cursor += ticks;
    writeRest(scaleStep(ticks));
}

// Rests up to the event, then moves the cursor to the next event and gives the scaled step.
std::uint32_t advance(const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    if (e.time > cursor)
        rest(e.time - cursor);
    std::uint32_t stepTicks = e.next == kNoEvent ? 0 : list.records[e.next].time - e.time;
    cursor += stepTicks;
    return scaleStep(stepTicks);
}

// A statement carries at most the largest readable step; rests follow for the rest of it.
std::uint32_t stepShown(std::uint32_t step)
{
    return std::min(step, kLargestValue);
}

void restBeyond(std::uint32_t step)
{
    if (step > kLargestValue)
        writeRest(step - kLargestValue);
}

// The time taken by a statement that has no step of its own.
void restForStep(std::uint32_t step)
{
    if (step != 0)
        writeRest(step);
}

using StatementWriter = void (*)(const EventList& list, std::uint32_t k);

void writeNoteOn(const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    if (e.third == 0) {
        // The end of a note: the time up to it is rested, but not the time after it.
        if (e.time > cursor)
            rest(e.time - cursor);
        return;
    }
    std::uint32_t step = advance(list, k);
    std::uint32_t end = noteEnd[k];
    std::uint32_t dur = scaleDuration(end == kNoEvent ? 0 : list.records[end].time - e.time);
    std::uint32_t shown = stepShown(step);
    if (shown == dur)
        out().print(kNote, pitchName(e.second).view(), timeText(shown).view(), e.third);
    else
        out().print(kNoteWithLength, pitchName(e.second).view(), timeText(shown).view(),
                    timeText(dur).view(), e.third);
    restBeyond(step);
}

// The next statement's rest covers the time up to it.
void writeNoteOff(const EventList&, std::uint32_t) {}

void writeKeyPressure(const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    std::uint32_t step = advance(list, k);
    out().print(kKeyPressure, timeText(stepShown(step)).view(), pitchName(e.second).view(), e.third);
    restBeyond(step);
}

void writeController(const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    std::uint32_t step = advance(list, k);
    out().print(kController, timeText(stepShown(step)).view(), e.second, e.third);
    restBeyond(step);
}

// The message's first data byte (the record's second field) holds the low
// seven bits of the bend, its second data byte the high seven.
void writePitchBend(const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    std::uint32_t step = advance(list, k);
    if (!bendOutput && step == 0)
        return;
    std::int16_t lo = e.second;
    std::int16_t hi = e.third;
    auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(hi * 128 + (lo & 0x7F)));
    if (debugOutput)
        out().print("#DEBUG: lo=%d hi=%d\n %d", lo, hi, value);
    if (poff != 0)
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value / poff));
    if (!bendOutput) {
        writeRest(step);
        return;
    }
    out().print(kBend, timeText(stepShown(step)).view(), value);
    restBeyond(step);
}

void writeProgram(const EventList& list, std::uint32_t k)
{
    std::uint32_t step = advance(list, k);
    out().print(kPatch, list.records[k].second);
    restForStep(step);
}

void writeChannelPressure(const EventList& list, std::uint32_t k)
{
    std::uint32_t step = advance(list, k);
    out().print(kChannelPressure, timeText(stepShown(step)).view(), list.records[k].second);
    restBeyond(step);
}

void writeKeySignature(const EventList& list, std::uint32_t k)
{
    std::uint32_t step = advance(list, k);
    int key = list.records[k].first;
    if (!keysig::keyName(key))
        key = 0;
    out().print(kKey, *keysig::keyName(key));
    keyWritten(key);
    restForStep(step);
}

void writeTempo(const EventList& list, std::uint32_t k)
{
    std::uint32_t step = advance(list, k);
    out().print(kMetro, tempoToBpm(list.records[k].tempo));
    restForStep(step);
}

void writeTimeSignature(const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    std::uint32_t step = advance(list, k);
    out().print(kSig, e.first, e.second);
    restForStep(step);
}

void writeEndOfTrack(const EventList& list, std::uint32_t k)
{
    restForStep(advance(list, k));
}

// Statement writers by event kind; kinds without one are never recorded.
constexpr StatementWriter kWriters[] = {
    nullptr,           writeNoteOn,    writeNoteOff,       writeKeyPressure, writeController,
    writePitchBend,    writeProgram,   writeChannelPressure, writeKeySignature, writeTempo,
    writeTimeSignature, nullptr,       nullptr,            writeEndOfTrack,
};
constexpr int kWriterCount = static_cast<int>(std::size(kWriters));

void writeEvent(const EventList& list, std::uint32_t k)
{
    std::int16_t midiop = list.records[k].midiop;
    StatementWriter writer = midiop >= 0 && midiop < kWriterCount ? kWriters[midiop] : nullptr;
    if (!writer) {
        out().print("unexpected midiop %d\n", midiop);
        common::quit(1);
    }
    writer(list, k);
}

}  // namespace

std::uint32_t scaleStep(std::uint32_t ticks)
{
    return scaleWith(ticks, stepRemainder);
}

std::uint32_t scaleDuration(std::uint32_t ticks)
{
    return scaleWith(ticks, durationRemainder);
}

ShortText timeText(std::uint32_t value)
{
    if (durationNames)
        if (std::optional<std::string_view> name = score::nameOfDuration(value))
            return textOf(*name);
    return numberText(value);
}

ShortText pitchName(std::int16_t pitch)
{
    std::optional<score::PitchNameText> name = score::pitchNameOf(pitch, alteredLetter);
    return name ? textOf(name->view()) : numberText(pitch);
}

std::int16_t tempoToBpm(std::uint32_t microsecondsPerQuarter)
{
    if (microsecondsPerQuarter == 0)
        return 32767;
    double bpm = 60 * (1 / (microsecondsPerQuarter / 1000000.0));
    return bpm >= 32768 ? 32767 : static_cast<std::int16_t>(bpm);
}

void writeTrack(const EventList& list)
{
    out().print(kVoice, trackCounter++);
    out().print(kPoff, poff);
    stepRemainder = durationRemainder = 0;
    if (scale <= 0)
        scale = 1;
    cursor = 0;
    findNoteEnds(list);
    if (list.head != kNoEvent && list.records[list.head].time > 0)
        rest(list.records[list.head].time);
    for (std::uint32_t k = list.head; k != kNoEvent; k = list.records[k].next)
        writeEvent(list, k);
    out().put("end\n");
}

}  // namespace smfscore
