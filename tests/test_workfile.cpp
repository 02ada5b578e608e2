#include <gtest/gtest.h>

#include <cstring>

#include "common/binfile.hpp"
#include "support/run.hpp"
#include "fixtures/work.hpp"
#include "workfile/read.hpp"
#include "workfile/write.hpp"

using namespace workfile;
using testsupport::Bytes;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::WorkBuilder;
using testsupport::writeFile;

namespace {

// A stream over the given bytes, kept in a temporary file.
class Input {
public:
    explicit Input(const std::string& bytes)
    {
        writeFile(dir_ / "in", bytes);
        stream.open(dir_ / "in");
    }
    common::InFile stream;

private:
    TempDir dir_;
};

TEST(ReadPrimitives, ReadLittleEndianValues)
{
    Input in(Bytes().u8(0xAB).u16(0x1234).u32(0xDEADBEEF).str());
    EXPECT_EQ(readByte(in.stream), 0xAB);
    EXPECT_EQ(readWord(in.stream), 0x1234);
    EXPECT_EQ(readDword(in.stream), 0xDEADBEEFu);
    EXPECT_FALSE(in.stream.eof());
    readByte(in.stream);
    EXPECT_TRUE(in.stream.eof());
}

TEST(ReadPrimitives, LstringsOfLengthZeroAndMore)
{
    Input in(Bytes().lstring("").lstring("Piano").lstring(std::string(255, 'n')).u8(9).str());
    LstringBuffer buffer;
    std::memset(buffer, 'x', sizeof buffer);
    std::size_t len = getLstringLen(in.stream);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(readLstring(in.stream, buffer, len), 0u);
    EXPECT_EQ(buffer[0], '\0');

    len = getLstringLen(in.stream);
    EXPECT_EQ(readLstring(in.stream, buffer, len), 5u);
    EXPECT_STREQ(buffer, "Piano");

    len = getLstringLen(in.stream);
    EXPECT_EQ(readLstring(in.stream, buffer, len), 255u);
    EXPECT_EQ(std::string(buffer), std::string(255, 'n'));
    EXPECT_EQ(readByte(in.stream), 9);
}

TEST(ReadPrimitives, LstringCutShortByTheEndOfTheFile)
{
    Input in(Bytes().u8(10).text("abc").str());
    LstringBuffer buffer;
    std::size_t len = getLstringLen(in.stream);
    EXPECT_EQ(readLstring(in.stream, buffer, len), 3u);
    EXPECT_STREQ(buffer, "abc");
}

TEST(ReadPrimitives, RecordsAreSkippedAndLengthsDiscarded)
{
    Input in(Bytes().u8(7).u32(3).text("xyz").u8(2).u32(99).u8(0x42).u8(7).u32(1000).text("short").str());
    EXPECT_EQ(readID(in.stream), 7);
    readPastRecord(in.stream);
    EXPECT_EQ(readID(in.stream), 2);
    suckUpLength(in.stream);
    EXPECT_EQ(readByte(in.stream), 0x42);
    EXPECT_EQ(readID(in.stream), 7);
    readPastRecord(in.stream);  // the length reaches beyond the end
    EXPECT_FALSE(in.stream.eof());
    readID(in.stream);
    EXPECT_TRUE(in.stream.eof());
}

TEST(ReadPrimitives, EventSplitsTimeAndStatus)
{
    Input in(Bytes().u32(0x93FFFFFF).u8(60).u8(100).u16(120).str());
    st_event_20 e = readEvent(in.stream);
    EXPECT_EQ(e.time, 16777215u);
    EXPECT_EQ(e.stat, 0x93);
    EXPECT_EQ(e.data[0], 60);
    EXPECT_EQ(e.data[1], 100);
    EXPECT_EQ(e.dur, 120);
}

// Events are read eight bytes at a time: one may straddle the edge of the
// stream's buffer, and the last may be cut short by the end of the file.
TEST(ReadPrimitives, EventsAcrossTheBufferEdgeAndCutShortByTheEnd)
{
    const std::uint32_t count = 9000;
    Bytes bytes;
    bytes.u8(0x55);
    for (std::uint32_t k = 0; k < count; ++k)
        bytes.u32(0x90000000u | k * 7).u8(k % 128).u8(k % 100).u16(k);
    bytes.u8(0x01).u8(0x02).u8(0x03);
    Input in(bytes.str());
    readByte(in.stream);
    for (std::uint32_t k = 0; k < count; ++k) {
        st_event_20 e = readEvent(in.stream);
        ASSERT_EQ(e.time, k * 7) << k;
        ASSERT_EQ(e.stat, 0x90);
        ASSERT_EQ(e.data[0], k % 128);
        ASSERT_EQ(e.data[1], k % 100);
        ASSERT_EQ(e.dur, k);
    }
    EXPECT_FALSE(in.stream.eof());
    st_event_20 last = readEvent(in.stream);
    EXPECT_EQ(last.time, 0x030201u);
    EXPECT_EQ(last.stat, 0);
    EXPECT_EQ(last.data[0], 0);
    EXPECT_EQ(last.data[1], 0);
    EXPECT_EQ(last.dur, 0);
    EXPECT_TRUE(in.stream.eof());
}

TEST(ReadPrimitives, MeterPaddingHasNoEffect)
{
    for (unsigned pad : {0u, 0x5Au, 0xFFu}) {
        Input in(Bytes().u32(0).u16(17).u8(6).u8(3).u8(0).u8(pad).u16(0).u8(0xEE).str());
        st_meter20 m = readMeter(in.stream);
        EXPECT_EQ(m.meas, 17);
        EXPECT_EQ(m.bpm, 6);
        EXPECT_EQ(m.den, 3);
        EXPECT_EQ(m.res3, 0);
        EXPECT_EQ(readByte(in.stream), 0xEE) << "entry is 12 bytes";
    }
}

TEST(Header, AcceptsEveryVersionButZero)
{
    const struct {
        const char* what;
        std::string bytes;
        std::uint16_t version;
    } cases[] = {
        {"version 2.0", WorkBuilder().str(), 0x0200},
        {"version 1.0", WorkBuilder(0x0100).str(), 0x0100},
        {"version 0xFFFF", WorkBuilder(0xFFFF).str(), 0xFFFF},
        {"version 0", WorkBuilder(0).str(), 0},
        {"wrong magic", "QUIMBALB\x1a\x00\x02", 0},
        {"lower-case magic", "quimbala\x1a\x00\x02", 0},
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
        std::uint64_t at = beginRecord(out, kTrackStats);
        writeWord(out, 3);
        writeLstring(out, "");
        writeLstring(out, "Bass");
        for (int k = 0; k < 5; ++k)
            writeByte(out, 0x100 + k);  // only the low 8 bits are written
        endRecord(out, at);
        at = beginRecord(out, kTrackEvents);
        endRecord(out, at);
        writeByte(out, kEndRecord);
        ASSERT_TRUE(out.close());
    }
    std::string expected = WorkBuilder()
                               .trackStats(3, "", "Bass", 0, 1, 2, 3, 4)
                               .record(2, "")
                               .end()
                               .str();
    EXPECT_EQ(readFile(dir / "w"), expected);
}

TEST(WritePrimitives, LstringKeepsAtMost255Characters)
{
    TempDir dir;
    {
        common::OutFile out;
        ASSERT_TRUE(out.open(dir / "w"));
        writeLstring(out, std::string(300, 'a'));
        ASSERT_TRUE(out.close());
    }
    EXPECT_EQ(readFile(dir / "w"), Bytes().lstring(std::string(255, 'a')).str());
}

TEST(WritePrimitives, EntriesReadBackAsWritten)
{
    TempDir dir;
    st_event_20 event{0x1234567, 0xE5, {1, 2}, 0xBEEF};  // time beyond 24 bits loses its top
    st_meter20 meter{0, 300, 7, 3, 0, 0};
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
    st_event_20 e = readEvent(in.stream);
    EXPECT_EQ(e.time, 0x234567u);
    EXPECT_EQ(e.stat, 0xE5);
    EXPECT_EQ(e.dur, 0xBEEF);
    st_meter20 m = readMeter(in.stream);
    EXPECT_EQ(m.meas, 300);
    EXPECT_EQ(m.den, 3);
    st_tempo20 t = readTempo(in.stream);
    EXPECT_EQ(t.tick, 4000000000u);
    EXPECT_EQ(t.bpm, 65535);
    EXPECT_EQ(bytes.substr(kEventSize + kMeterSize + 10), std::string(8, '\0'));
}

}  // namespace
