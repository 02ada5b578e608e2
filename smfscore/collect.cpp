#include "smfscore/collect.hpp"

#include <algorithm>
#include <new>
#include <string_view>

#include "common/console.hpp"
#include "keysig/keysig.hpp"
#include "score/language.hpp"
#include "smfscore/driver.hpp"

namespace smfscore {

using common::out;

namespace {

// Names shown for text types 1 to 8; later types show as 8.
constexpr std::string_view kTextTypeNames[9] = {
    "",      "Text Event", "Copyright Notice", "Sequence/Track Name", "Instrument Name",
    "Lyric", "Marker",     "Cue Point",        "Unrecognized",
};
constexpr int kLastNamedText = 8;

bool isShownAsIs(Byte c)
{
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x09 && c <= 0x0D);
}

}  // namespace

void Collection::Mf_onHeader(std::int16_t format, std::int16_t tracks, std::int16_t division)
{
    out().print("#midi header: format=%d track count=%d division=%d\n", format, tracks, division);
    // 24 score time units to a quarter note, unless the user chose a scale:
    // a whole number of ticks to the unit where the division has one, else
    // the division's ticks to 24 units.
    Settings& settings = writer.settings;
    if (division <= 0 || settings.scale > 0)
        return;
    if (division % score::kQuarterUnits == 0) {
        settings.scale = static_cast<std::int16_t>(division / score::kQuarterUnits);
        out().print("# scaling factor set to %d\n", settings.scale);
    } else {
        settings.scale = division;
        settings.scaleUnits = score::kQuarterUnits;
        out().print("# scaling factor set to %d/%d\n", division, score::kQuarterUnits);
    }
}

// Writes the track's voice block and empties the list.
void Collection::Mf_onTrackEnd()
{
    writeTrack(writer, eventList);
    freeEventList(eventList);
}

void Collection::Mf_onNoteOn(std::int16_t ch, std::int16_t a, std::int16_t b)
{
    linkList(*this, opNoteOn, ch, a, b);
}
void Collection::Mf_onNoteOff(std::int16_t ch, std::int16_t a, std::int16_t b)
{
    linkList(*this, opNoteOff, ch, a, b);
}
void Collection::Mf_onKeyPressure(std::int16_t ch, std::int16_t a, std::int16_t b)
{
    linkList(*this, opKeyPressure, ch, a, b);
}
void Collection::Mf_onController(std::int16_t ch, std::int16_t a, std::int16_t b)
{
    linkList(*this, opController, ch, a, b);
}
void Collection::Mf_onPitchBend(std::int16_t ch, std::int16_t a, std::int16_t b)
{
    linkList(*this, opPitchBend, ch, a, b);
}
void Collection::Mf_onProgram(std::int16_t ch, std::int16_t a)
{
    linkList(*this, opProgram, ch, a, 0);
}
void Collection::Mf_onChannelPressure(std::int16_t ch, std::int16_t a)
{
    linkList(*this, opChannelPressure, ch, a, 0);
}

// The minor flag is ignored: a minor key is recorded as its relative major.
void Collection::Mf_onKeySignature(std::int16_t sharpsOrFlats, std::int16_t)
{
    linkList(*this, opKeySignature, static_cast<std::int16_t>(keysig::keyOfSignature(sharpsOrFlats)), 0, 0);
}

void Collection::Mf_onTempo(std::uint32_t microsecondsPerQuarter)
{
    currentTempo = microsecondsPerQuarter;
    linkList(*this, opTempo, 0, 0, 0);
}

void Collection::Mf_onTimeSignature(std::int16_t numerator, std::int16_t power, std::int16_t clocks,
                                    std::int16_t thirtySeconds)
{
    std::int16_t denominator = denominatorOfPower(power);
    out().print("#Time signature=%d/%d  MIDI-clocks/click=%d  32nd-notes/24-MIDI-clocks=%d\n", numerator, denominator,
                clocks, thirtySeconds);
    linkList(*this, opTimeSignature, numerator, denominator, 0);
}

void Collection::Mf_onEndOfTrack()
{
    linkList(*this, opEndOfTrack, 0, 0, 0);
    out().print("#metaeot %ld\n", reading.Mf_currentTime);
}

void Collection::Mf_onSysex(std::size_t length, const Byte*)
{
    out().print("#sysex ignored length %d\n", length);
}

void Collection::Mf_onArbitrary(std::size_t length, const Byte*)
{
    out().print("#Arbitrary bytes, leng=%d\n", length);
}

void Collection::Mf_onMetaMisc(std::int16_t type, std::size_t length, const Byte*)
{
    out().print("#Meta event, unrecognized, type=0x%02x leng=%d\n", type, length);
}

void Collection::Mf_onSequencerSpecific(std::size_t length, const Byte*)
{
    out().print("#Meta event, sequencer-specific, type=0x%02x leng=%d\n", 0x7F, length);
}

void Collection::Mf_onSequenceNumber(std::uint16_t number)
{
    out().print("#Meta event, sequence number = %d\n", number);
}

void Collection::Mf_onSmpte(std::int16_t hour, std::int16_t minute, std::int16_t second, std::int16_t frame,
                            std::int16_t fraction)
{
    out().print("#SMPTE, hour=%d minute=%d second=%d frame=%d fract-frame=%d\n", hour, minute, second, frame, fraction);
}

// Every byte of the text is shown after a '#', so a line feed in it carries
// the comment on to the next line.
void Collection::Mf_onText(std::int16_t type, std::size_t length, const Byte* data)
{
    int shown = type >= 1 && type <= kLastNamedText ? type : kLastNamedText;
    out().print("#Meta Text, type=0x%02x (%s)  leng=%d\n", shown, kTextTypeNames[shown], length);
    out().put("#     Text = <");
    for (std::size_t k = 0; k < length; ++k) {
        out().put('#');
        if (isShownAsIs(data[k]))
            out().put(static_cast<char>(data[k]));
        else
            out().print("\\0x%02x", data[k]);
    }
    out().put("#>\n");
}

namespace {

ScoreEvent recordOf(const Collection& c, std::int16_t midiop, std::int16_t first, std::int16_t second,
                    std::int16_t third)
{
    std::uint32_t tempo = midiop == opTempo ? c.currentTempo : 0;
    return {c.reading.Mf_currentTime, tempo, midiop, first, second, third};
}

// linkList when the list is full, or with debug lines: the list grows to
// twice its size. Rare enough to stay out of the call for every event.
[[gnu::noinline]] void linkListSlowly(Collection& c, std::int16_t midiop, std::int16_t first, std::int16_t second,
                                      std::int16_t third)
{
    if (c.writer.settings.debugOutput)
        out().print("DEBUG: linkList(), %d %d %d %d\n", midiop, first, second, third);
    std::vector<ScoreEvent>& records = c.eventList.records;
    if (records.size() == records.capacity()) {
        if (records.size() >= kNoEvent)
            fatalError("out of memory");
        try {
            // Never room for kNoEvent records, so that no index is kNoEvent.
            records.reserve(std::min<std::size_t>(std::max<std::size_t>(2 * records.size(), 64), kNoEvent));
        } catch (const std::bad_alloc&) {
            fatalError("out of memory");
        }
    }
    records.push_back(recordOf(c, midiop, first, second, third));
}

}  // namespace

void linkList(Collection& c, std::int16_t midiop, std::int16_t first, std::int16_t second, std::int16_t third)
{
    std::vector<ScoreEvent>& records = c.eventList.records;
    if (c.writer.settings.debugOutput || records.size() == records.capacity())
        return linkListSlowly(c, midiop, first, second, third);
    records.push_back(recordOf(c, midiop, first, second, third));
}

void freeEventList(EventList& list)
{
    list.records.clear();
}

std::int16_t denominatorOfPower(int power)
{
    if (power <= 0)
        return 1;
    if (power > 15)
        return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(1u << power));
}

}  // namespace smfscore
