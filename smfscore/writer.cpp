#include "smfscore/writer.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/console.hpp"
#include "keysig/keysig.hpp"
#include "score/language.hpp"

namespace smfscore {

namespace {

// The lines of a voice block, as the score compiler reads them: a statement
// is indented by a tab, and the voice's first and last lines are not.
template <score::Keyword K, common::FormatText Tail>
constexpr auto kStatement = common::format<score::keywordLine<"\t", K, Tail>()>;

using score::Keyword;
constexpr auto kVoice = common::format<score::keywordLine<"", Keyword::Vco, " track%d\n">()>;
constexpr auto kPoff = kStatement<Keyword::Poff, " %d\n">;
constexpr auto kChan = kStatement<Keyword::Chan, " %d\n">;
constexpr auto kRest = kStatement<Keyword::Rest, " %s\n">;
constexpr auto kNote = kStatement<Keyword::Note, " %s %s %d\n">;
constexpr auto kNoteWithLength = kStatement<Keyword::Note, " %s %s,%s %d\n">;
constexpr auto kKeyPressure = kStatement<Keyword::Kat, " %s %s %d\n">;
constexpr auto kController = kStatement<Keyword::Ccont, " %s %d %d\n">;
constexpr auto kBend = kStatement<Keyword::Bend, " %s %d\n">;
constexpr auto kPatch = kStatement<Keyword::Patch, " %d\n">;
constexpr auto kChannelPressure = kStatement<Keyword::Cat, " %s %d\n">;
constexpr auto kKey = kStatement<Keyword::Key, " %s\n">;
constexpr auto kMetro = kStatement<Keyword::Metro, " %d \n">;
constexpr auto kSig = kStatement<Keyword::Sig, " %d %d\n">;
constexpr auto kEnd = common::format<score::keywordLine<"", Keyword::End, "\n">()>;

// Ticks x units in 64 bits: 32-bit ticks x 24 do not fit 32.
Units scaleWith(const ScoreWriter& w, std::uint32_t ticks, std::uint32_t& remainder)
{
    std::uint64_t product = std::uint64_t{ticks} * w.scaleUnits;
    Units q = product / w.scaleTicks;
    remainder += static_cast<std::uint32_t>(product % w.scaleTicks);
    if (remainder >= w.scaleTicks) {
        ++q;
        remainder -= w.scaleTicks;
    }
    return q;
}

void namePitches(ScoreWriter& w)
{
    static_assert(score::kHighestNamedPitch < kPitches, "every named pitch is a data byte");
    for (int pitch = score::kLowestNamedPitch; pitch <= score::kHighestNamedPitch; ++pitch)
        w.pitchNames[static_cast<std::size_t>(pitch)] = ShortText(score::pitchNameOf(pitch, w.alteredLetter)->view());
}

void keyWritten(ScoreWriter& w, int key)
{
    for (int letter = 0; letter < keysig::kLetterCount; ++letter)
        w.alteredLetter[static_cast<std::size_t>(letter)] = keysig::keyAccidental(key, letter) != 0;
    namePitches(w);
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
    // A negative value is a large unsigned one.
    return static_cast<std::uint16_t>(e.first) < kChannels && static_cast<std::uint16_t>(e.second) < kPitches;
}

bool ends(const ScoreEvent& end, const ScoreEvent& note)
{
    return isNoteEnd(end) && end.first == note.first && end.second == note.second;
}

// The forward search, for channels and pitches outside the table.
std::uint32_t searchNoteEnd(const EventList& list, std::uint32_t from)
{
    const std::vector<ScoreEvent>& records = list.records;
    for (std::size_t k = from + 1; k < records.size(); ++k)
        if (ends(records[k], records[from]))
            return static_cast<std::uint32_t>(k);
    return kNoEvent;
}

// The table's entry for the channel and pitch of an event that inEndTable accepts.
std::uint32_t& nearestEndOf(ScoreWriter& w, const ScoreEvent& e)
{
    return w.nearestEnd[static_cast<std::size_t>(e.first)][static_cast<std::size_t>(e.second)];
}

// Pairs each note start with the first end of its channel and pitch after it, in one backward pass.
void findNoteEnds(ScoreWriter& w, const EventList& list)
{
    const std::vector<ScoreEvent>& records = list.records;
    // Only the entries of note starts are read, and the pass sets every one of them.
    w.noteEnd.resize(records.size());
    for (auto& pitches : w.nearestEnd)
        pitches.fill(kNoEvent);
    // Held in a local, so that it is not loaded again for every store.
    std::uint32_t* noteEnd = w.noteEnd.data();
    for (auto k = static_cast<std::uint32_t>(records.size()); k-- > 0;) {
        const ScoreEvent& e = records[k];
        if (isNoteEnd(e) && inEndTable(e))
            nearestEndOf(w, e) = k;
        else if (isNoteStart(e))
            noteEnd[k] = inEndTable(e) ? nearestEndOf(w, e) : searchNoteEnd(list, k);
    }
}

// A rest of any length, as rests the compiler can read.
void writeRest(const ScoreWriter& w, Units value)
{
    for (; value > kLargestValue; value -= kLargestValue)
        w.out.print(kRest, timeText(w.settings, kLargestValue));
    w.out.print(kRest, timeText(w.settings, value));
}

void rest(ScoreWriter& w, std::uint32_t ticks)
{
    w.cursor += ticks;
    writeRest(w, scaleStep(w, ticks));
}

// Rests up to the event, then moves the cursor to the next event and gives
// the scaled step. Inlined into the statement writers: nearly every event
// takes this path.
[[gnu::always_inline]] inline Units advance(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    if (e.time > w.cursor)
        rest(w, e.time - w.cursor);
    std::uint32_t stepTicks = k + 1 == list.records.size() ? 0 : list.records[k + 1].time - e.time;
    w.cursor += stepTicks;
    return scaleStep(w, stepTicks);
}

// A statement carries at most the largest readable step; rests follow for the rest of it.
std::uint32_t stepShown(Units step)
{
    return static_cast<std::uint32_t>(std::min<Units>(step, kLargestValue));
}

void restBeyond(const ScoreWriter& w, Units step)
{
    if (step > kLargestValue)
        writeRest(w, step - kLargestValue);
}

// The time taken by a statement that has no step of its own.
void restForStep(const ScoreWriter& w, Units step)
{
    if (step != 0)
        writeRest(w, step);
}

TimeText stepText(const ScoreWriter& w, Units step)
{
    return timeText(w.settings, stepShown(step));
}

// With channel lines on, the channel of the statement of a channel message
// that follows, when it is not the one the voice wrote last.
void writeChannelLine(ScoreWriter& w, std::int16_t channel)
{
    w.channel = channel;
    w.out.print(kChan, channel);
}

void writeChannel(ScoreWriter& w, const ScoreEvent& e)
{
    if (w.settings.channelLines && e.first != w.channel)
        writeChannelLine(w, e.first);
}

using StatementWriter = void (*)(ScoreWriter& w, const EventList& list, std::uint32_t k);

// A note's statement. Kept out of writeNoteOn, so that a note end, which at
// most rests, returns without the setup of a note.
[[gnu::noinline]] void writeNote(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    Units step = advance(w, list, k);
    std::uint32_t end = w.noteEnd[k];
    std::uint32_t length = end == kNoEvent ? 0 : list.records[end].time - e.time;
    // A note that lasts at least a tick stays audible, however short the scale makes it.
    Units dur = std::max<Units>(scaleDuration(w, length), length > 0 ? 1 : 0);
    std::uint32_t shown = stepShown(step);
    writeChannel(w, e);
    if (shown == dur)
        w.out.print(kNote, pitchName(w, e.second), timeText(w.settings, shown), e.third);
    else
        w.out.print(kNoteWithLength, pitchName(w, e.second), timeText(w.settings, shown), timeText(w.settings, dur),
                    e.third);
    restBeyond(w, step);
}

void writeNoteOn(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    if (e.third != 0)
        return writeNote(w, list, k);
    // The end of a note: the time up to it is rested, but not the time after it.
    if (e.time > w.cursor)
        rest(w, e.time - w.cursor);
}

// The next statement's rest covers the time up to it.
void writeNoteOff(ScoreWriter&, const EventList&, std::uint32_t) {}

void writeKeyPressure(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    Units step = advance(w, list, k);
    writeChannel(w, e);
    w.out.print(kKeyPressure, stepText(w, step), pitchName(w, e.second), e.third);
    restBeyond(w, step);
}

void writeController(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    Units step = advance(w, list, k);
    writeChannel(w, e);
    w.out.print(kController, stepText(w, step), e.second, e.third);
    restBeyond(w, step);
}

// The message's first data byte (the record's second field) holds the low
// seven bits of the bend, its second data byte the high seven.
void writePitchBend(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    const Settings& settings = w.settings;
    Units step = advance(w, list, k);
    if (!settings.bendOutput && step == 0)
        return;
    std::int16_t lo = e.second;
    std::int16_t hi = e.third;
    auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(hi * 128 + (lo & 0x7F)));
    // A bend turned into a rest has no channel; the chan line stands before
    // the debug line, whose second line the statement continues.
    if (settings.bendOutput)
        writeChannel(w, e);
    if (settings.debugOutput)
        w.out.print("#DEBUG: lo=%d hi=%d\n %d", lo, hi, value);
    if (settings.poff != 0)
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value / settings.poff));
    if (!settings.bendOutput) {
        writeRest(w, step);
        return;
    }
    w.out.print(kBend, stepText(w, step), value);
    restBeyond(w, step);
}

void writeProgram(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    Units step = advance(w, list, k);
    writeChannel(w, list.records[k]);
    w.out.print(kPatch, list.records[k].second);
    restForStep(w, step);
}

void writeChannelPressure(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    Units step = advance(w, list, k);
    writeChannel(w, list.records[k]);
    w.out.print(kChannelPressure, stepText(w, step), list.records[k].second);
    restBeyond(w, step);
}

void writeKeySignature(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    Units step = advance(w, list, k);
    int key = list.records[k].first;
    if (!keysig::keyName(key))
        key = 0;
    w.out.print(kKey, *keysig::keyName(key));
    keyWritten(w, key);
    restForStep(w, step);
}

void writeTempo(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    Units step = advance(w, list, k);
    w.out.print(kMetro, tempoToBpm(list.records[k].tempo));
    restForStep(w, step);
}

void writeTimeSignature(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    const ScoreEvent& e = list.records[k];
    Units step = advance(w, list, k);
    w.out.print(kSig, e.first, e.second);
    restForStep(w, step);
}

void writeEndOfTrack(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    restForStep(w, advance(w, list, k));
}

// A kind that is never recorded.
[[noreturn]] void writeUnexpected(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    w.out.print("unexpected midiop %d\n", list.records[k].midiop);
    common::quit(1);
}

// Statement writers by event kind.
constexpr StatementWriter kWriters[] = {
    writeUnexpected,    writeNoteOn,     writeNoteOff,         writeKeyPressure,  writeController,
    writePitchBend,     writeProgram,    writeChannelPressure, writeKeySignature, writeTempo,
    writeTimeSignature, writeUnexpected, writeUnexpected,      writeEndOfTrack,
};
constexpr int kWriterCount = static_cast<int>(std::size(kWriters));

void writeEvent(ScoreWriter& w, const EventList& list, std::uint32_t k)
{
    std::int16_t midiop = list.records[k].midiop;
    (midiop >= 0 && midiop < kWriterCount ? kWriters[midiop] : writeUnexpected)(w, list, k);
}

}  // namespace

Units scaleStep(ScoreWriter& w, std::uint32_t ticks)
{
    return scaleWith(w, ticks, w.stepRemainder);
}

Units scaleDuration(ScoreWriter& w, std::uint32_t ticks)
{
    return scaleWith(w, ticks, w.durationRemainder);
}

ShortText namedTimeText(Units value)
{
    if (value <= kLargestValue)
        if (std::optional<std::string_view> name = score::nameOfDuration(static_cast<std::uint32_t>(value)))
            return ShortText(*name);
    return ShortText::decimal(value);
}

ScoreWriter::ScoreWriter(const Settings& s) : settings(s), out(common::out())
{
    for (std::size_t pitch = 0; pitch < pitchNames.size(); ++pitch)
        pitchNames[pitch] = ShortText::decimal(pitch);
    namePitches(*this);
}

const ShortText& pitchName(ScoreWriter& w, std::int16_t pitch)
{
    // A negative value is a large unsigned one.
    if (static_cast<std::uint16_t>(pitch) < kPitches)
        return w.pitchNames[static_cast<std::size_t>(pitch)];
    w.otherPitchName = ShortText::decimal(pitch);
    return w.otherPitchName;
}

std::int16_t tempoToBpm(std::uint32_t microsecondsPerQuarter)
{
    // 60,000,000 / microseconds, halves rounded up.
    constexpr std::uint64_t kTwoMinutes = 120'000'000;
    if (microsecondsPerQuarter == 0)
        return 32767;
    std::uint64_t bpm = (kTwoMinutes + microsecondsPerQuarter) / (2 * std::uint64_t{microsecondsPerQuarter});
    return static_cast<std::int16_t>(std::min<std::uint64_t>(bpm, 32767));
}

void writeTrack(ScoreWriter& w, const EventList& list)
{
    w.out.print(kVoice, w.trackCounter++);
    w.out.print(kPoff, w.settings.poff);
    w.stepRemainder = w.durationRemainder = 0;
    w.channel = kNoChannel;
    if (w.settings.scale <= 0)
        w.settings.scale = 1;
    w.scaleTicks = static_cast<std::uint32_t>(w.settings.scale);
    w.scaleUnits = static_cast<std::uint32_t>(w.settings.scaleUnits);
    w.cursor = 0;
    findNoteEnds(w, list);
    if (!list.records.empty() && list.records[0].time > 0)
        rest(w, list.records[0].time);
    const auto count = static_cast<std::uint32_t>(list.records.size());
    for (std::uint32_t k = 0; k < count; ++k)
        writeEvent(w, list, k);
    w.out.print(kEnd);
}

}  // namespace smfscore
