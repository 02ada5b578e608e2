/*
 * Turns the records of a work file into sections of ASCII text. convertRecords gives readRecords
 * the kReaders table, in which a record's ID is the index of its reader, and checkWritten, which
 * stops the run once a write has failed. A converting reader takes the head of its record from the
 * body, opens a section with startSection and then writes the values in the order they are read.
 * Region, comments and track offset records only cause a message. All output goes through the fAsc
 * of the one Export, with plain line feeds here that fAsc is set up to write as CR LF.
 */
#include "wrkexport/export.hpp"

#include <array>
#include <string_view>

#include "asciifile/lines.hpp"
#include "asciifile/tables.hpp"
#include "common/console.hpp"
#include "workfile/loop.hpp"

namespace wrkexport {

using namespace workfile;
using common::err;

namespace {

// An empty line, then a line of seventy semicolons.
constexpr std::string_view semiLine = "\n;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;";
// One line feed and seventy semicolons make 71 characters, so a miscounted literal stops the
// build.
static_assert(semiLine.size() == 71);

// Each line starts with a semicolon, so wrkimport's line reader passes over the whole text as
// comments.
constexpr std::string_view kCommentNotices = ";;; Quimbala (TM) is a trademark of Quimbala Software.\n"
                                             ";;; The song in this file belongs to its authors; this conversion\n"
                                             ";;; adds no rights to it and takes none away.\n"
                                             ";;;\n"
                                             ";;; The Quimbala ASCII file format is placed in the public domain:\n"
                                             ";;; anyone may read and write files in it.\n";

using asciifile::kOneDataEvent;
using asciifile::kThreeDataEvent;
using asciifile::kTrackLine;
using asciifile::kTwoDataEvent;
constexpr auto kOneData = common::format<"%d\n">;

// The leading line feed of semiLine leaves an empty line after a section that ended its last line.
// semiLine has no line feed at its end, so one is added before the header.
void startSection(Export& e, std::string_view header)
{
    e.fAsc.put(semiLine);
    e.fAsc.put('\n');
    e.fAsc.put(header);
    e.fAsc.put('\n');
}

// A write that failed ends the run as soon as its record is done.
void checkWritten(Export& e)
{
    if (e.fAsc.failed())
        common::targetWriteFailed(e.conversion);
}

// Record readers by record ID; IDs without a reader are unknown.
constexpr RecordReader<Export> kReaders[10] = {
    nullptr,      readTrackStats, readTrackEvents, readVarsA,    readTempoMap,
    readMeterMap, readSysxBuffer, readRegionEntry, readComments, readTrackOffset,
};

// The letter of an event kind; '?' for a status of no known kind.
char letterOf(const asciifile::EventKind* kind)
{
    return kind ? kind->letter : '?';
}

}  // namespace

// Looks up a single status for callers outside this file; readTrackEvents uses a table of its own
// instead.
char kindsym(std::uint8_t stat)
{
    return letterOf(asciifile::kindOfStatus(stat));
}

// Must run before convertRecords, as the block belongs at the top of the file. The last ";;;" is
// written without a line feed because the semiLine after it brings one.
void writeCommentBlock(Export& e)
{
    e.fAsc.put(semiLine);
    e.fAsc.print("\n;;; Quimbala 2.0 ASCII conversion from file '%s'\n", e.conversion.names.source);
    e.fAsc.put(";;;\n");
    e.fAsc.put(kCommentNotices);
    e.fAsc.put(";;;");
    e.fAsc.put(semiLine);
    e.fAsc.put("\n\n");
}

void readTrackStats(Export& e, RecordBody& body)
{
    TrackStats t = readTrackStatsBody(body);
    startSection(e, asciifile::kTrackHeader);
    // The two flag columns differ: the kTrackFlag2 column is inverted, 0 when the flag is set and
    // 1 when it is clear, while the kTrackFlag4 column shows the masked bits themselves, so a set
    // flag prints as the mask's value.
    e.fAsc.print(kTrackLine, t.tnum, t.name1, t.name2, (t.flags & kTrackFlag2) ? 0 : 1, t.flags & kTrackFlag4, t.keyt,
                 t.velt, t.port, t.chan, (t.flags & kTrackSelected) ? '*' : ' ');
}

void readTrackEvents(Export& e, RecordBody& body)
{
    TrackEventsHead head = readTrackEventsHead(body);
    startSection(e, asciifile::kStreamHeader);
    common::TextOut& asc = e.fAsc;
    asc.print(common::format<"%u\n%u\n">, head.tnum, head.numEvents);
    // The kind of each status's high four bits, looked up once for the record.
    std::array<const asciifile::EventKind*, 16> kinds;
    // Looks up 0x00, 0x10 and so on to 0xF0, which relies on the kind depending on the high four
    // bits alone. A status of 0x93 then finds its kind in kinds[9], and its low bits give channel
    // 3.
    for (unsigned high = 0; high < kinds.size(); ++high)
        kinds[high] = asciifile::kindOfStatus(static_cast<std::uint8_t>(high << 4));
    // The callback carries nothing over from one span to the next, so the output is the same
    // however the events are grouped.
    readEvents(body, head.numEvents, [&asc, &kinds](std::span<const st_event_20> events) {
        for (const st_event_20& event : events) {
            const asciifile::EventKind* kind = kinds[event.stat >> 4];
            char letter = letterOf(kind);
            unsigned chan = event.stat & 0x0Fu;
            // An event of no known kind keeps all its values on a line of its own.
            int values = kind ? kind->dataCount : 3;
            // Only the three-value form has the duration. For known kinds with fewer values, dur
            // and the unused data bytes are left out of the line.
            if (values == 3)
                asc.print(kThreeDataEvent, chan, event.time, letter, event.data[0], event.data[1], event.dur);
            else if (values == 2)
                asc.print(kTwoDataEvent, chan, event.time, letter, event.data[0], event.data[1]);
            else
                asc.print(kOneDataEvent, chan, event.time, letter, event.data[0]);
        }
    });
}

void readVarsA(Export& e, RecordBody& body)
{
    st_varsA vars = readVars(body);
    startSection(e, asciifile::kVarsHeader);
    // The key table sets both which variables are written and the order of their lines.
    for (const asciifile::VarsKey& key : asciifile::varsKeys()) {
        std::uint32_t value = asciifile::getVar(vars, key);
        e.fAsc.put(key.key);
        e.fAsc.put('=');
        // getVar's result is held unsigned, so a signed variable is cut to 16 bits and read as
        // negative where needed: 65535 is written as -1.
        if (key.isSigned)
            e.fAsc.putSigned(static_cast<std::int16_t>(value));
        else
            e.fAsc.putUnsigned(value);
        e.fAsc.put('\n');
    }
}

void readTempoMap(Export& e, RecordBody& body)
{
    std::uint16_t count = readTempoCount(body);
    startSection(e, asciifile::kTempoMapHeader);
    e.fAsc.print("%u\n", count);
    // Each readTempo call takes the next entry from the body, so the entries must be read one
    // after another. A count of 0 leaves a section with just the count line.
    for (unsigned k = 0; k < count; ++k) {
        st_tempo20 entry = readTempo(body);
        e.fAsc.print(asciifile::kTempoLine, entry.tick, entry.bpm);
    }
}

void readMeterMap(Export& e, RecordBody& body)
{
    std::uint16_t count = readMeterCount(body);
    startSection(e, asciifile::kMeterMapHeader);
    e.fAsc.print("%u\n", count);
    for (unsigned k = 0; k < count; ++k) {
        st_meter20 entry = readMeter(body);
        // The note value as a 32-bit shift: codes of 32 and more shift the 1 out.
        std::uint32_t noteValue = entry.den < 32 ? std::uint32_t{1} << entry.den : 0;
        // The work file holds the note value as a power of two and the ASCII file holds the value
        // itself: a den of 2 is written as 4, a den of 3 as 8.
        e.fAsc.print(asciifile::kMeterLine, entry.meas, entry.bpm, noteValue);
    }
}

void readSysxBuffer(Export& e, RecordBody& body)
{
    SysexHead head = readSysexHead(body);
    startSection(e, asciifile::kSysxHeader);
    e.fAsc.print("%d \"%s\" %d %u\n", head.slot, head.name, head.autosend, head.len);
    // The head has given the length, and the data follows in the body, written as one decimal
    // number to a line.
    for (unsigned k = 0; k < head.len; ++k)
        e.fAsc.print(kOneData, readByte(body));
}

// Has its place in kReaders, at index 7, so that the record is named in a message and not taken
// for an unknown one.
void readRegionEntry(Export&, RecordBody&)
{
    err().put("Skipping Region Memory record.\n");
}

void readComments(Export&, RecordBody&)
{
    err().put("Skipping Comments record.\n");
}

void readTrackOffset(Export&, RecordBody&)
{
    err().put("Skipping Track Offsets record.\n");
}

void convertRecords(Export& e)
{
    // A file cut short ends the program here, so the [END] marker is written only after the end
    // record was reached.
    if (readRecords(e.conversion.source, e, {kReaders, checkWritten}) == RecordsEnd::Truncated)
        common::sourceEndedEarly(e.conversion, kTruncatedFile);
    e.fAsc.put("\n\n[END]\n");
}

}  // namespace wrkexport
