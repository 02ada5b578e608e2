// Writes the bundled example song as a work file: a tempo and meter map, the
// sequencer's settings, a sysex buffer and two selected tracks of notes,
// controllers, program changes and a pitch-wheel sweep.
#include <cstdio>
#include <string>
#include <vector>

#include "asciifile/tables.hpp"
#include "common/binfile.hpp"
#include "workfile/write.hpp"

using namespace workfile;

namespace {

void trackStats(common::OutFile& out, unsigned tnum, const char* name, unsigned chan)
{
    std::uint64_t at = beginRecord(out, kTrackStats);
    writeWord(out, tnum);
    writeLstring(out, name);
    writeLstring(out, "");
    writeByte(out, chan);
    writeByte(out, 0);
    writeByte(out, 0);
    writeByte(out, 0);
    writeByte(out, kTrackSelected);
    endRecord(out, at);
}

void trackEvents(common::OutFile& out, unsigned tnum, const std::vector<st_event_20>& events)
{
    std::uint64_t at = beginRecord(out, kTrackEvents);
    writeWord(out, tnum);
    writeWord(out, static_cast<std::uint32_t>(events.size()));
    for (const st_event_20& e : events)
        writeEvent(out, e);
    endRecord(out, at);
}

std::vector<st_event_20> melody()
{
    const int keys[] = {60, 62, 64, 65, 67, 65, 64, 62, 60};
    std::vector<st_event_20> events = {{0, 0xC0, {1, 0}, 0}, {0, 0xB0, {7, 100}, 0}};
    std::uint32_t time = 0;
    for (int key : keys) {
        events.push_back({time, 0x90, {static_cast<std::uint8_t>(key), 96}, 110});
        time += 120;
    }
    for (std::uint8_t bend = 0; bend <= 64; bend += 16)
        events.push_back({time + bend, 0xE0, {0, static_cast<std::uint8_t>(64 + bend / 2)}, 0});
    return events;
}

std::vector<st_event_20> chords()
{
    const int roots[] = {48, 53, 55, 48};
    std::vector<st_event_20> events = {{0, 0xC1, {33, 0}, 0}};
    std::uint32_t time = 0;
    for (int root : roots) {
        for (int step : {0, 4, 7})
            events.push_back({time, 0x91, {static_cast<std::uint8_t>(root + step), 80}, 239});
        time += 240;
    }
    return events;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkexample file.WRK\n");
        return 2;
    }
    common::OutFile out;
    if (!out.open(argv[1])) {
        std::fprintf(stderr, "mkexample: cannot create %s\n", argv[1]);
        return 1;
    }
    writeQuimbalaHeader(out);

    st_varsA vars = asciifile::defaultVars();
    vars.KeySig = 0;
    vars.endall = 1080;
    std::uint64_t at = beginRecord(out, kVars);
    writeVars(out, vars);
    endRecord(out, at);

    at = beginRecord(out, kTempoMap);
    writeWord(out, 2);
    writeTempo(out, {0, 0, 120, 0.0});
    writeTempo(out, {480, 0, 96, 0.0});
    endRecord(out, at);

    at = beginRecord(out, kMeterMap);
    writeWord(out, 1);
    writeMeter(out, {0, 1, 4, 2, 0, 0});
    endRecord(out, at);

    trackStats(out, 0, "Melody", 0);
    trackEvents(out, 0, melody());
    trackStats(out, 1, "Chords", 1);
    trackEvents(out, 1, chords());

    const std::uint8_t reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    at = beginRecord(out, kSysexBuffer);
    writeByte(out, 0);
    writeWord(out, sizeof reset);
    writeByte(out, 1);
    writeLstring(out, "GM Reset");
    out.write(reset, sizeof reset);
    endRecord(out, at);

    writeByte(out, kEndRecord);
    if (!out.close()) {
        std::fprintf(stderr, "mkexample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
