// Writes the bundled example song as a Standard MIDI File: four bars in G
// major at 120 beats per minute, a melody with a pitch bend and a chromatic
// F natural, and a track of chords. Division 120, so that smfscore's default
// scale (120 / 24 = 5) and scorecomp's (5) keep every tick through the chain.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/binfile.hpp"

namespace {

constexpr unsigned kDivision = 120;
constexpr std::uint32_t kQuarter = kDivision;
constexpr std::uint32_t kSongEnd = 16 * kQuarter;

// One event of a track at its absolute time: a channel message or a meta event.
struct Event {
    std::uint32_t tick;
    std::string bytes;  // status byte first
};

std::string be16(unsigned v) { return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)}; }

std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// Seven bits a byte, the high groups first, the top bit set on all but the last.
std::string vlq(std::uint32_t v)
{
    std::string out(1, static_cast<char>(v & 0x7F));
    while (v >>= 7)
        out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}

std::string message(std::initializer_list<unsigned> bytes)
{
    std::string out;
    for (unsigned b : bytes)
        out.push_back(static_cast<char>(b));
    return out;
}

std::string meta(unsigned type, const std::string& data)
{
    return message({0xFF, type}) + vlq(static_cast<std::uint32_t>(data.size())) + data;
}

class TrackBuilder {
public:
    void add(std::uint32_t tick, std::string bytes) { events_.push_back({tick, std::move(bytes)}); }

    // A note as a note-on and its end: a note-off, or a note-on of velocity 0.
    void note(unsigned channel, unsigned key, std::uint32_t start, std::uint32_t length, unsigned velocity,
              bool endAsNoteOn = false)
    {
        add(start, message({0x90 | channel, key, velocity}));
        if (endAsNoteOn)
            add(start + length, message({0x90 | channel, key, 0}));
        else
            add(start + length, message({0x80 | channel, key, 64}));
    }

    // The "MTrk" chunk: events in time order (those at one tick in the order
    // they were added), delta times, running status for repeated status bytes.
    std::string chunk()
    {
        add(kSongEnd, meta(0x2F, ""));
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) { return a.tick < b.tick; });
        std::string body;
        std::uint32_t now = 0;
        unsigned running = 0;
        for (const Event& e : events_) {
            body += vlq(e.tick - now);
            now = e.tick;
            unsigned status = static_cast<unsigned char>(e.bytes[0]);
            bool channelMessage = status < 0xF0;
            body += channelMessage && status == running ? e.bytes.substr(1) : e.bytes;
            running = channelMessage ? status : 0;
        }
        return "MTrk" + be32(static_cast<std::uint32_t>(body.size())) + body;
    }

private:
    std::vector<Event> events_;
};

std::string conductor()
{
    TrackBuilder t;
    t.add(0, meta(0x03, "Example song"));
    t.add(0, meta(0x51, message({0x07, 0xA1, 0x20})));    // 500000 us a quarter: 120 bpm
    t.add(0, meta(0x58, message({4, 2, 24, 8})));         // 4/4
    t.add(0, meta(0x59, message({1, 0})));                // G major
    return t.chunk();
}

std::string melody()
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
    t.add(0, meta(0x03, "Melody"));
    t.add(0, message({0xC0 | kChannel, 73}));       // flute
    t.add(0, message({0xB0 | kChannel, 7, 100}));   // volume
    std::uint32_t at = 0;
    for (const Note& n : notes) {
        std::uint32_t length = n.eighths * kQuarter / 2;
        t.note(kChannel, n.key, at, length, at % (4 * kQuarter) == 0 ? 100 : 84);
        at += length;
    }
    // The long E of the second bar bends up and comes back to the centre.
    t.add(5 * kQuarter, message({0xE0 | kChannel, 0x00, 0x50}));
    t.add(5 * kQuarter + kQuarter / 2, message({0xE0 | kChannel, 0x00, 0x40}));
    return t.chunk();
}

std::string chords()
{
    constexpr unsigned kChannel = 1;
    // G, C, D and G major, a bar each, in the bass.
    const unsigned triads[][3] = {{43, 47, 50}, {48, 52, 55}, {50, 54, 57}, {43, 47, 50}};
    TrackBuilder t;
    t.add(0, meta(0x03, "Chords"));
    t.add(0, message({0xC0 | kChannel, 48}));       // strings
    t.add(0, message({0xB0 | kChannel, 10, 40}));   // pan
    std::uint32_t at = 0;
    for (const auto& triad : triads) {
        for (unsigned key : triad)
            t.note(kChannel, key, at, 4 * kQuarter, 70, true);
        at += 4 * kQuarter;
    }
    return t.chunk();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkmidi file.mid\n");
        return 2;
    }
    const std::string song = "MThd" + be32(6) + be16(1) + be16(3) + be16(kDivision) + conductor() + melody() + chords();
    common::OutFile out;
    if (!out.open(argv[1])) {
        std::fprintf(stderr, "mkmidi: cannot create %s\n", argv[1]);
        return 1;
    }
    out.write(song.data(), song.size());
    if (!out.close()) {
        std::fprintf(stderr, "mkmidi: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
