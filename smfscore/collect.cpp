#include "smfscore/collect.hpp"

#include <new>
#include <string_view>

#include "common/console.hpp"
#include "keysig/keysig.hpp"
#include "smfscore/driver.hpp"
#include "smfscore/midifile.hpp"
#include "smfscore/settings.hpp"
#include "smfscore/writer.hpp"

namespace smfscore {

using common::out;

EventList eventList;

namespace {

// Set by each tempo event, copied into its record.
std::uint32_t currentTempo = 0;

// Names shown for text types 1 to 8; later types show as 8.
constexpr std::string_view kTextTypeNames[9] = {
    "",       "Text Event", "Copyright Notice", "Sequence/Track Name", "Instrument Name",
    "Lyric",  "Marker",     "Cue Point",        "Unrecognized",
};
constexpr int kLastNamedText = 8;

bool isShownAsIs(Byte c)
{
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x09 && c <= 0x0D);
}

void onHeader(std::int16_t format, std::int16_t tracks, std::int16_t division)
{
    out().print("#midi header: format=%d track count=%d division=%d\n", format, tracks, division);
    // 24 score time units to a quarter note, unless the user chose a scale.
    if (division > 0 && scale < 0 && division % 24 == 0) {
        scale = static_cast<std::int16_t>(division / 24);
        out().print("# scaling factor set to %d\n", scale);
    }
}

void onNoteOn(std::int16_t ch, std::int16_t a, std::int16_t b) { linkList(opNoteOn, ch, a, b); }
void onNoteOff(std::int16_t ch, std::int16_t a, std::int16_t b) { linkList(opNoteOff, ch, a, b); }
void onKeyPressure(std::int16_t ch, std::int16_t a, std::int16_t b) { linkList(opKeyPressure, ch, a, b); }
void onController(std::int16_t ch, std::int16_t a, std::int16_t b) { linkList(opController, ch, a, b); }
void onPitchBend(std::int16_t ch, std::int16_t a, std::int16_t b) { linkList(opPitchBend, ch, a, b); }
void onProgram(std::int16_t ch, std::int16_t a) { linkList(opProgram, ch, a, 0); }
void onChannelPressure(std::int16_t ch, std::int16_t a) { linkList(opChannelPressure, ch, a, 0); }

// The minor flag is ignored: a minor key is recorded as its relative major.
void onKeySignature(std::int16_t sharpsOrFlats, std::int16_t)
{
    linkList(opKeySignature, static_cast<std::int16_t>(keysig::keyOfSignature(sharpsOrFlats)), 0, 0);
}

void onTempo(std::uint32_t microsecondsPerQuarter)
{
    currentTempo = microsecondsPerQuarter;
    linkList(opTempo, 0, 0, 0);
}

void onTimeSignature(std::int16_t numerator, std::int16_t power, std::int16_t clocks, std::int16_t thirtySeconds)
{
    std::int16_t denominator = denominatorOfPower(power);
    out().print("#Time signature=%d/%d  MIDI-clocks/click=%d  32nd-notes/24-MIDI-clocks=%d\n", numerator,
                denominator, clocks, thirtySeconds);
    linkList(opTimeSignature, numerator, denominator, 0);
}

void onEndOfTrack()
{
    linkList(opEndOfTrack, 0, 0, 0);
    out().print("#metaeot %ld\n", Mf_currentTime);
}

void onSysex(std::size_t length, const Byte*)
{
    out().print("#sysex ignored length %d\n", length);
}

void onArbitrary(std::size_t length, const Byte*)
{
    out().print("#Arbitrary bytes, leng=%d\n", length);
}

void onMetaMisc(std::int16_t type, std::size_t length, const Byte*)
{
    out().print("#Meta event, unrecognized, type=0x%02x leng=%d\n", type, length);
}

void onSequencerSpecific(std::size_t length, const Byte*)
{
    out().print("#Meta event, sequencer-specific, type=0x%02x leng=%d\n", 0x7F, length);
}

void onSequenceNumber(std::uint16_t number)
{
    out().print("#Meta event, sequence number = %d\n", number);
}

void onSmpte(std::int16_t hour, std::int16_t minute, std::int16_t second, std::int16_t frame, std::int16_t fraction)
{
    out().print("#SMPTE, hour=%d minute=%d second=%d frame=%d fract-frame=%d\n", hour, minute, second, frame,
                fraction);
}

// Every byte of the text is shown after a '#', so a line feed in it carries
// the comment on to the next line.
void onText(std::int16_t type, std::size_t length, const Byte* data)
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

}  // namespace

void linkList(std::int16_t midiop, std::int16_t first, std::int16_t second, std::int16_t third)
{
    if (debugOutput)
        out().print("DEBUG: linkList(), %d %d %d %d\n", midiop, first, second, third);
    std::vector<ScoreEvent>& records = eventList.records;
    if (records.size() >= kNoEvent)
        fatalError("out of memory");
    std::uint32_t at = static_cast<std::uint32_t>(records.size());
    try {
        records.push_back({midiop, Mf_currentTime, first, second, third, 0, kNoEvent, eventList.tail});
    } catch (const std::bad_alloc&) {
        fatalError("out of memory");
    }
    if (midiop == opTempo)
        records[at].tempo = currentTempo;
    if (eventList.tail == kNoEvent)
        eventList.head = at;
    else
        records[eventList.tail].next = at;
    eventList.tail = at;
}

void freeEventList()
{
    eventList.records.clear();
    eventList.head = eventList.tail = kNoEvent;
}

void onTrackEnd()
{
    writeTrack(eventList);
    freeEventList();
}

std::int16_t denominatorOfPower(int power)
{
    if (power <= 0)
        return 1;
    if (power > 15)
        return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(1u << power));
}

void installHandlers()
{
    Mf_onError = fatalError;
    Mf_onHeader = onHeader;
    Mf_onTrackStart = nullptr;
    Mf_onTrackEnd = onTrackEnd;
    Mf_onNoteOn = onNoteOn;
    Mf_onNoteOff = onNoteOff;
    Mf_onKeyPressure = onKeyPressure;
    Mf_onController = onController;
    Mf_onPitchBend = onPitchBend;
    Mf_onProgram = onProgram;
    Mf_onChannelPressure = onChannelPressure;
    Mf_onKeySignature = onKeySignature;
    Mf_onTempo = onTempo;
    Mf_onTimeSignature = onTimeSignature;
    Mf_onEndOfTrack = onEndOfTrack;
    Mf_onSysex = onSysex;
    Mf_onArbitrary = onArbitrary;
    Mf_onMetaMisc = onMetaMisc;
    Mf_onSequencerSpecific = onSequencerSpecific;
    Mf_onSequenceNumber = onSequenceNumber;
    Mf_onSmpte = onSmpte;
    Mf_onText = onText;
}

}  // namespace smfscore
