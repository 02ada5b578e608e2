// The statement operations the parser calls with the values of a statement:
// notes, controllers, pitch-wheel and program changes,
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
    // The current voice.
    EventList voice;
    std::uint32_t voiceTime = 0;  // wraps at 32 bits
    std::int16_t channel = 0;     // of the voice's events from now on
    // What -m writes once the whole score is accepted.
    SongMaps song;
};

void startTrack(Builder& b, bool named);
void endTrack(Builder& b);

// A note line's values: a duration written "step,length" is paired, a single
// one is both the step and the length.
struct NoteValues {
    std::int16_t pitch = 0;
    std::int16_t step = 0;
    std::int16_t length = 0;
    bool paired = false;
    std::int16_t velocity = 0;
};

void addNote(Builder& b, const NoteValues& note);
void addRest(Builder& b, std::int16_t units);
void addTie(Builder& b, std::int16_t units);
void addPatch(Builder& b, std::int16_t program);
void addController(Builder& b, std::int16_t step, std::int16_t controller, std::int16_t value);
void addBend(Builder& b, std::int16_t step, std::int16_t amount);
void addKeyPressure(Builder& b, std::int16_t step, std::int16_t pitch, std::int16_t value);
void addChannelPressure(Builder& b, std::int16_t step, std::int16_t value);
void setChannel(Builder& b, std::int16_t channel);
void setKeyFromText(Builder& b, std::string_view text);
// METRO and SIG: marks of the maps of -m; without -m they give nothing.
void addTempo(Builder& b, std::int16_t bpm);
void addMeter(Builder& b, std::int16_t beats, std::int16_t noteValue);

// The current voice's time in ticks.
std::int32_t currentTime(const Builder& b);

}  // namespace scorecomp
