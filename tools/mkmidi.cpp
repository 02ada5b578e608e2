// Writes the bundled example song as a Standard MIDI File: four bars in G
// major at 120 beats per minute, a melody with a pitch bend and a chromatic
// F natural, and a track of chords. Division 120, so that smfscore's default
// scale (120 / 24 = 5) and scorecomp's (5) keep every tick through the chain.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/midi.hpp"

using fixtures::bytes;
using fixtures::metaMessage;

namespace {

constexpr unsigned kDivision = 120;
constexpr std::uint32_t kQuarter = kDivision;
constexpr std::uint32_t kSongEnd = 16 * kQuarter;

// One event of a track at its absolute time: a channel message or a meta event.
struct Event {
    std::uint32_t tick;
    std::string bytes;  // status byte first
};

class TrackBuilder {
public:
    void add(std::uint32_t tick, std::string bytes) { events_.push_back({tick, std::move(bytes)}); }

    // A note as a note-on and its end: a note-off, or a note-on of velocity 0.
    void note(unsigned channel, unsigned key, std::uint32_t start, std::uint32_t length, unsigned velocity,
              bool endAsNoteOn = false)
    {
        add(start, bytes({0x90 | channel, key, velocity}));
        if (endAsNoteOn)
            add(start + length, bytes({0x90 | channel, key, 0}));
        else
            add(start + length, bytes({0x80 | channel, key, 64}));
    }

    // The track: events in time order (those at one tick in the order they
    // were added), with running status for repeated status bytes.
    fixtures::Track track()
    {
        add(kSongEnd, metaMessage(0x2F, ""));
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) { return a.tick < b.tick; });
        fixtures::Track track;
        std::uint32_t now = 0;
        for (const Event& e : events_) {
            track.message(e.tick - now, e.bytes);
            now = e.tick;
        }
        return track;
    }

private:
    std::vector<Event> events_;
};

fixtures::Track conductor()
{
    TrackBuilder t;
    t.add(0, metaMessage(0x03, "Example song"));
    t.add(0, metaMessage(0x51, bytes({0x07, 0xA1, 0x20})));  // 500000 us a quarter: 120 bpm
    t.add(0, metaMessage(0x58, bytes({4, 2, 24, 8})));       // 4/4
    t.add(0, metaMessage(0x59, bytes({1, 0})));              // G major
    return t.track();
}

fixtures::Track melody()
{
    constexpr unsigned kChannel = 0;
    struct Note {
        unsigned key;
        std::uint32_t eighths;  // the length
    };
    // G A B D | E(half) C A | F# G F E | D(half) G(half), in eighths.
    const Note notes[] = {
        {67, 2}, {69, 2}, {71, 2}, {74, 2}, {76, 4}, {72, 2}, {69, 2},
        {66, 2}, {67, 2}, {65, 1}, {64, 3}, {62, 4}, {67, 4},
    };
    TrackBuilder t;
    t.add(0, metaMessage(0x03, "Melody"));
    t.add(0, bytes({0xC0 | kChannel, 73}));      // flute
    t.add(0, bytes({0xB0 | kChannel, 7, 100}));  // volume
    std::uint32_t at = 0;
    for (const Note& n : notes) {
        std::uint32_t length = n.eighths * kQuarter / 2;
        t.note(kChannel, n.key, at, length, at % (4 * kQuarter) == 0 ? 100 : 84);
        at += length;
    }
    // The long E of the second bar bends up and comes back to the centre.
    t.add(5 * kQuarter, bytes({0xE0 | kChannel, 0x00, 0x50}));
    t.add(5 * kQuarter + kQuarter / 2, bytes({0xE0 | kChannel, 0x00, 0x40}));
    return t.track();
}

fixtures::Track chords()
{
    constexpr unsigned kChannel = 1;
    // G, C, D and G major, a bar each, in the bass.
    const unsigned triads[][3] = {{43, 47, 50}, {48, 52, 55}, {50, 54, 57}, {43, 47, 50}};
    TrackBuilder t;
    t.add(0, metaMessage(0x03, "Chords"));
    t.add(0, bytes({0xC0 | kChannel, 48}));      // strings
    t.add(0, bytes({0xB0 | kChannel, 10, 40}));  // pan
    std::uint32_t at = 0;
    for (const auto& triad : triads) {
        for (unsigned key : triad)
            t.note(kChannel, key, at, 4 * kQuarter, 70, true);
        at += 4 * kQuarter;
    }
    return t.track();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkmidi file.mid\n");
        return 2;
    }
    if (!fixtures::saveFile(argv[1], fixtures::midiFile(1, kDivision, {conductor(), melody(), chords()}))) {
        std::fprintf(stderr, "mkmidi: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
