#include "scorecomp/statements.hpp"

#include <new>

#include "common/console.hpp"
#include "keysig/keysig.hpp"
#include "scorecomp/lexer.hpp"
#include "scorecomp/output.hpp"

namespace scorecomp {

std::int16_t scale = 5;
std::int16_t poff = 64;
bool verbose = false;
std::int16_t defaultVelocity = 64;
std::int16_t trackNumber = 0;

namespace {

constexpr std::int16_t kLeafOp = 24;
constexpr std::int16_t kPairOp = 41;

ValueNode nodePool[kNodePoolSize];
int nodeCount = 0;

EventList voice;
std::uint32_t voiceTime = 0;  // the voice's current time; wraps at 32 bits

std::int16_t nodeValue(std::int16_t node)
{
    return node >= 0 && node < nodeCount ? nodePool[node].right : 0;
}

std::int16_t newNode(ValueNode node)
{
    if (nodeCount == kNodePoolSize)
        reportError("expression too big, out of tree nodes");
    nodePool[nodeCount] = node;
    return static_cast<std::int16_t>(nodeCount++);
}

// A value in score time units, in ticks: full width for times, 16 bits for lengths.
std::int32_t ticksOf(std::int16_t units) { return std::int32_t{units} * scale; }
std::uint16_t lengthOf(std::int16_t units) { return static_cast<std::uint16_t>(ticksOf(units)); }

void advance(std::int16_t units) { voiceTime += static_cast<std::uint32_t>(ticksOf(units)); }

VoiceEvent& newEvent(std::int16_t kind)
{
    VoiceEvent event{};
    event.kind = kind;
    event.time = currentTime();
    try {
        voice.events.push_back(event);
    } catch (const std::bad_alloc&) {
        reportError("unable to get memory\n");
    }
    if (kind != kProgramEvent)
        voice.audible = voice.events.size();
    return voice.events.back();
}

// Sets the step of an event and moves the time on by it.
void takeStep(VoiceEvent& event, std::int16_t step)
{
    advance(step);
    event.zeroStep = step == 0 ? 1 : 0;
}

std::int16_t asSigned(std::uint16_t v) { return static_cast<std::int16_t>(v); }

void traceTie(const VoiceEvent& note)
{
    if (verbose)
        common::out().print("%d %d %d %d\n", note.data1, note.zeroStep, asSigned(note.dur), currentTime());
}

}  // namespace

void resetNodes() { nodeCount = 0; }

std::int16_t newLeaf(std::int16_t value) { return newNode({kLeaf, kLeafOp, 0, value}); }

std::int16_t newPair(std::int16_t first, std::int16_t second) { return newNode({kPair, kPairOp, first, second}); }

std::int32_t currentTime() { return static_cast<std::int32_t>(voiceTime); }

void startTrack(bool named)
{
    if (named)
        writeTrackHeader(trackNumber, popName());
    else
        writeTrackHeader(trackNumber, std::nullopt);
    voiceTime = 0;
}

void endTrack()
{
    writeStream(trackNumber, voice);
    voice.events.clear();
    voice.audible = 0;
    trackNumber = asSigned(static_cast<std::uint16_t>(trackNumber + 1));
    // A lost output (a full disk) ends the compilation here rather than at its end.
    if (common::out().failed())
        leave(1);
}

void addNote(std::int16_t pitchNode, std::int16_t durationNode, std::int16_t velocityNode)
{
    bool pair = durationNode >= 0 && durationNode < nodeCount && nodePool[durationNode].kind == kPair;
    std::int16_t stepNode = pair ? nodePool[durationNode].left : durationNode;
    std::int16_t lengthNode = pair ? nodePool[durationNode].right : durationNode;

    defaultVelocity = nodeValue(velocityNode);
    VoiceEvent& note = newEvent(kNoteEvent);
    std::int16_t step = nodeValue(stepNode);
    takeStep(note, step);
    note.data1 = nodeValue(pitchNode);
    note.data2 = defaultVelocity;
    if (verbose && pair)
        common::out().print("%d %d,%d %d\n", note.data1, step, nodeValue(lengthNode), note.data2);
    else if (verbose)
        common::out().print("%d %d %d\n", note.data1, step, note.data2);
    note.dur = lengthOf(nodeValue(lengthNode));
}

void addRest(std::int16_t node) { advance(nodeValue(node)); }

void addTie(std::int16_t node)
{
    std::int16_t units = nodeValue(node);
    if (voice.events.empty()) {
        advance(units);
        return;
    }
    // The last event that is not a program change, or the first event.
    std::size_t at = voice.audible > 0 ? voice.audible - 1 : 0;
    std::uint16_t length = lengthOf(units);
    VoiceEvent& found = voice.events[at];
    if (found.kind == kNoteEvent) {
        traceTie(found);
        if (found.zeroStep == 0)
            found.dur = static_cast<std::uint16_t>(found.dur + length);
        traceTie(found);
    }
    advance(units);
    // Chord members of length 0 written directly before take the tie's length.
    // A zero length changes none of them, so only the trace needs that walk.
    if (length == 0 && !verbose)
        return;
    for (;;) {
        VoiceEvent& member = voice.events[at];
        if (member.zeroStep != 1 || member.kind != kNoteEvent || member.dur != 0)
            break;
        member.dur = length;
        if (verbose)
            common::out().print("prev->data1 %d dur %d\n", member.data1, asSigned(member.dur));
        if (at == 0)
            break;
        --at;
    }
}

void addPatch(std::int16_t node)
{
    std::int16_t program = nodeValue(node);
    if (verbose)
        common::out().print("patch %d\n", program);
    newEvent(kProgramEvent).data1 = program;
}

void addController(std::int16_t stepNode, std::int16_t controllerNode, std::int16_t valueNode)
{
    VoiceEvent& event = newEvent(kControllerEvent);
    takeStep(event, nodeValue(stepNode));
    event.data1 = nodeValue(controllerNode);
    event.data2 = nodeValue(valueNode);
}

void addBend(std::int16_t stepNode, std::int16_t amountNode)
{
    std::int16_t amount = nodeValue(amountNode);
    auto bend = static_cast<std::uint16_t>(std::int32_t{amount} * poff);
    if (verbose)
        common::out().print("bendValue %d t=%d\n", bend, amount);
    VoiceEvent& event = newEvent(kWheelEvent);
    takeStep(event, nodeValue(stepNode));
    event.data1 = static_cast<std::int16_t>(bend & 0x7F);
    event.data2 = static_cast<std::int16_t>((bend >> 7) & 0x7F);
}

void setKeyFromText(std::string_view text)
{
    int key = keysig::keyIndexOfName(text);
    if (key < 0)
        reportError("Error: legal keys [C,G,D,A,E,B,F#,Db,Ab,Eb,Bb,F]");
    setKey(key);
}

}  // namespace scorecomp
