// Writes small valid inputs of every format into a folder, as the starting
// corpus of a fuzzing campaign: work files, MIDI files, scores with an
// include line (and the included files) and an ASCII file. The binary ones
// come from the fixtures, so that the seeds do not depend on the programs' writers.
//
//   mkseeds FOLDER      writes FOLDER/wrk/, FOLDER/mid/, FOLDER/sc/, FOLDER/asc/
//                       and the include files FOLDER/inc.sc, FOLDER/notes.sc
#include <cstdio>
#include <filesystem>
#include <string>

#include "fixtures/midi.hpp"
#include "fixtures/work.hpp"

using fixtures::bytes;
using fixtures::Track;
using fixtures::WorkBuilder;

namespace {

// Counted from the start of the body that fixtures::defaultVarsBody() returns, not from the start
// of the work file.
constexpr std::size_t kKeySigOffset = 12;  // where the vars body holds the key signature

// The folder the seeds go to.
struct Seeds {
    std::filesystem::path folder;
};

// The name may carry a subfolder: "wrk/song.wrk" makes FOLDER/wrk first and then writes the file
// into it. An error in making the folder is dropped, because the result of saveFile alone decides
// what the caller sees.
bool save(const Seeds& seeds, const std::string& name, const std::string& bytes)
{
    std::filesystem::path path = seeds.folder / name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    return fixtures::saveFile(path.string(), bytes);
}

// ---- work files

WorkBuilder& trackStats(WorkBuilder& work, unsigned tnum, const std::string& name, unsigned flags)
{
    // Only the track number, name and flags differ between the seeds; the other values are fixed
    // here. The builder comes back by reference, so calls can be chained on it or nested, as the
    // two-track song does.
    return work.trackStats(tnum, name, "", 1, 2, 3, 0, flags);
}

// Overwrites a single byte of the default body, so its length and all other fields stay as the
// fixture made them. The index is unchecked: the body must be longer than 12 bytes.
std::string varsWithKey(unsigned keySig)
{
    std::string body = fixtures::defaultVarsBody();
    body[kKeySigOffset] = static_cast<char>(keySig);
    return body;
}

bool workFiles(const Seeds& seeds)
{
    WorkBuilder song;
    // The message is a complete one, from its F0 start byte to its F7 end byte.
    song.vars(varsWithKey(2)).tempoMap({{0, 120}}).meterMap({{1, 4, 2}}).sysex(3, 1, "GM on", "\xF0\xF7");
    // Has every channel status but Note Off, which the two-track song supplies, and spreads them
    // over several channels: 0xB3 is a controller on the fourth channel, 0x91 a note on the
    // second.
    trackStats(song, 0, "Piano", 1)
        .trackEvents(0, {{0, 0x90, 60, 100, 119},
                         {0, 0xB3, 7, 100, 0},
                         {120, 0xC0, 5, 0, 0},
                         {120, 0x91, 64, 90, 60},
                         {240, 0xE0, 0, 64, 0},
                         {240, 0xA0, 64, 3, 0},
                         {300, 0xD0, 9, 0, 0},
                         {360, 0xF0, 1, 0, 0}})
        .end();
    // Puts four extra records ahead of the track. Track 9 then gets an empty event list without
    // any trackStats call, while track 3 has both, with an empty name.
    WorkBuilder skipped;
    skipped.record(7, "region").record(8, "comments").record(9, "offs").record(42, "??");
    trackStats(skipped, 3, "", 0).trackEvents(3, {{5, 0x90, 48, 1, 1}}).trackEvents(9, {}).end();
    WorkBuilder two;
    // The inner call runs first, so track 1 gets its stats before track 2, and the vars follow
    // both, whereas the first song sets them at the start. Tick 16777215 and length 65535 are the
    // largest a work file holds.
    trackStats(trackStats(two, 1, "Bass", 1), 2, "Lead", 5)
        .vars(varsWithKey(10))
        .trackEvents(1, {{0, 0x90, 36, 80, 240}, {16777215, 0x90, 127, 127, 65535}})
        .trackEvents(2, {{0, 0x80, 0, 0, 0}, {60, 0x9F, 72, 64, 30}})
        .end();
    // The && chain stops at the first file that fails, leaving the later ones unwritten.
    return save(seeds, "wrk/empty.wrk", WorkBuilder().end().str()) && save(seeds, "wrk/song.wrk", song.str()) &&
           save(seeds, "wrk/skipped.wrk", skipped.str()) && save(seeds, "wrk/two.wrk", two.str());
}

// ---- MIDI files

bool midiFiles(const Seeds& seeds)
{
    Track everything;
    // Running status needs a channel event just before it: {64, 64} repeats the Note On of key 60,
    // and {67, 0} after the sysex works because a full Note On comes between. Keys 64 and 67 end
    // by velocity 0, key 60 by a real Note Off. The tempo bytes 07 A1 20 are 500000 microseconds,
    // or 120 beats a minute, and key byte FD is -3, three flats.
    everything.meta(0, 0x00, bytes({0, 1}))
        .meta(0, 0x03, "Piano")
        .meta(0, 0x01, "a\tb\xE9")
        .meta(0, 0x51, bytes({0x07, 0xA1, 0x20}))
        .meta(0, 0x58, bytes({3, 2, 24, 8}))
        .meta(0, 0x59, bytes({0xFD, 0}))
        .meta(0, 0x54, bytes({1, 2, 3, 4, 5}))
        .meta(0, 0x7F, "abc")
        .meta(0, 0x21, bytes({0}))
        .event(0, {0xC0, 5})
        .event(0, {0xB0, 7, 100})
        .noteOn(0, 0, 60, 64)
        .event(0, {64, 64})  // running status
        .noteOff(0x30, 0, 60)
        .noteOn(0, 0, 64, 0)
        .event(0x10, {0xE0, 0, 64})
        .event(0x08, {0xA0, 60, 5})
        .event(0, {0xD0, 7})
        .sysex(0, 0xF0, bytes({0x43, 0xF7}))
        .sysex(0, 0xF7, bytes({0x01}))
        .noteOn(0x80, 0, 67, 80)
        .event(0x60, {67, 0})
        .endOfTrack();
    Track lead;
    lead.noteOn(0, 0, 72, 100).noteOff(0x60, 0, 72, 64).endOfTrack();
    Track tempo;
    // A track without notes, for the format 1 file: 600000 microseconds a quarter is 100 beats a
    // minute.
    tempo.tempo(0, 600000).endOfTrack();
    // The body is ten bytes, three 16-bit fields and four more, where a usual header has six. A
    // reader finds the track only if it goes by the chunk's length.
    std::string longHeader =
        fixtures::chunk("MThd", fixtures::be16(0) + fixtures::be16(1) + fixtures::be16(100) + "xxxx");
    // Division 0xE728 is SMPTE time: the high byte is -25, for 25 frames a second, and the low
    // byte gives 40 ticks a frame, so a tick lasts one millisecond.
    return save(seeds, "mid/everything.mid", fixtures::midiFile(0, 96, {everything})) &&
           save(seeds, "mid/two.mid", fixtures::midiFile(1, 120, {tempo, lead})) &&
           save(seeds, "mid/smpte.mid", fixtures::midiFile(0, 0xE728, {lead})) &&
           save(seeds, "mid/longhead.mid", longHeader + lead.chunk());
}

// ---- scores and ASCII text

bool textFiles(const Seeds& seeds)
{
    // The included files have no VCO or END of their own, since the scores include them inside an
    // open block. Level 32767 in the first score and 40000 in the last lie on either side of the
    // signed 16-bit limit. Scores end lines with LF, the ASCII file with CR LF.
    return save(seeds, "inc.sc", "# included notes\nC q\nD q,e 90\n") && save(seeds, "notes.sc", "\tE 0,q\n\tG q\n") &&
           save(seeds, "sc/all.sc",
                "# every statement once\n"
                "VCO Piano\n"
                "\tNOTE C q 100\n\tD q,e\n\tNOTED E 0,q\n\tG q\n\tREST h\n\tTIE e\n\tPATCH 5\n"
                "\tCCONT q 7 100\n\tBEND e 128\n\tPOFF 1\n\tBEND 0 0x2000\n\tKEY F\n\tB q\n\tBn q\n\tHC# s\n\tLLA ds\n"
                "\tSIG 3 4\n\tMETRO 120\n\tFINAL\n\tPARAM 1 2\n\tCPARAM 1 2 3\n\tDXPARAM 1 2 3 4\n"
                "\tDXCPARAM 1 2 3 4 5\n\tC tx 32767 # comment\n"
                "END\n"
                "vco\n@include inc.sc\nend\n") &&
           save(seeds, "sc/chord.sc",
                "VCO\nC 0\nE 0\nG 0\nTIE w\nKEY Bb\nE dq\nEND\nVCO Two\n@include notes.sc\nEND\n") &&
           save(seeds, "sc/errors.sc", "VCO\nC q 40000\nEND\n") &&
           save(
               seeds, "asc/all.asc",
               "; an ASCII file with every section\r\n"
               "[VARS]\r\nNow=0\r\nKeySig = 2\r\nPlayDelay=-1\r\nTempoOfs1=96\r\n"
               "[TRACK]\r\n1 \"Piano\" \"right hand\" 1 4 0 0 0 0 *\r\n"
               "[STREAM]\r\n1\r\n4\r\n0 0 N 60 100 119\r\n0 120 C 7 100\r\n; a comment\r\n0 240 P 5\r\n0 240 W 0 64\r\n"
               "[METERMAP]\r\n1\r\n1 3/4\r\n"
               "[TEMPOMAP]\r\n1\r\n0 120\r\n"
               "[SYSX]\r\n0 \"GM on\" 1 2\r\n240\r\n247\r\n"
               "[OTHER]\r\nskipped\r\n"
               "[END]\r\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: mkseeds FOLDER\n", stderr);
        return 1;
    }
    const Seeds seeds{argv[1]};
    // The first group to fail skips the rest, and files already written stay in the folder.
    if (!workFiles(seeds) || !midiFiles(seeds) || !textFiles(seeds)) {
        std::fprintf(stderr, "mkseeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
