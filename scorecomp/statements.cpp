/*
 * Turns each parsed statement into events of the current voice, or into a movement of its clock.
 * An event is stamped with the clock's time first and the clock moves by the step afterwards, so
 * events with step 0 sound together. A voice runs from startTrack, which writes the header and
 * resets clock and channel, to endTrack, which writes the collected events and empties the list.
 * Tempo, meter and key marks gather in the song across voices until the parser has them written.
 */
#include "scorecomp/statements.hpp"

#include <new>

#include "common/console.hpp"
#include "keysig/keysig.hpp"
#include "scorecomp/output.hpp"

namespace scorecomp {

namespace {

// A value in score time units, in ticks: full width for times, 16 bits for lengths.
std::int32_t ticksOf(const Builder& b, std::int16_t units)
{
    // Widened before the multiplication, so the product of two 16-bit values always fits.
    return std::int32_t{units} * b.scale;
}
std::uint16_t lengthOf(const Builder& b, std::int16_t units)
{
    // Keeps the low 16 bits: at scale 5, 13108 units are 65540 ticks and give a length of 4.
    return static_cast<std::uint16_t>(ticksOf(b, units));
}

void advance(Builder& b, std::int16_t units)
{
    // Unsigned arithmetic makes the wrap well defined; a negative count moves the clock back, so
    // -2 units at scale 5 take off 10 ticks.
    b.voiceTime += static_cast<std::uint32_t>(ticksOf(b, units));
}

// The reference points into the vector and holds only until the next event is added, so callers
// fill in the event at once.
VoiceEvent& newEvent(Builder& b, std::int16_t kind)
{
    VoiceEvent event{};
    event.kind = kind;
    event.chan = b.channel;
    event.time = currentTime(b);
    EventList& voice = b.voice;
    try {
        voice.events.push_back(event);
    } catch (const std::bad_alloc&) {
        reportError(b.lex, "unable to get memory\n");
    }
    // A program change leaves the index alone, so a later TIE still reaches the note before it.
    if (kind != kProgramEvent)
        voice.audible = voice.events.size();
    return voice.events.back();
}

// Sets the step of an event and moves the time on by it.
void takeStep(Builder& b, VoiceEvent& event, std::int16_t step)
{
    advance(b, step);
    event.zeroStep = step == 0 ? 1 : 0;
}

template <typename Mark>
void keepMark(Builder& b, std::vector<Mark>& marks, const Mark& mark)
{
    try {
        marks.push_back(mark);
    } catch (const std::bad_alloc&) {
        reportError(b.lex, "unable to get memory\n");
    }
}

std::int16_t asSigned(std::uint16_t v)
{
    return static_cast<std::int16_t>(v);
}

void traceTie(const Builder& b, const VoiceEvent& note)
{
    if (b.verbose)
        common::out().print("%d %d %d %d\n", note.data1, note.zeroStep, asSigned(note.dur), currentTime(b));
}

}  // namespace

std::int32_t currentTime(const Builder& b)
{
    return static_cast<std::int32_t>(b.voiceTime);
}

void startTrack(Builder& b, bool named)
{
    // The name is taken off the lexer's names only when the voice head supplied one.
    if (named)
        writeTrackHeader(b.trackNumber, popName(b.lex));
    else
        writeTrackHeader(b.trackNumber, std::nullopt);
    b.voiceTime = 0;
    // CHAN holds only to the end of its voice, whereas scale, bend factor and default velocity
    // carry over.
    b.channel = b.trackNumber;
}

void endTrack(Builder& b)
{
    writeStream(b.trackNumber, b.voice);
    b.voice.events.clear();
    b.voice.audible = 0;
    b.trackNumber = asSigned(static_cast<std::uint16_t>(b.trackNumber + 1));
    // A lost output (a full disk) ends the compilation here rather than at its end.
    if (common::out().failed())
        common::finish(1);
}

void addNote(Builder& b, const NoteValues& n)
{
    // A velocity, once given, serves later notes without one, in following voices too.
    b.defaultVelocity = n.velocity;
    VoiceEvent& note = newEvent(b, kNoteEvent);
    takeStep(b, note, n.step);
    note.data1 = n.pitch;
    note.data2 = b.defaultVelocity;
    if (b.verbose && n.paired)
        common::out().print("%d %d,%d %d\n", note.data1, n.step, n.length, note.data2);
    else if (b.verbose)
        common::out().print("%d %d %d\n", note.data1, n.step, note.data2);
    // Length is independent of step: "0,4" at scale 5 gives 20 ticks and leaves the clock where it
    // was.
    note.dur = lengthOf(b, n.length);
}

void addRest(Builder& b, std::int16_t units)
{
    advance(b, units);
}

void addTie(Builder& b, std::int16_t units)
{
    EventList& voice = b.voice;
    // With no event to lengthen, a tie acts as a rest.
    if (voice.events.empty()) {
        advance(b, units);
        return;
    }
    // The last event that is not a program change, or the first event.
    std::size_t at = voice.audible > 0 ? voice.audible - 1 : 0;
    std::uint16_t length = lengthOf(b, units);
    VoiceEvent& found = voice.events[at];
    if (found.kind == kNoteEvent) {
        traceTie(b, found);
        // Only a note that moved the clock is extended here; one with step 0 is left to the loop
        // below, so no note gets the length twice.
        if (found.zeroStep == 0)
            found.dur = static_cast<std::uint16_t>(found.dur + length);
        traceTie(b, found);
    }
    advance(b, units);
    // Chord members of length 0 written directly before take the tie's length.
    // A zero length changes none of them, so only the trace needs that walk.
    if (length == 0 && !b.verbose)
        return;
    // Walks back from the found note and stops at the first event that is not a zero-step,
    // zero-length note. After two notes written "0,0", a tie of 4 at scale 5 gives both 20 ticks.
    for (;;) {
        VoiceEvent& member = voice.events[at];
        if (member.zeroStep != 1 || member.kind != kNoteEvent || member.dur != 0)
            break;
        member.dur = length;
        if (b.verbose)
            common::out().print("prev->data1 %d dur %d\n", member.data1, asSigned(member.dur));
        // Tested before the decrement, because the unsigned index would wrap below 0.
        if (at == 0)
            break;
        --at;
    }
}

void addPatch(Builder& b, std::int16_t program)
{
    if (b.verbose)
        common::out().print("patch %d\n", program);
    newEvent(b, kProgramEvent).data1 = program;
}

namespace {

// An event of two values at the current time, then its step: CCONT's and KAT's.
void addTwoValues(Builder& b, std::int16_t kind, std::int16_t step, std::int16_t first, std::int16_t second)
{
    VoiceEvent& event = newEvent(b, kind);
    takeStep(b, event, step);
    event.data1 = first;
    event.data2 = second;
}

}  // namespace

void addController(Builder& b, std::int16_t step, std::int16_t controller, std::int16_t value)
{
    addTwoValues(b, kControllerEvent, step, controller, value);
}

void addBend(Builder& b, std::int16_t step, std::int16_t amount)
{
    // The product is cut to 16 bits, of which the low 14 are sent: 129 times 64 is 8256, giving
    // low bits 64 and high bits 64.
    auto bend = static_cast<std::uint16_t>(std::int32_t{amount} * b.poff);
    if (b.verbose)
        common::out().print("bendValue %d t=%d\n", bend, amount);
    VoiceEvent& event = newEvent(b, kWheelEvent);
    takeStep(b, event, step);
    event.data1 = static_cast<std::int16_t>(bend & 0x7F);
    event.data2 = static_cast<std::int16_t>((bend >> 7) & 0x7F);
}

void addKeyPressure(Builder& b, std::int16_t step, std::int16_t pitch, std::int16_t value)
{
    addTwoValues(b, kKeyPressureEvent, step, pitch, value);
}

void addChannelPressure(Builder& b, std::int16_t step, std::int16_t value)
{
    VoiceEvent& event = newEvent(b, kChannelPressureEvent);
    takeStep(b, event, step);
    event.data1 = value;
}

void setChannel(Builder& b, std::int16_t channel)
{
    b.channel = channel;
}

void setKeyFromText(Builder& b, std::string_view text)
{
    int key = keysig::keyIndexOfName(text);
    if (key < 0)
        reportError(b.lex, "Error: legal keys [C,G,D,A,E,B,F#,Db,Ab,Eb,Bb,F]");
    setKey(b.lex, key);
    // The lexer gets every key change, but the song keeps just the first.
    if (b.maps && b.song.keySig < 0)
        b.song.keySig = key;
}

void addTempo(Builder& b, std::int16_t bpm)
{
    // The mark takes the current voice's clock, so marks from several voices need not arrive in
    // time order.
    if (b.maps)
        keepMark(b, b.song.tempos, {b.voiceTime, static_cast<std::uint16_t>(bpm)});
}

void addMeter(Builder& b, std::int16_t beats, std::int16_t noteValue)
{
    // Leaving here first means the operands are checked only when maps are wanted.
    if (!b.maps)
        return;
    if (!isNoteValue(noteValue))
        reportError(b.lex, "sig note value must be 1, 2, 4, 8, 16 or 32");
    if (beats < 1 || beats > 255)
        reportError(b.lex, "sig beats per measure must be 1 to 255");
    // Measures of a negative scale would run backwards.
    if (b.scale < 1)
        reportError(b.lex, "sig needs a positive scale");
    // The range checks above make the narrowing to 8 bits lossless. The parser runs this before
    // reading the line end, so the line recorded is the statement's own.
    MeterMark mark{b.voiceTime, 0, static_cast<std::uint8_t>(beats), static_cast<std::uint8_t>(noteValue),
                   currentLine(b.lex)};
    keepMark(b, b.song.meters, mark);
}

}  // namespace scorecomp
