// The statement operations the parser calls: every value of a statement is
// held in a value node; notes, controllers, pitch-wheel and program changes,
// key and channel pressure become events of the current voice at its current
// time; rests, ties and steps move the time on. Times wrap at 32 bits,
// lengths and bends at 16.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "scorecomp/lexer.hpp"
#include "scorecomp/maps.hpp"

namespace scorecomp {

// One value of a statement: a leaf holding the value, or a pair of two node
// numbers (a note's step and length).
struct ValueNode {
    std::uint8_t kind;  // kLeaf or kPair
    std::int16_t left;  // pair: the first node; leaf: 0
    std::int16_t right; // leaf: the value; pair: the second node
};

enum : std::uint8_t { kLeaf = 0, kPair = 1 };
inline constexpr int kNodePoolSize = 200;

enum EventKind : std::int16_t {
    kNoteEvent = 0,
    kControllerEvent = 3,
    kProgramEvent = 4,
    kWheelEvent = 5,
    kKeyPressureEvent = 6,
    kChannelPressureEvent = 7,
};

struct VoiceEvent {
    std::int32_t time;      // ticks from the start of the voice
    std::int16_t kind;      // an EventKind
    std::int16_t chan;      // the voice number, or the value of the last CHAN
    std::int16_t data1;     // key, controller, program, pressure or the wheel's low seven bits
    std::int16_t data2;     // velocity, value, a key's pressure or the wheel's high seven bits
    std::uint16_t dur;      // a note's length in ticks (written one less)
    std::int16_t zeroStep;  // 1 when the statement's step was 0
};

// The events of the current voice in statement order. One vector serves every
// voice (cleared, not freed, at each END), so events cost no allocation each;
// `audible` remembers the last event that is not a program change, so that a
// TIE finds it at once however many program changes follow it.
struct EventList {
    std::vector<VoiceEvent> events;
    std::size_t audible = 0;  // index of that event plus one; 0 when there is none
};

// The statement builder's state. It reports through the lexer, whose
// context every diagnostic shows.
struct Builder {
    explicit Builder(LexState& lexer) : lex(lexer) {}

    LexState& lex;
    // Settings of the whole compilation.
    std::int16_t scale = 5;
    std::int16_t poff = 64;
    bool verbose = false;
    bool maps = false;  // -m: keep the song's tempo, meter and key
    std::int16_t defaultVelocity = 64;
    std::int16_t trackNumber = 0;
    // The nodes of the current statement.
    std::array<ValueNode, kNodePoolSize> nodePool{};
    int nodeCount = 0;
    // The current voice.
    EventList voice;
    std::uint32_t voiceTime = 0;  // wraps at 32 bits
    std::int16_t channel = 0;     // of the voice's events from now on
    // What -m writes once the whole score is accepted.
    SongMaps song;
};

// The value nodes of the current statement: one is made for every value the
// parser reads, so these are inline.
[[noreturn]] void reportNoNode(const Builder& b);

inline std::int16_t newNode(Builder& b, ValueNode node)
{
    if (b.nodeCount == kNodePoolSize)
        reportNoNode(b);
    b.nodePool[static_cast<std::size_t>(b.nodeCount)] = node;
    return static_cast<std::int16_t>(b.nodeCount++);
}

inline void resetNodes(Builder& b) { b.nodeCount = 0; }
inline std::int16_t newLeaf(Builder& b, std::int16_t value) { return newNode(b, {kLeaf, 0, value}); }
inline std::int16_t newPair(Builder& b, std::int16_t first, std::int16_t second)
{
    return newNode(b, {kPair, first, second});
}

void startTrack(Builder& b, bool named);
void endTrack(Builder& b);

void addNote(Builder& b, std::int16_t pitchNode, std::int16_t durationNode, std::int16_t velocityNode);
void addRest(Builder& b, std::int16_t node);
void addTie(Builder& b, std::int16_t node);
void addPatch(Builder& b, std::int16_t node);
void addController(Builder& b, std::int16_t stepNode, std::int16_t controllerNode, std::int16_t valueNode);
void addBend(Builder& b, std::int16_t stepNode, std::int16_t amountNode);
void addKeyPressure(Builder& b, std::int16_t stepNode, std::int16_t pitchNode, std::int16_t valueNode);
void addChannelPressure(Builder& b, std::int16_t stepNode, std::int16_t valueNode);
void setChannel(Builder& b, std::int16_t node);
void setKeyFromText(Builder& b, std::string_view text);
// METRO and SIG: marks of the maps of -m; without -m they give nothing.
void addTempo(Builder& b, std::int16_t node);
void addMeter(Builder& b, std::int16_t beats, std::int16_t noteValue);

// The current voice's time in ticks.
std::int32_t currentTime(const Builder& b);

}  // namespace scorecomp
