// Writes the bundled example song as a work file: a tempo and meter map, the
// sequencer's settings, a sysex buffer and two selected tracks of notes,
// controllers, program changes and a pitch-wheel sweep.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/work.hpp"

using fixtures::Event;

namespace {

constexpr unsigned kSelected = 1;          // the track flag of a selected track
constexpr std::size_t kEndAllOffset = 73;  // where the vars body holds the song's end time

std::vector<Event> melody()
{
    const int keys[] = {60, 62, 64, 65, 67, 65, 64, 62, 60};
    std::vector<Event> events = {{0, 0xC0, 1, 0, 0}, {0, 0xB0, 7, 100, 0}};
    std::uint32_t time = 0;
    for (int key : keys) {
        events.push_back({time, 0x90, static_cast<std::uint8_t>(key), 96, 110});
        time += 120;
    }
    for (std::uint8_t bend = 0; bend <= 64; bend += 16)
        events.push_back({time + bend, 0xE0, 0, static_cast<std::uint8_t>(64 + bend / 2), 0});
    return events;
}

std::vector<Event> chords()
{
    const int roots[] = {48, 53, 55, 48};
    std::vector<Event> events = {{0, 0xC1, 33, 0, 0}};
    std::uint32_t time = 0;
    for (int root : roots) {
        for (int step : {0, 4, 7})
            events.push_back({time, 0x91, static_cast<std::uint8_t>(root + step), 80, 239});
        time += 240;
    }
    return events;
}

// The ASCII file's default settings, key signature C, the song ending at tick 1080.
std::string vars()
{
    std::string body = fixtures::defaultVarsBody();
    return body.replace(kEndAllOffset, 4, fixtures::Bytes().u32(1080).str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkexample file.WRK\n");
        return 2;
    }
    const std::string reset = fixtures::bytes({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    std::string song = fixtures::WorkBuilder()
                           .vars(vars())
                           .tempoMap({{0, 120}, {480, 96}})
                           .meterMap({{1, 4, 2}})
                           .trackStats(0, "Melody", "", 0, 0, 0, 0, kSelected)
                           .trackEvents(0, melody())
                           .trackStats(1, "Chords", "", 1, 0, 0, 0, kSelected)
                           .trackEvents(1, chords())
                           .sysex(0, 1, "GM Reset", reset)
                           .end()
                           .str();
    if (!fixtures::saveFile(argv[1], song)) {
        std::fprintf(stderr, "mkexample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
