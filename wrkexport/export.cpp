#include "wrkexport/export.hpp"

#include <string_view>

#include "asciifile/tables.hpp"
#include "common/console.hpp"
#include "common/files.hpp"
#include "workfile/loop.hpp"
#include "workfile/read.hpp"

namespace wrkexport {

using namespace workfile;
using common::err;
using common::out;

common::TextOut fAsc(-1, common::TextOut::LineEnd::CrLf);
std::string wrkfname;
std::string ascfname;

namespace {

// An empty line, then a line of seventy semicolons.
constexpr std::string_view semiLine =
    "\n;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;";
static_assert(semiLine.size() == 71);

constexpr std::string_view kCommentNotices =
    ";;; Quimbala (TM) is a trademark of Quimbala Software.\n"
    ";;; The song in this file belongs to its authors; this conversion\n"
    ";;; adds no rights to it and takes none away.\n"
    ";;;\n"
    ";;; The Quimbala ASCII file format is placed in the public domain:\n"
    ";;; anyone may read and write files in it.\n";

constexpr auto kTrackLine = common::format<"%d \"%s\" \"%s\" %d %d %d %d %d %d %c\n">;
constexpr auto kEventPrefix = common::format<"%d %lu %c ">;
constexpr auto kThreeData = common::format<"%d %d %u\n">;
constexpr auto kTwoData = common::format<"%d %d\n">;
constexpr auto kOneData = common::format<"%d\n">;

void startSection(std::string_view header)
{
    fAsc.put(semiLine);
    fAsc.put('\n');
    fAsc.put(header);
    fAsc.put('\n');
}

// Reads one Lstring whole into buffer and gives its text.
std::string_view readName(LstringBuffer& buffer)
{
    std::size_t length = getLstringLen(fQuimbala);
    return {buffer, readLstring(fQuimbala, buffer, length)};
}

void skipRecord(std::string_view message)
{
    err().put(message);
    readPastRecord(fQuimbala);
}

[[noreturn]] void truncatedFile()
{
    out().put(kTruncatedFile);
    fQuimbala.close();
    fAsc.close();
    common::removeOutput(ascfname);
    common::quit(1);
}

[[noreturn]] void writeFailed()
{
    fQuimbala.close();
    fAsc.close();
    common::removeOutput(ascfname);
    err_exit("Cannot write ASCII file", ascfname);
}

// A write that failed ends the run as soon as its record is done.
void checkWritten()
{
    if (fAsc.failed())
        writeFailed();
}

// Record readers by record ID; IDs without a reader are unknown.
constexpr RecordReader kReaders[10] = {
    nullptr,        readTrackStats, readTrackEvents, readVarsA,   readTempoMap,
    readMeterMap,   readSysxBuffer, readRegionEntry, readComments, readTrackOffset,
};

}  // namespace

void err_exit(const std::string& message, const std::string& argument)
{
    err().print("ERROR: %s %s\a\n", message, argument);
    common::quit(1);
}

char kindsym(std::uint8_t stat)
{
    const asciifile::EventKind* kind = asciifile::kindOfStatus(stat);
    return kind ? kind->letter : '?';
}

void writeCommentBlock()
{
    fAsc.put(semiLine);
    fAsc.print("\n;;; Quimbala 2.0 ASCII conversion from file '%s'\n", wrkfname);
    fAsc.put(";;;\n");
    fAsc.put(kCommentNotices);
    fAsc.put(";;;");
    fAsc.put(semiLine);
    fAsc.put("\n\n");
}

void readTrackStats()
{
    LstringBuffer name1, name2;
    suckUpLength(fQuimbala);
    std::uint16_t tnum = readWord(fQuimbala);
    std::string_view first = readName(name1);
    std::string_view second = readName(name2);
    std::uint8_t chan = readByte(fQuimbala);
    std::uint8_t keyt = readByte(fQuimbala);
    std::uint8_t velt = readByte(fQuimbala);
    std::uint8_t port = readByte(fQuimbala);
    std::uint8_t flags = readByte(fQuimbala);

    startSection(asciifile::kTrackHeader);
    fAsc.print(kTrackLine, tnum, first, second, (flags & kTrackFlag2) ? 0 : 1, flags & kTrackFlag4, keyt, velt,
               port, chan, (flags & kTrackSelected) ? '*' : ' ');
}

void readTrackEvents()
{
    suckUpLength(fQuimbala);
    std::uint16_t tnum = readWord(fQuimbala);
    std::uint16_t numEvents = readWord(fQuimbala);

    startSection(asciifile::kStreamHeader);
    fAsc.print(common::format<"%u\n%u\n">, tnum, numEvents);
    for (unsigned k = 0; k < numEvents; ++k) {
        st_event_20 event = readEvent(fQuimbala);
        const asciifile::EventKind* kind = asciifile::kindOfStatus(event.stat);
        fAsc.print(kEventPrefix, event.stat & 0x0F, event.time, kindsym(event.stat));
        // An event of no known kind keeps all its values on a line of its own.
        int values = kind ? kind->dataCount : 3;
        if (values == 3)
            fAsc.print(kThreeData, event.data[0], event.data[1], event.dur);
        else if (values == 2)
            fAsc.print(kTwoData, event.data[0], event.data[1]);
        else
            fAsc.print(kOneData, event.data[0]);
    }
}

void readVarsA()
{
    suckUpLength(fQuimbala);
    st_varsA vars = readVars(fQuimbala);

    startSection(asciifile::kVarsHeader);
    for (const asciifile::VarsKey& key : asciifile::varsKeys()) {
        std::uint32_t value = asciifile::getVar(vars, key);
        fAsc.put(key.key);
        fAsc.put('=');
        if (key.isSigned)
            fAsc.putSigned(static_cast<std::int16_t>(value));
        else
            fAsc.putUnsigned(value);
        fAsc.put('\n');
    }
}

void readTempoMap()
{
    suckUpLength(fQuimbala);
    std::uint16_t count = readWord(fQuimbala);

    startSection(asciifile::kTempoMapHeader);
    fAsc.print("%u\n", count);
    for (unsigned k = 0; k < count; ++k) {
        st_tempo20 entry = readTempo(fQuimbala);
        fAsc.print(common::format<"%lu %u\n">, entry.tick, entry.bpm);
    }
}

void readMeterMap()
{
    suckUpLength(fQuimbala);
    std::uint16_t count = readWord(fQuimbala);

    startSection(asciifile::kMeterMapHeader);
    fAsc.print("%u\n", count);
    for (unsigned k = 0; k < count; ++k) {
        st_meter20 entry = readMeter(fQuimbala);
        // The note value as a 32-bit shift: codes of 32 and more shift the 1 out.
        std::uint32_t noteValue = entry.den < 32 ? std::uint32_t{1} << entry.den : 0;
        fAsc.print(common::format<"%u %u/%u\n">, entry.meas, entry.bpm, noteValue);
    }
}

void readSysxBuffer()
{
    LstringBuffer name;
    suckUpLength(fQuimbala);
    std::uint8_t slot = readByte(fQuimbala);
    std::uint16_t len = readWord(fQuimbala);
    std::uint8_t autosend = readByte(fQuimbala);
    std::string_view text = readName(name);

    startSection(asciifile::kSysxHeader);
    fAsc.print("%d \"%s\" %d %u\n", slot, text, autosend, len);
    for (unsigned k = 0; k < len; ++k)
        fAsc.print(kOneData, readByte(fQuimbala));
}

void readRegionEntry()
{
    skipRecord("Skipping Region Memory record.\n");
}

void readComments()
{
    skipRecord("Skipping Comments record.\n");
}

void readTrackOffset()
{
    skipRecord("Skipping Track Offsets record.\n");
}

void convertRecords()
{
    readRecords(fQuimbala, {kReaders, truncatedFile, checkWritten});
    fAsc.put("\n\n[END]\n");
    if (!fAsc.close())
        writeFailed();
    fQuimbala.close();
}

}  // namespace wrkexport
