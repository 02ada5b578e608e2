// Writes small valid inputs of every format into a folder, as the starting
// corpus of a fuzzing campaign: work files, MIDI files, scores with an
// include line (and the included files) and an ASCII file. Each one is built
// byte by byte here, so that the seeds do not depend on the programs' writers.
//
//   mkseeds FOLDER      writes FOLDER/wrk/, FOLDER/mid/, FOLDER/sc/, FOLDER/asc/
//                       and the include files FOLDER/inc.sc, FOLDER/notes.sc
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace {

std::string folder;

void save(const std::string& name, const std::string& bytes)
{
    std::filesystem::path path = std::filesystem::path(folder) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- little-endian work files

std::string le(std::uint32_t v, int bytes)
{
    std::string s;
    for (int k = 0; k < bytes; ++k)
        s += static_cast<char>(v >> (8 * k));
    return s;
}

std::string lstring(const std::string& s) { return le(static_cast<std::uint32_t>(s.size()), 1) + s; }

std::string record(unsigned id, const std::string& body)
{
    return le(id, 1) + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

const std::string kWorkHeader = std::string("QUIMBALA\x1A", 9) + le(0x0200, 2);
const std::string kEnd = "\xFF";

std::string trackStats(unsigned tnum, const std::string& name, unsigned flags)
{
    return record(1, le(tnum, 2) + lstring(name) + lstring("") + le(1, 1) + le(2, 1) + le(3, 1) + le(0, 1) +
                         le(flags, 1));
}

std::string event(std::uint32_t time, unsigned stat, unsigned d0, unsigned d1, unsigned dur)
{
    return le((time & 0xFFFFFF) | stat << 24, 4) + le(d0, 1) + le(d1, 1) + le(dur, 2);
}

std::string trackEvents(unsigned tnum, std::initializer_list<std::string> events)
{
    std::string body = le(tnum, 2) + le(static_cast<std::uint32_t>(events.size()), 2);
    for (const std::string& e : events)
        body += e;
    return record(2, body);
}

std::string varsRecord(unsigned keySig)
{
    std::string body(89, '\0');
    body[12] = static_cast<char>(keySig);
    body[18] = body[19] = body[32] = body[34] = body[37] = body[58] = 1;
    body[59] = 32, body[60] = 64, body[61] = 96;
    return record(3, body);
}

void workFiles()
{
    save("wrk/empty.wrk", kWorkHeader + kEnd);
    save("wrk/song.wrk",
         kWorkHeader + varsRecord(2) + record(4, le(1, 2) + le(0, 4) + le(0, 4) + le(120, 2) + std::string(8, '\0')) +
             record(5, le(1, 2) + le(0, 4) + le(1, 2) + le(4, 1) + le(2, 1) + le(0, 1) + le(0, 1) + le(0, 2)) +
             record(6, le(3, 1) + le(2, 2) + le(1, 1) + lstring("GM on") + "\xF0\xF7") + trackStats(0, "Piano", 1) +
             trackEvents(0, {event(0, 0x90, 60, 100, 119), event(0, 0xB3, 7, 100, 0), event(120, 0xC0, 5, 0, 0),
                             event(120, 0x91, 64, 90, 60), event(240, 0xE0, 0, 64, 0), event(240, 0xA0, 64, 3, 0),
                             event(300, 0xD0, 9, 0, 0), event(360, 0xF0, 1, 0, 0)}) +
             kEnd);
    save("wrk/skipped.wrk", kWorkHeader + record(7, "region") + record(8, "comments") + record(9, "offs") +
                                record(42, "??") + trackStats(3, "", 0) + trackEvents(3, {event(5, 0x90, 48, 1, 1)}) +
                                trackEvents(9, {}) + kEnd);
    save("wrk/two.wrk", kWorkHeader + trackStats(1, "Bass", 1) + trackStats(2, "Lead", 5) + varsRecord(10) +
                            trackEvents(1, {event(0, 0x90, 36, 80, 240), event(16777215, 0x90, 127, 127, 65535)}) +
                            trackEvents(2, {event(0, 0x80, 0, 0, 0), event(60, 0x9F, 72, 64, 30)}) + kEnd);
}

// ---- big-endian MIDI files

std::string be(std::uint32_t v, int bytes)
{
    std::string s;
    for (int k = bytes - 1; k >= 0; --k)
        s += static_cast<char>(v >> (8 * k));
    return s;
}

std::string raw(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned v : values)
        s += static_cast<char>(v);
    return s;
}

std::string chunk(const std::string& id, const std::string& body)
{
    return id + be(static_cast<std::uint32_t>(body.size()), 4) + body;
}

std::string midiHeader(unsigned format, unsigned tracks, unsigned division)
{
    return chunk("MThd", be(format, 2) + be(tracks, 2) + be(division, 2));
}

std::string meta(unsigned type, const std::string& data)
{
    return raw({0xFF, type, static_cast<unsigned>(data.size())}) + data;
}

void midiFiles()
{
    const std::string z(1, '\0');  // a delta time of 0
    std::string everything =
        z + meta(0x00, raw({0, 1})) + z + meta(0x03, "Piano") + z + meta(0x01, "a\tb\xE9") + z +
        meta(0x51, raw({0x07, 0xA1, 0x20})) + z + meta(0x58, raw({3, 2, 24, 8})) + z +
        meta(0x59, raw({0xFD, 0})) + z + meta(0x54, raw({1, 2, 3, 4, 5})) + z + meta(0x7F, "abc") +
        z + meta(0x21, raw({0})) + raw({0x00, 0xC0, 5, 0x00, 0xB0, 7, 100, 0x00, 0x90, 60, 64, 0x00, 64, 64,
                                              0x30, 0x80, 60, 0, 0x00, 0x90, 64, 0, 0x10, 0xE0, 0, 64, 0x08, 0xA0, 60,
                                              5, 0x00, 0xD0, 7, 0x00, 0xF0, 2, 0x43, 0xF7, 0x00, 0xF7, 1, 0x01,
                                              0x81, 0x00, 0x90, 67, 80, 0x60, 67, 0}) +
        z + meta(0x2F, "");
    save("mid/everything.mid", midiHeader(0, 1, 96) + chunk("MTrk", everything));
    std::string lead = raw({0x00, 0x90, 72, 100, 0x60, 0x80, 72, 64, 0x00, 0xFF, 0x2F, 0x00});
    std::string tempo = z + meta(0x51, raw({0x09, 0x27, 0xC0})) + z + meta(0x2F, "");
    save("mid/two.mid", midiHeader(1, 2, 120) + chunk("MTrk", tempo) + chunk("MTrk", lead));
    save("mid/smpte.mid", midiHeader(0, 1, 0xE728) + chunk("MTrk", lead));
    save("mid/longhead.mid", chunk("MThd", be(0, 2) + be(1, 2) + be(100, 2) + "xxxx") + chunk("MTrk", lead));
}

// ---- scores and ASCII text

void textFiles()
{
    save("inc.sc", "# included notes\nC q\nD q,e 90\n");
    save("notes.sc", "\tE 0,q\n\tG q\n");
    save("sc/all.sc",
         "# every statement once\n"
         "VCO Piano\n"
         "\tNOTE C q 100\n\tD q,e\n\tNOTED E 0,q\n\tG q\n\tREST h\n\tTIE e\n\tPATCH 5\n"
         "\tCCONT q 7 100\n\tBEND e 128\n\tPOFF 1\n\tBEND 0 0x2000\n\tKEY F\n\tB q\n\tBn q\n\tHC# s\n\tLLA ds\n"
         "\tSIG 3 4\n\tMETRO 120\n\tFINAL\n\tPARAM 1 2\n\tCPARAM 1 2 3\n\tDXPARAM 1 2 3 4\n"
         "\tDXCPARAM 1 2 3 4 5\n\tC tx 32767 # comment\n"
         "END\n"
         "vco\n@include inc.sc\nend\n");
    save("sc/chord.sc", "VCO\nC 0\nE 0\nG 0\nTIE w\nKEY Bb\nE dq\nEND\nVCO Two\n@include notes.sc\nEND\n");
    save("sc/errors.sc", "VCO\nC q 40000\nEND\n");
    save("asc/all.asc",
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
    folder = argv[1];
    workFiles();
    midiFiles();
    textFiles();
    return 0;
}
