/*
 * Checks the reading and writing of work files against bytes built by hand or by WorkBuilder. For
 * reading, Input puts the bytes into a temporary file and offers them twice: as a stream that runs
 * to the end of the file, and as a record body that stops at a chosen length. The primitives are
 * tested first, then the record loop, the survey and the maps that rest on decoded records. For
 * writing, a file is written and closed, then compared with the builder's bytes or read back
 * through Input. Messages go through buffered console streams, which have to be flushed before a
 * capture is read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "asciifile/tables.hpp"
#include "common/binfile.hpp"
#include "common/console.hpp"
#include "fixtures/work.hpp"
#include "support/capture.hpp"
#include "support/run.hpp"
#include "workfile/loop.hpp"
#include "workfile/maps.hpp"
#include "workfile/read.hpp"
#include "workfile/sink.hpp"
#include "workfile/survey.hpp"
#include "workfile/write.hpp"

using namespace workfile;
using fixtures::Bytes;
using fixtures::defaultVarsBody;
using fixtures::WorkBuilder;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// A stream over the given bytes, kept in a temporary file, and a record body
// over them of the given length (all of them unless given).
class Input {
public:
    explicit Input(const std::string& bytes) : Input(bytes, static_cast<std::uint32_t>(bytes.size())) {}
    // The length may differ from the number of bytes: a larger one stages a file that ends inside
    // a record, a smaller one leaves bytes for the record after it.
    Input(const std::string& bytes, std::uint32_t length) : stream(open(bytes)), body(stream, length) {}

private:
    // These two stand before the public members because members are initialized in the order of
    // their declaration: stream is bound to what open() returns, and open() already uses dir_ and
    // file_.
    TempDir dir_;
    common::InFile file_;

    common::InFile& open(const std::string& bytes)
    {
        writeFile(dir_ / "in", bytes);
        file_.open(dir_ / "in");
        return file_;
    }

public:
    // Refers to file_ of the same object, so a copied Input would still read through the original.
    common::InFile& stream;
    RecordBody body;
};

TEST(ReadPrimitives, ReadLittleEndianValues)
{
    // In the file the bytes are AB, 34 12, EF BE AD DE.
    Input in(Bytes().u8(0xAB).u16(0x1234).u32(0xDEADBEEF).str());
    EXPECT_EQ(readByte(in.stream), 0xAB);
    EXPECT_EQ(readWord(in.stream), 0x1234);
    EXPECT_EQ(readDword(in.stream), 0xDEADBEEFu);
    EXPECT_FALSE(in.stream.eof());
    // Taking the last byte does not set the end of the file; a read that finds nothing does.
    readByte(in.stream);
    EXPECT_TRUE(in.stream.eof());
}

TEST(ReadPrimitives, LstringsOfLengthZeroAndMore)
{
    Input in(Bytes().lstring("").lstring("Piano").lstring(std::string(255, 'n')).u8(9).str());
    LstringBuffer buffer;
    // Filled with x so that the closing zeros found below must come from readLstring.
    std::memset(buffer, 'x', sizeof buffer);
    // Reading takes two calls: getLstringLen consumes the length byte, and readLstring then takes
    // that many characters. Both are needed even for length 0, where the buffer must become an
    // empty string.
    std::size_t len = getLstringLen(in.body);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(readLstring(in.body, buffer, len), 0u);
    EXPECT_EQ(buffer[0], '\0');

    len = getLstringLen(in.body);
    EXPECT_EQ(readLstring(in.body, buffer, len), 5u);
    EXPECT_STREQ(buffer, "Piano");

    // 255 is the most a length byte can say; with the closing zero the string takes 256 bytes of
    // the buffer.
    len = getLstringLen(in.body);
    EXPECT_EQ(readLstring(in.body, buffer, len), 255u);
    EXPECT_EQ(std::string(buffer), std::string(255, 'n'));
    // The 9 is found only if the three strings took exactly their own bytes.
    EXPECT_EQ(readByte(in.body), 9);
}

TEST(ReadPrimitives, LstringCutShortByTheEndOfTheFile)
{
    // The string announces 10 characters and the file has 3. The body is given 100 bytes so that
    // the file, not the body, sets the limit.
    Input in(Bytes().u8(10).text("abc").str(), 100);
    LstringBuffer buffer;
    std::size_t len = getLstringLen(in.body);
    EXPECT_EQ(readLstring(in.body, buffer, len), 3u);
    EXPECT_STREQ(buffer, "abc");
}

TEST(ReadPrimitives, RecordIdsAndLengths)
{
    Input in(Bytes().u8(2).u32(99).u8(0x42).str());
    EXPECT_EQ(readID(in.stream), 2);
    // suckUpLength takes the four bytes of the length and nothing of the body: 99 bytes are
    // announced, yet the next read gives the 0x42 right behind.
    EXPECT_EQ(suckUpLength(in.stream), 99u);
    EXPECT_EQ(readByte(in.stream), 0x42);
    EXPECT_FALSE(in.stream.eof());
    readID(in.stream);
    EXPECT_TRUE(in.stream.eof());
}

TEST(ReadPrimitives, EventSplitsTimeAndStatus)
{
    // Time and status share one dword: the top byte 0x93 is the status, and the low 24 bits are
    // the time, here at its largest, 16777215.
    Input in(Bytes().u32(0x93FFFFFF).u8(60).u8(100).u16(120).str());
    st_event_20 e = readEvent(in.body);
    EXPECT_EQ(e.time, 16777215u);
    EXPECT_EQ(e.stat, 0x93);
    EXPECT_EQ(e.data[0], 60);
    EXPECT_EQ(e.data[1], 100);
    EXPECT_EQ(e.dur, 120);
}

// One byte, then `count` events of known fields, then three bytes of an
// event cut short: so that one event straddles the edge of the stream's buffer.
Bytes eventsAfterAByte(std::uint32_t count)
{
    Bytes bytes;
    // This byte puts event k at offset 1 + 8k. A buffer edge at a multiple of 8 therefore falls
    // inside an event, not between two.
    bytes.u8(0x55);
    // The largest time, 8999 * 7 = 62993 for the 9000 events used below, stays within 24 bits, so
    // the status 0x90 is not disturbed.
    for (std::uint32_t k = 0; k < count; ++k)
        bytes.u32(0x90000000u | k * 7).u8(k % 128).u8(k % 100).u16(k);
    bytes.u8(0x01).u8(0x02).u8(0x03);
    return bytes;
}

// Events are read eight bytes at a time: one may straddle the edge of the
// stream's buffer, and the last may be cut short by the end of the file.
TEST(ReadPrimitives, EventsAcrossTheBufferEdgeAndCutShortByTheEnd)
{
    const std::uint32_t count = 9000;
    Bytes bytes = eventsAfterAByte(count);
    // The body has room for one event more than the file holds whole: 72,009 bytes against 72,004.
    // So the last event is cut by the file and not by the body.
    Input in(bytes.str(), 1 + (count + 1) * 8);
    readByte(in.body);
    for (std::uint32_t k = 0; k < count; ++k) {
        // ASSERT in the loop stops at the first wrong event; once the reading is out of step,
        // thousands more would fail too.
        st_event_20 e = readEvent(in.body);
        ASSERT_EQ(e.time, k * 7) << k;
        ASSERT_EQ(e.stat, 0x90);
        ASSERT_EQ(e.data[0], k % 128);
        ASSERT_EQ(e.data[1], k % 100);
        ASSERT_EQ(e.dur, k);
    }
    // Three bytes are still unread here, so the end must not have been reported yet.
    EXPECT_FALSE(in.stream.eof());
    st_event_20 last = readEvent(in.body);
    // The bytes 01 02 03 and a missing fourth make the dword 0x00030201: time 0x030201 and status
    // 0.
    EXPECT_EQ(last.time, 0x030201u);
    EXPECT_EQ(last.stat, 0);
    EXPECT_EQ(last.data[0], 0);
    EXPECT_EQ(last.data[1], 0);
    EXPECT_EQ(last.dur, 0);
    EXPECT_TRUE(in.stream.eof());
}

// The readers of many events decode them where the stream read them ahead:
// an event that straddles the edge of the stream's buffer, and events that
// the end of the file cuts (read as zeros), come out as the one at a time do.
TEST(ReadPrimitives, EventsInBulkAcrossTheBufferEdgeAndCutShortByTheEnd)
{
    const std::uint32_t count = 9000;
    Bytes bytes = eventsAfterAByte(count);
    const std::uint32_t asked = count + 3;  // the last whole, one cut, one past the end
    // 72,025 bytes for the 9003 events asked for, 21 more than the file has. The 9000 whole events
    // are followed by one cut after three bytes and two that lie wholly beyond the end.
    const std::uint32_t length = 1 + asked * 8;
    std::vector<st_event_20> expected;
    {
        // What readEvent gives one at a time is the measure for the other readers, including what
        // it makes of the cut events.
        Input in(bytes.str(), length);
        readByte(in.body);
        for (std::uint32_t k = 0; k < asked; ++k)
            expected.push_back(readEvent(in.body));
    }
    using Reader = std::vector<st_event_20> (*)(RecordBody&, std::uint32_t);
    // Lambdas without captures turn into plain function pointers, so both ways of reading fit one
    // table and run through the same checks.
    const struct {
        const char* what;
        Reader read;
    } readers[] = {
        {"one by one",
         [](RecordBody& body, std::uint32_t n) {
             std::vector<st_event_20> got;
             forEachEvent(body, n, [&got](const st_event_20& e) { got.push_back(e); });
             return got;
         }},
        {"in batches",
         [](RecordBody& body, std::uint32_t n) {
             std::vector<st_event_20> got;
             readEvents(body, n, [&got](std::span<const st_event_20> batch) {
                 // Callers may size their own buffers by kEventBatch, so a larger batch would
                 // break them.
                 EXPECT_LE(batch.size(), kEventBatch);
                 // A span does not own its events, so they are copied out before the callback
                 // returns.
                 got.insert(got.end(), batch.begin(), batch.end());
             });
             return got;
         }},
    };
    for (const auto& r : readers) {
        // A new Input for each reader, since the one before has read its stream to the end.
        Input in(bytes.str(), length);
        readByte(in.body);
        std::vector<st_event_20> got = r.read(in.body, asked);
        // The sizes come first, with ASSERT, because the loop below indexes both vectors.
        ASSERT_EQ(got.size(), expected.size()) << r.what;
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].time, expected[k].time) << r.what << " " << k;
            ASSERT_EQ(got[k].stat, expected[k].stat) << r.what << " " << k;
            ASSERT_EQ(got[k].data[0], expected[k].data[0]) << r.what << " " << k;
            ASSERT_EQ(got[k].data[1], expected[k].data[1]) << r.what << " " << k;
            ASSERT_EQ(got[k].dur, expected[k].dur) << r.what << " " << k;
        }
        // Besides giving the same events, a bulk reader has to leave the body and the stream as
        // single reads do: nothing left and the end reached.
        EXPECT_EQ(in.body.left(), 0u) << r.what;
        EXPECT_TRUE(in.stream.eof()) << r.what;
    }
}

TEST(ReadPrimitives, MeterPaddingHasNoEffect)
{
    for (unsigned pad : {0u, 0x5Au, 0xFFu}) {
        // The entry is 4 + 2 + 1 + 1 + 1 + 1 + 2 = 12 bytes, with the padding as its tenth; 0xEE
        // is the first byte after it. Three different paddings must give the same meter.
        Input in(Bytes().u32(0).u16(17).u8(6).u8(3).u8(0).u8(pad).u16(0).u8(0xEE).str());
        st_meter20 m = readMeter(in.body);
        EXPECT_EQ(m.meas, 17);
        EXPECT_EQ(m.bpm, 6);
        EXPECT_EQ(m.den, 3);
        EXPECT_EQ(m.res3, 0);
        EXPECT_EQ(readByte(in.body), 0xEE) << "entry is 12 bytes";
    }
}

// A body's reads stop at its length: what it lacks reads as 0, and the
// bytes after it are left for the next record.
TEST(RecordBodies, ReadsStopAtTheRecordsEnd)
{
    Input in(Bytes().u16(0x1234).u8(0x56).u8(0x77).str(), 3);
    // The body gives 34 12 56 and the fourth byte counts as 0, although the file goes on with
    // 0x77.
    EXPECT_EQ(readDword(in.body), 0x00561234u);
    EXPECT_EQ(in.body.left(), 0u);
    EXPECT_EQ(readByte(in.body), 0);
    EXPECT_EQ(readByte(in.stream), 0x77);
}

TEST(RecordBodies, CountsAreCutToWhatTheBodyHolds)
{
    // The head takes 4 bytes and an event 8. With 4 + 2 * 8 + 7 bytes and 10 events announced, (27
    // - 4) / 8 gives 2 whole events, and the 7 bytes left over do not count as a third. Spare
    // bytes behind the announced events, as in the second case, bring no message.
    const struct {
        std::uint32_t length;
        std::uint16_t announced;
        std::uint16_t held;
        const char* told;
    } cases[] = {
        {4 + 3 * 8, 3, 3, ""},
        {4 + 3 * 8 + 5, 3, 3, ""},
        {4 + 2 * 8 + 7, 10, 2, "Track events record holds 2 of its 10 events.\n"},
        {4, 65535, 0, "Track events record holds 0 of its 65535 events.\n"},
        {2, 1, 0, ""},  // the count itself lies beyond the body and reads as 0
    };
    for (const auto& c : cases) {
        // The file holds four bytes more than the body in each case, so it is the body's length
        // that cuts the count.
        Input in(Bytes().u16(9).u16(c.announced).zeros(c.length).str(), c.length);
        testsupport::StderrCapture captured;
        TrackEventsHead head = readTrackEventsHead(in.body);
        // The message may still sit in the console's buffer; unflushed, it would miss the capture.
        common::err().flush();
        EXPECT_EQ(captured.finish(), c.told) << c.length;
        EXPECT_EQ(head.tnum, c.length >= 2 ? 9 : 0);
        EXPECT_EQ(head.numEvents, c.held) << c.length;
    }
}

TEST(RecordBodies, NamesAndSysexDataAreCutToTheBody)
{
    // The body has 9 bytes: slot, two bytes of data length, autosend, the length of the name, and
    // four of its seven letters. The rest of the name and the xyz belong to the file but not to
    // this record.
    Input in(Bytes().u8(4).u16(50).u8(1).lstring("Strings").text("xyz").str(), 1 + 2 + 1 + 1 + 4);
    testsupport::StderrCapture captured;
    SysexHead head = readSysexHead(in.body);
    common::err().flush();
    EXPECT_EQ(captured.finish(),
              "Sysex buffer record holds 4 of its 7 name bytes.\nSysex buffer record holds 0 of its 50 data bytes.\n");
    EXPECT_EQ(head.slot, 4);
    EXPECT_EQ(head.autosend, 1);
    EXPECT_EQ(head.name, "Stri");
    // The length is cut along with the data, so a caller that goes by it does not read into the
    // next record.
    EXPECT_EQ(head.len, 0);
}

// The loop hands each body to its reader and passes over what the reader
// leaves, so records of unexpected sizes keep the reading in step.
TEST(RecordLoop, BodiesOfEverySizeKeepTheReadingInStep)
{
    struct Seen {
        std::string log;
    };
    // The index into the table is the record type. Type 200 lies beyond its end and is skipped
    // with a message; the entry for type 0 has no reader.
    static constexpr RecordReader<Seen> kReaders[] = {
        nullptr,
        [](Seen& seen, RecordBody& body) { seen.log += "stats " + std::to_string(readWord(body)) + ";"; },
        [](Seen& seen, RecordBody& body) {
            // Takes the head alone and leaves the 16 bytes of the two events, which the loop then
            // has to pass over.
            TrackEventsHead head = readTrackEventsHead(body);
            seen.log += "events " + std::to_string(head.numEvents) + ";";
        },
    };
    std::string file = WorkBuilder()
                           .record(1, Bytes().u16(7).zeros(40).str())         // longer than read
                           .record(1, Bytes().u8(3).str())                    // shorter: the word's high byte is 0
                           .record(2, Bytes().u16(1).u16(2).zeros(16).str())  // exact
                           .record(200, "unknown")
                           .record(1, Bytes().u16(8).str())
                           .end()
                           .str();
    // The header is cut off because readRecords starts at a record ID. The body length is 0 since
    // this test reads from the stream and makes no use of Input's own body.
    Input in(file.substr(kHeaderSize), 0);
    Seen seen;
    testing::internal::CaptureStdout();
    EXPECT_EQ(readRecords(in.stream, seen, RecordLoop<Seen>{kReaders}), RecordsEnd::EndRecord);
    // The flush has to come before the captured text is fetched, or the message would be missing
    // from it.
    common::out().flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown record type 200, skipping...\n");
    // The unknown record leaves no trace in the log, and the record after it is read right, so its
    // 7 bytes were skipped exactly.
    EXPECT_EQ(seen.log, "stats 7;stats 3;events 2;stats 8;");
}

TEST(RecordLoop, AFileCutShortIsToldToTheCaller)
{
    struct Seen {
        int records = 0;
    };
    constexpr RecordReader<Seen> kReaders[2] = {nullptr, [](Seen& s, RecordBody&) { ++s.records; }};
    // One whole record, then the file ends where the next record ID should be.
    std::string file = WorkBuilder().record(1, Bytes().u16(7).str()).str();
    // Seven bytes remain: one of ID, four of length and two of body. No end record follows.
    Input in(file.substr(kHeaderSize), 0);
    Seen seen;
    EXPECT_EQ(readRecords(in.stream, seen, RecordLoop<Seen>{kReaders}), RecordsEnd::Truncated);
    EXPECT_EQ(seen.records, 1);
    // A second pass has to get past a header first, and these seven bytes are fewer than the magic
    // and version take. It reports the cut instead of reading records from the wrong place.
    EXPECT_EQ(readRecordsAgain(in.stream, seen, RecordLoop<Seen>{kReaders}), RecordsEnd::Truncated)
        << "the stream holds no header to go back to";
}

// The song's notes are those of its tracks added up; a survey that skips the
// tallies counts the tracks' records and events alone.
TEST(Survey, TheSongsNotesAreThoseOfItsTracks)
{
    // Track 1 comes in two records that must be added up: notes at 100 and 110 on two channels, a
    // controller and a program change. Track 2 has one note, and track 3 has a controller but no
    // note.
    std::string file = WorkBuilder()
                           .trackEvents(1, {{100, 0x90, 60, 90, 50}, {120, 0xB0, 7, 1, 0}})
                           .trackEvents(1, {{110, 0x91, 72, 90, 200}, {400, 0xC0, 3, 0, 0}})
                           .trackEvents(2, {{500, 0x90, 40, 90, 10}, {30, 0xB0, 7, 1, 0}})
                           .trackEvents(3, {{0, 0xB0, 7, 1, 0}})
                           .end()
                           .str();
    {
        Input in(file.substr(kHeaderSize), 0);
        Survey survey;
        // Without the tallies the records and events are still counted, while the notes stay 0 in
        // the tracks and in the song.
        EXPECT_EQ(surveySong(in.stream, survey, EventCuts::Quiet, NoteTallies::Skip), RecordsEnd::EndRecord);
        ASSERT_EQ(survey.tracks.size(), 3u);
        EXPECT_EQ(survey.tracks[0].records, 2u);
        EXPECT_EQ(survey.tracks[0].events, 4u);
        EXPECT_EQ(survey.tracks[1].events, 2u);
        EXPECT_EQ(survey.tracks[0].notes, 0u);
        EXPECT_EQ(survey.notes, 0u);
    }
    // The stream above was read to its end record, so the second survey needs its own.
    Input in(file.substr(kHeaderSize), 0);
    Survey survey;
    EXPECT_EQ(surveySong(in.stream, survey, EventCuts::Quiet), RecordsEnd::EndRecord);
    ASSERT_EQ(survey.tracks.size(), 3u);
    const TrackRow& first = survey.tracks[0];
    EXPECT_EQ(first.records, 2u);
    EXPECT_EQ(first.notes, 2u);
    // The notes have the statuses 0x90 and 0x91; one of the two counts as off the channel.
    EXPECT_EQ(first.notesOffChannel, 1u);
    EXPECT_EQ(first.lowKey, 60);
    EXPECT_EQ(first.highKey, 72);
    // The program change at 400 comes later but is no note, so it moves neither the last start nor
    // the end.
    EXPECT_EQ(first.lastStart, 110u);
    // The note at 110 lasts 200 ticks and ends at 310, well after the one at 100 that ends at 150.
    EXPECT_EQ(first.endTick, 310u);
    EXPECT_EQ(first.firstProgram, 3);
    EXPECT_EQ(survey.tracks[2].notes, 0u);
    EXPECT_EQ(survey.notes, 3u);
    // The song spans its tracks: the lowest key 40 comes from track 2 and the highest, 72, from
    // track 1. Track 3 has no notes and must not pull these bounds away.
    EXPECT_EQ(survey.lowKey, 40);
    EXPECT_EQ(survey.highKey, 72);
    EXPECT_EQ(survey.lastStart, 500u);
    // The note of track 2 starts at 500 and lasts 10.
    EXPECT_EQ(survey.endTick, 510u);
}

TEST(Maps, MeasuresStartWhereTheMetersBeforeThemEnd)
{
    // 3/4 from measure 2, 6/8 from measure 4, at 120 ticks to the quarter; given out of order.
    const st_meter20 entries[] = {{0, 4, 6, 3, 0, 0}, {0, 2, 3, 2, 0, 0}};
    MeasureMap map(entries, 120);
    // Measure 1 is 4/4 for want of an entry and lasts 480 ticks. Measures of 3/4 last 360, so
    // measure 4 starts at 480 + 2 * 360 = 1200. A measure of 6/8 is six eighths of 60 ticks, again
    // 360. Measure 0 is taken as the start of the song, like measure 1.
    const std::pair<std::uint32_t, std::uint64_t> starts[] = {
        {0, 0}, {1, 0}, {2, 480}, {3, 840}, {4, 1200}, {5, 1560}, {10, 1200 + 6 * 360},
    };
    // Starts are counted in 32nds of a tick, hence the factor.
    for (auto [measure, tick] : starts)
        EXPECT_EQ(map.measureStart32(measure), tick * 32) << measure;
    ASSERT_EQ(map.changes().size(), 2u);
    EXPECT_EQ(map.changes()[0].measure, 2u);
    EXPECT_EQ(map.changes()[0].tick(), 480u);
    EXPECT_EQ(map.changes()[1].tick(), 1200u);
    EXPECT_EQ(map.leftOut(), 0u);
}

TEST(Maps, EntriesThatAreNoMeterAreLeftOutAndTwoForAMeasureBothKept)
{
    // The denominator is stored as a power of two: code 1 is a half, 3 an eighth, and 5, the
    // highest taken, a 32nd.
    const st_meter20 entries[] = {
        {0, 0, 2, 1, 0, 0},  // measure 0 counts as 1: 2/2
        {0, 3, 0, 2, 0, 0},  // numerator 0
        {0, 3, 5, 6, 0, 0},  // code 6
        {0, 3, 7, 3, 0, 0},  // 7/8 from measure 3 ...
        {0, 3, 5, 3, 0, 0},  // ... then 5/8 in the same measure, which holds
    };
    MeasureMap map(entries, 96);
    EXPECT_EQ(map.leftOut(), 2u);
    ASSERT_EQ(map.changes().size(), 3u);
    EXPECT_EQ(map.changes()[0].measure, 1u);
    // Two measures of 2/2 at 96 ticks to the quarter last 384 each, so both entries for measure 3
    // sit at tick 768. The 7/8 is kept in the list but lasts no measure.
    EXPECT_EQ(map.changes()[1].tick(), 2u * 384);
    EXPECT_EQ(map.changes()[2].tick(), 2u * 384);
    EXPECT_EQ(map.changes()[2].meter.numerator, 5);
    // Measure 3 is counted with the later entry: five eighths of 48 ticks, 240, bring measure 4 to
    // tick 1008.
    EXPECT_EQ(map.measureStart32(4), (2 * 384 + 5 * 48) * 32u);
}

// A measure of 1/32 at one tick to the quarter lasts an eighth of a tick:
// eight of them make one tick, summed exactly.
TEST(Maps, FractionsOfATickAddUpExactly)
{
    const st_meter20 entries[] = {{0, 1, 1, 5, 0, 0}};
    MeasureMap map(entries, 1);
    // A quarter of one tick has eight 32nd notes, so such a note lasts 1/8 tick, which is 4 in
    // units of 1/32.
    EXPECT_EQ(map.measureLength32({1, 5}), 4u);
    // Measure 9 follows eight measures: 8 * 4 = 32 units, one whole tick. Measure 8 stands at 28
    // units, which still rounds down to tick 0.
    EXPECT_EQ(map.measureStart32(9) / 32, 1u);
    EXPECT_EQ(map.measureStart32(8) / 32, 0u);
    // The widest measure: 255/1 at 32767 ticks to the quarter.
    EXPECT_EQ(MeasureMap({}, 32767).measureLength32({255, 0}), 255ull * 4 * 32767 * 32);
}

TEST(Maps, TemposInTickOrderWithoutThoseOfNoTempo)
{
    // The entry with 0 beats per minute is dropped and counted. The other two at tick 480 keep the
    // order in which they were given, 90 before 100, so the sorting must not swap equals.
    const st_tempo20 entries[] = {{480, 0, 90, 0.0}, {0, 0, 120, 0.0}, {480, 0, 0, 0.0}, {480, 0, 100, 0.0}};
    TempoMap map(entries);
    EXPECT_EQ(map.leftOut, 1u);
    ASSERT_EQ(map.changes.size(), 3u);
    EXPECT_EQ(map.changes[0].bpm, 120);
    EXPECT_EQ(map.changes[1].bpm, 90);
    EXPECT_EQ(map.changes[2].bpm, 100);
}

TEST(Header, AcceptsEveryVersionButZero)
{
    // The reader answers with the version, and with 0 for a header it does not accept. A file that
    // states version 0 is therefore refused just like one with the wrong magic.
    const struct {
        const char* what;
        // The literals with a zero byte are given their length of 11, since a string built from
        // the bare literal would stop at that byte. The version is stored low byte first: 00 02 is
        // 0x0200.
        std::string bytes;
        std::uint16_t version;
    } cases[] = {
        {"version 2.0", WorkBuilder().str(), 0x0200},
        {"version 1.0", WorkBuilder(0x0100).str(), 0x0100},
        {"version 0xFFFF", WorkBuilder(0xFFFF).str(), 0xFFFF},
        {"version 0", WorkBuilder(0).str(), 0},
        {"wrong magic", std::string("QUIMBALB\x1a\x00\x02", 11), 0},
        {"lower-case magic", std::string("quimbala\x1a\x00\x02", 11), 0},
        {"no 0x1A", std::string("QUIMBALA\x1b\x00\x02", 11), 0},
        {"cut in the version", "QUIMBALA\x1a\x01", 0},
        {"cut in the magic", "QUIMB", 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        Input in(c.bytes);
        EXPECT_EQ(readQuimbalaHeader(in.stream), c.version) << c.what;
    }
}

TEST(WritePrimitives, HeaderAndFramedRecordsHaveExactBytes)
{
    TempDir dir;
    {
        common::OutFile out;
        ASSERT_TRUE(out.open(dir / "w"));
        writeQuimbalaHeader(out);
        // The length of a record stands before its body and is not known yet, so the position
        // returned here has to be handed to endRecord once the body is written.
        std::uint64_t at = beginRecord(out, kTrackStats);
        writeWord(out, 3);
        writeLstring(out, "");
        writeLstring(out, "Bass");
        // 0x100 to 0x104 must come out as 0 to 4, the five numbers of the expected track record.
        for (int k = 0; k < 5; ++k)
            writeByte(out, static_cast<std::uint32_t>(0x100 + k));  // only the low 8 bits are written
        endRecord(out, at);
        at = beginRecord(out, kTrackEvents);
        // Nothing was written since beginRecord, so this record gets the length 0.
        endRecord(out, at);
        writeByte(out, kEndRecord);
        // Closing sends what is still buffered, so it has to succeed before the file is read back.
        ASSERT_TRUE(out.close());
    }
    std::string expected = WorkBuilder().trackStats(3, "", "Bass", 0, 1, 2, 3, 4).record(2, "").end().str();
    EXPECT_EQ(readFile(dir / "w"), expected);
}

TEST(WritePrimitives, LstringKeepsAtMost255Characters)
{
    TempDir dir;
    {
        common::OutFile out;
        ASSERT_TRUE(out.open(dir / "w"));
        // The length byte must be cut together with the text. Taken modulo 256, 300 would become
        // 44, and the reader would lose its place after 44 characters.
        writeLstring(out, std::string(300, 'a'));
        ASSERT_TRUE(out.close());
    }
    EXPECT_EQ(readFile(dir / "w"), Bytes().lstring(std::string(255, 'a')).str());
}

TEST(WritePrimitives, EntriesReadBackAsWritten)
{
    TempDir dir;
    st_event_20 event{0x1234567, 0xE5, {1, 2}, 0xBEEF};  // time beyond 24 bits loses its top
    // Measure 300 does not fit into one byte, so losing the high byte would show.
    st_meter20 meter{0, 300, 7, 3, 0, 0};
    // The tick is beyond a signed 32-bit number, and the tempo is the largest that 16 bits hold.
    st_tempo20 tempo{4000000000u, 0, 65535, 0.0};
    {
        common::OutFile out;
        ASSERT_TRUE(out.open(dir / "w"));
        writeEvent(out, event);
        writeMeter(out, meter);
        writeTempo(out, tempo);
        ASSERT_TRUE(out.close());
    }
    std::string bytes = readFile(dir / "w");
    ASSERT_EQ(bytes.size(), kEventSize + kMeterSize + kTempoSize);
    Input in(bytes);
    st_event_20 e = readEvent(in.body);
    // 0x1234567 keeps its low 24 bits, 0x234567; what is lost must not spill into the status byte
    // above them.
    EXPECT_EQ(e.time, 0x234567u);
    EXPECT_EQ(e.stat, 0xE5);
    EXPECT_EQ(e.dur, 0xBEEF);
    st_meter20 m = readMeter(in.body);
    EXPECT_EQ(m.meas, 300);
    EXPECT_EQ(m.den, 3);
    st_tempo20 t = readTempo(in.body);
    EXPECT_EQ(t.tick, 4000000000u);
    EXPECT_EQ(t.bpm, 65535);
    // The entry ends in the eight bytes of its last field, a double, and 0.0 is stored as eight
    // zeros.
    EXPECT_EQ(bytes.substr(kEventSize + kMeterSize + 10), std::string(8, '\0'));
}

TEST(WorkFileWriter, RecordsHaveTheirExactBytes)
{
    TempDir dir;
    // 300 bytes run through the 256 byte values and start over, so no value can be altered or
    // dropped unseen. Their number also needs both bytes of the length field.
    std::vector<std::uint8_t> data(300);
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = static_cast<std::uint8_t>(k);
    {
        common::OutFile out;
        ASSERT_TRUE(out.open(dir / "w"));
        WorkFileWriter writer(out);
        // The header goes straight to the stream that the writer holds too. It must come before
        // the first record, and making the writer must not have written anything.
        writeQuimbalaHeader(out);
        writer.writeVars(asciifile::defaultVars());
        // 513 is 0x0201, whose two bytes differ, so a swapped order would be noticed.
        writer.writeTrackStats({513, "", "", 1, 2, 3, 4, 7});
        writer.writeTrackStats({0, "Lead", std::string(255, 'x'), 0, 0, 0, 0, 0});
        // An empty list still makes a record, with a count of 0; so do the empty meter map and the
        // empty sysex buffer below.
        writer.writeTrackEvents(9, {});
        // The largest values of the time, track and duration fields, to show that none is cut or
        // spills into its neighbour.
        const st_event_20 events[] = {{16777215, 0x9F, {60, 100}, 65535}, {0, 0xC3, {5, 0}, 0}};
        writer.writeTrackEvents(65535, events);
        const st_meter20 meters[] = {{0, 65535, 255, 5, 0, 0}, {0, 1, 4, 2, 0, 0}};
        writer.writeMeterMap(meters);
        writer.writeMeterMap({});
        const st_tempo20 tempos[] = {{4294967295u, 0, 65535, 0.0}};
        writer.writeTempoMap(tempos);
        // The spaces around the name belong to it and must reach the file.
        writer.writeSysxBuffer({255, 300, 128, " sp "}, data);
        writer.writeSysxBuffer({0, 0, 0, ""}, {});
        writer.writeEndRecord();
        writer.close();
    }
    std::string expected = WorkBuilder()
                               .vars(defaultVarsBody())
                               .trackStats(513, "", "", 1, 2, 3, 4, 7)
                               .trackStats(0, "Lead", std::string(255, 'x'), 0, 0, 0, 0, 0)
                               .trackEvents(9, {})
                               .trackEvents(65535, {{16777215, 0x9F, 60, 100, 65535}, {0, 0xC3, 5, 0, 0}})
                               .meterMap({{65535, 255, 5}, {1, 4, 2}})
                               .meterMap({})
                               .tempoMap({{4294967295u, 65535}})
                               .sysex(255, 128, " sp ", std::string(data.begin(), data.end()))
                               .sysex(0, 0, "", "")
                               .end()
                               .str();
    EXPECT_EQ(readFile(dir / "w"), expected);
}

TEST(WorkFileWriter, SaysWhenAWriteFailed)
{
    common::OutFile out;
    // On Linux this device opens like any other, but writing to it fails as on a full disk.
    ASSERT_TRUE(out.open("/dev/full"));
    WorkFileWriter writer(out);
    writeQuimbalaHeader(out);
    // 70,000 bytes of events: more than the stream holds before it sends them.
    std::vector<st_event_20> events(70000 / kEventSize);
    // 8750 events exceed the buffer, so bytes have to be sent during this call and the failure is
    // seen here. The header alone would just have been buffered.
    EXPECT_FALSE(writer.writeTrackEvents(0, events));
    // One byte would fit into the buffer without an error of its own, so the failure before has to
    // be remembered, up to and including close.
    EXPECT_FALSE(writer.writeEndRecord());
    EXPECT_FALSE(writer.close());
}

}  // namespace
