// Writes the large inputs of the benchmarks, each at a size factor (1 for
// full size, 0.5 for half, 0.25 for quarter):
//   mkbench midi F out.mid         format 1, 16 tracks, about 2M channel events at full size
//   mkbench neverending F out.mid  one track of 200,000 note-ons that never end
//   mkbench ascii F out.asc        100 tracks of 65,535 events each
//   mkbench score F out.sc         about 1,000,000 note, rest and controller lines in 16 voices
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/textout.hpp"
#include "fixtures/midi.hpp"

using fixtures::bytes;

namespace {

// A MIDI track of delta-timed events with running status, counting its channel events.
class Track {
public:
    // Counts every message, note ends and program changes included, because midi() uses the count
    // to decide when a track is long enough. Meta events stay out of it.
    void channel(std::uint32_t ticks, const std::string& message)
    {
        track_.message(ticks, message);
        ++events_;
    }
    void meta(std::uint32_t ticks, unsigned type, const std::string& data) { track_.meta(ticks, type, data); }
    // The track's chunk, closed by an end of track.
    std::string chunk() { return track_.endOfTrack().chunk(); }
    std::size_t events() const { return events_; }

private:
    fixtures::Track track_;
    std::size_t events_ = 0;
};

// A linear congruential generator whose state wraps at 32 bits. The low bits of such a state
// repeat after short periods, so they are shifted out and 24 bits are returned. The callers start
// from fixed seeds, so the same factor gives the same sequence of values on each run.
std::uint32_t lcg(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

int midi(double factor, const char* path)
{
    const unsigned kTracks = 16;
    // The first track holds only meta events, so the total is shared among the other 15: at factor
    // 1 each gets 133,333.
    const std::size_t perTrack = static_cast<std::size_t>(2000000 * factor / (kTracks - 1));
    std::string file = fixtures::midiHeader(1, kTracks, 96);
    std::size_t total = 0;

    Track tempo;
    tempo.meta(0, 0x03, "Bench");
    tempo.meta(0, 0x58, bytes({4, 2, 24, 8}));
    tempo.meta(0, 0x59, bytes({0xFE, 0}));
    // The first tempo stands at tick 0 and each later one 384 ticks on, four times the 96 given to
    // the header. The last data byte runs from 0x20 to 0x2F, so neighbouring entries differ.
    // 0x07A120 is 500,000 microseconds per quarter note, or 120 beats per minute.
    for (unsigned k = 0; k < 200; ++k)
        tempo.meta(k == 0 ? 0 : 384, 0x51, bytes({0x07, 0xA1, 0x20 + k % 16}));
    file += tempo.chunk();

    // Declared outside the loop so that the tracks carry on one sequence instead of repeating each
    // other.
    std::uint32_t seed = 12345;
    for (unsigned t = 1; t < kTracks; ++t) {
        Track track;
        // Tracks 1 to 15 take channels 0 to 14.
        unsigned ch = (t - 1) & 0x0F;
        track.channel(0, bytes({0xC0 | ch, t * 5 % 128}));
        // The length is tested only between rounds, and a chord adds four events at once, so a
        // track may pass perTrack by up to three.
        while (track.events() < perTrack) {
            std::uint32_t r = lcg(seed);
            // Gives 36 to 83; the chord's second note, four higher, reaches 87 at most and stays
            // within MIDI's 0 to 127.
            unsigned pitch = 36 + r % 48;
            switch (r % 16) {
            case 0:
                track.channel(r % 7, bytes({0xB0 | ch, 7, r % 128}));
                break;
            case 1:
                track.channel(r % 5, bytes({0xE0 | ch, r % 128, 64 + r % 32}));
                break;
            case 2:
                track.channel(0, bytes({0xC0 | ch, r % 128}));
                break;
            default:
                // A chord of two notes, then both ends.
                track.channel(r % 24, bytes({0x90 | ch, pitch, 64 + r % 60}));
                track.channel(0, bytes({0x90 | ch, pitch + 4, 64 + r % 60}));
                // Times are deltas: the first note ends 24 to 95 ticks after the chord began, and
                // the second at the same tick with delta 0.
                track.channel(24 + r % 72, bytes({0x80 | ch, pitch, 64}));
                // A note-on with velocity 0 is MIDI's other way to end a note, so a reader meets
                // both forms.
                track.channel(0, bytes({0x90 | ch, pitch + 4, 0}));
                break;
            }
        }
        total += track.events();
        file += track.chunk();
    }
    std::fprintf(stderr, "%s: %zu channel events\n", path, total);
    return fixtures::saveFile(path, file) ? 0 : 1;
}

// Channel and pitch step together through 16 and 84 values, and the pair comes round again after
// 336 notes: note 336 has channel 0 and pitch 24 like note 0, which is still sounding. A reader
// therefore has to deal with repeated notes on one key as well as with a growing number of open
// ones.
int neverending(double factor, const char* path)
{
    const std::size_t notes = static_cast<std::size_t>(200000 * factor);
    Track track;
    for (std::size_t k = 0; k < notes; ++k)
        track.channel(12, bytes({0x90 | static_cast<unsigned>(k % 16), static_cast<unsigned>(24 + k % 84), 100}));
    std::fprintf(stderr, "%s: %zu note-ons\n", path, notes);
    return fixtures::saveFile(path, fixtures::midiHeader(0, 1, 96) + track.chunk()) ? 0 : 1;
}

int ascii(double factor, const char* path)
{
    // The fraction is cut off: 0.25 gives 25 tracks, and a factor below 0.01 gives none, leaving
    // the opening sections and [END].
    const unsigned tracks = static_cast<unsigned>(100 * factor);
    // The count is written ahead of the events, so the loop below must write exactly this many
    // lines.
    const unsigned events = 65535;
    common::TextOut out(-1, common::TextOut::LineEnd::CrLf);
    if (!out.open(path, common::TextOut::LineEnd::CrLf))
        return 1;
    out.put("; benchmark song\n[VARS]\nNow=0\nKeySig=2\n");
    out.put("[TEMPOMAP]\n1\n0 120\n[METERMAP]\n1\n1 4/4\n");
    std::uint32_t seed = 99;
    for (unsigned t = 0; t < tracks; ++t) {
        out.print("[TRACK]\n%u \"Track %u\" \"\" 1 0 0 0 0 %u *\n", t, t, t % 16);
        out.print("[STREAM]\n%u\n%u\n", t, events);
        std::uint32_t time = 0;
        unsigned ch = t % 16;
        for (unsigned e = 0; e < events; ++e) {
            std::uint32_t r = lcg(seed);
            // Event times are absolute here, unlike the MIDI deltas. Steps of 0 to 59 keep them
            // from going backwards, and 65,535 steps reach at most 3,866,565, well within 32 bits.
            time += r % 60;
            switch (r % 10) {
            case 0:
                // The second value takes the seven bits above those of the first, so that the two
                // vary separately.
                out.print("%u %lu C %u %u\n", ch, time, r % 128, (r >> 7) % 128);
                break;
            case 1:
                out.print("%u %lu W %u %u\n", ch, time, r % 128, (r >> 7) % 128);
                break;
            case 2:
                out.print("%u %lu P %u\n", ch, time, r % 128);
                break;
            default:
                // Key 24 to 107, velocity 40 to 119, length 30 to 429.
                out.print("%u %lu N %u %u %u\n", ch, time, 24 + r % 84, 40 + r % 80, 30 + r % 400);
                break;
            }
        }
    }
    out.put("[END]\n");
    std::fprintf(stderr, "%s: %u tracks of %u events\n", path, tracks, events);
    // Buffered text may fail to be written as late as this, so the result of close() decides the
    // exit status.
    return out.close() ? 0 : 1;
}

int score(double factor, const char* path)
{
    const unsigned voices = 16;
    // At factor 1 each of the 16 voices gets 62,500 lines, not counting its vco, patch and end
    // lines.
    const std::size_t perVoice = static_cast<std::size_t>(1000000 * factor / voices);
    // The picks below use r % 15 for this list and % 9 for the durations; a change in either
    // list's length needs the same change there, or the index runs past the end or misses entries.
    const char* pitches[] = {"C", "D", "E", "F", "G", "A", "B", "HC", "LA", "LG", "C#", "Eb", "F#", "Ab", "Bb"};
    const char* durations[] = {"q", "e", "s", "h", "de", "dq", "12", "6", "0x18"};
    common::TextOut out(-1, common::TextOut::LineEnd::Lf);
    if (!out.open(path, common::TextOut::LineEnd::Lf))
        return 1;
    out.put("# benchmark score\n");
    std::uint32_t seed = 7;
    for (unsigned v = 0; v < voices; ++v) {
        out.print("vco voice%u\n\tpatch %u\n", v, v * 3);
        for (std::size_t k = 0; k < perVoice; ++k) {
            std::uint32_t r = lcg(seed);
            const char* step = durations[r % 9];
            switch (r % 12) {
            case 0:
                out.print("\trest %s\n", step);
                break;
            case 1:
                out.print("\tccont %s %u %u\n", step, r % 128, (r >> 7) % 128);
                break;
            case 2:
                // The duration comes from higher bits than the pitch here, and step goes unused.
                out.print("\t%s 0,%s %u\n", pitches[r % 15], durations[(r >> 4) % 9], 40 + r % 80);
                break;
            // Nine of the twelve cases land here, so about three lines in four are plain notes.
            default:
                out.print("\tnote %s %s %u\n", pitches[r % 15], step, 40 + r % 80);
                break;
            }
        }
        out.put("end\n");
    }
    std::fprintf(stderr, "%s: %u voices of %zu lines\n", path, voices, perVoice);
    return out.close() ? 0 : 1;
}

}  // namespace

// Ends with 2 for a wrong command line, and otherwise with the maker's result: 0, or 1 when its
// file could not be written.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkbench midi|neverending|ascii|score FACTOR OUTPUT\n");
        return 2;
    }
    // Text that does not begin with a number, such as "half", gives 0 and is turned away by the
    // range test.
    double factor = std::atof(argv[2]);
    if (factor <= 0 || factor > 4) {
        std::fprintf(stderr, "mkbench: FACTOR must be above 0 and at most 4\n");
        return 2;
    }
    const struct {
        const char* kind;
        int (*make)(double, const char*);
    } kinds[] = {{"midi", midi}, {"neverending", neverending}, {"ascii", ascii}, {"score", score}};
    for (auto k : kinds)
        if (std::strcmp(argv[1], k.kind) == 0)
            return k.make(factor, argv[3]);
    std::fprintf(stderr, "mkbench: unknown kind %s\n", argv[1]);
    return 2;
}
