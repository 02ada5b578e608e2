// Reading primitives of the work file, on the stream and on a record's body.
// On the stream none of them checks what it reads: at the end of the file
// they give 0 and the stream's end-of-file state is set, which the record
// loop tests after every record ID. A record's body is read through a
// RecordBody, bounded by the record's length: a read beyond it gives 0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/binfile.hpp"
#include "workfile/records.hpp"

namespace workfile {

std::uint8_t readByte(common::InFile& stream);
std::uint16_t readWord(common::InFile& stream);
std::uint32_t readDword(common::InFile& stream);
int readID(common::InFile& stream);
// Reads a record length and gives it.
std::uint32_t suckUpLength(common::InFile& stream);

// The version word of a valid header at the start of the stream, or 0.
std::uint16_t readQuimbalaHeader(common::InFile& stream);

// The body of one record: `length` bytes of the stream. A reader reads the
// fields it knows; the loop passes over what it leaves. Bytes that the body
// lacks read as 0, as bytes past the end of the file do.
class RecordBody {
public:
    RecordBody(common::InFile& stream, std::uint32_t length) : stream_(stream), left_(length) {}
    RecordBody(const RecordBody&) = delete;
    RecordBody& operator=(const RecordBody&) = delete;

    // Body bytes not yet read.
    std::uint32_t left() const { return left_; }

    // Fills n bytes: what the body still has, then zeros. Gives how many
    // the file delivered (fewer at its end).
    std::size_t read(void* into, std::size_t n)
    {
        std::size_t take = std::min<std::size_t>(n, left_);
        std::size_t got = stream_.read(into, take);
        if (got < n)
            std::memset(static_cast<unsigned char*>(into) + got, 0, n - got);
        left_ -= static_cast<std::uint32_t>(take);
        return got;
    }
    void skip(std::uint64_t n)
    {
        std::uint32_t take = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, left_));
        stream_.skip(take);
        left_ -= take;
    }
    void skipRest() { skip(left_); }
    // The body's bytes that the stream has read ahead, read from the file
    // first when none are: empty only where the file has ended. A reader
    // that scans them takes what it used with skip(n).
    std::span<const unsigned char> buffered()
    {
        std::string_view ahead = stream_.buffered();
        return {reinterpret_cast<const unsigned char*>(ahead.data()), std::min<std::size_t>(ahead.size(), left_)};
    }

private:
    common::InFile& stream_;
    std::uint32_t left_;
};

std::uint8_t readByte(RecordBody& body);
std::uint16_t readWord(RecordBody& body);
std::uint32_t readDword(RecordBody& body);
std::uint8_t getLstringLen(RecordBody& body);
// Reads len bytes into buffer (which holds len + 1), terminates them, and
// gives the count the file delivered.
std::size_t readLstring(RecordBody& body, char* buffer, std::size_t len);

// A count of entries of `size` bytes each that the record announces, cut to
// what the rest of its body holds; a cut is told in one line on standard
// error, such as "Track events record holds 3 of its 10 events."
std::uint32_t countHeld(RecordBody& body, std::uint32_t announced, std::size_t size, std::string_view record,
                        std::string_view entries);

// The event of the eight bytes at `bytes`: the time and the status share the
// first four, read as one little-endian word.
inline st_event_20 eventAt(const unsigned char* bytes)
{
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    st_event_20 event;
    event.time = word & kTimeMask;
    event.stat = static_cast<std::uint8_t>(word >> 24);
    event.data[0] = bytes[4];
    event.data[1] = bytes[5];
    std::memcpy(&event.dur, bytes + 6, sizeof event.dur);
    return event;
}

// Inline, so that the event is not packed into registers and unpacked again
// through memory on its way out: one read of eight bytes.
inline st_event_20 readEvent(RecordBody& body)
{
    unsigned char bytes[kEventSize];
    body.read(bytes, sizeof bytes);
    return eventAt(bytes);
}

// A track's events one at a time, for the readers that go through millions
// of them: `take` is called with each of `count` events, in order. They are
// decoded where the stream has read them ahead; only an event that straddles
// the edge of the stream's buffer, or lies past the end of the file (it reads
// as zeros), is read through a copy.
template <typename Take>
void forEachEvent(RecordBody& body, std::uint32_t count, Take&& take)
{
    while (count > 0) {
        unsigned char straddling[kEventSize];
        std::span<const unsigned char> ahead = body.buffered();
        std::size_t n = std::min<std::size_t>(count, ahead.size() / kEventSize);
        const unsigned char* at = ahead.data();
        if (n == 0) {
            body.read(straddling, kEventSize);
            at = straddling;
            n = 1;
        }
        for (std::size_t k = 0; k < n; ++k)
            take(eventAt(at + k * kEventSize));
        if (at != straddling)
            body.skip(n * kEventSize);
        count -= static_cast<std::uint32_t>(n);
    }
}

// The same a batch at a time: `take` is called with each batch of at most
// kEventBatch events, in order, until `count` events have been read. A batch
// that the stream holds whole is decoded where it stands.
inline constexpr std::size_t kEventBatch = 512;

inline void decodeEvents(const unsigned char* bytes, std::size_t n, st_event_20* into)
{
    for (std::size_t k = 0; k < n; ++k)
        into[k] = eventAt(bytes + k * kEventSize);
}

template <typename Take>
void readEvents(RecordBody& body, std::uint32_t count, Take&& take)
{
    st_event_20 events[kEventBatch];
    while (count > 0) {
        std::size_t n = count < kEventBatch ? count : kEventBatch;
        std::span<const unsigned char> ahead = body.buffered();
        if (ahead.size() >= n * kEventSize) {
            decodeEvents(ahead.data(), n, events);
            body.skip(n * kEventSize);
        } else {
            unsigned char bytes[kEventBatch * kEventSize];
            body.read(bytes, n * kEventSize);
            decodeEvents(bytes, n, events);
        }
        take(std::span<const st_event_20>(events, n));
        count -= static_cast<std::uint32_t>(n);
    }
}
st_meter20 readMeter(RecordBody& body);
st_tempo20 readTempo(RecordBody& body);
st_varsA readVars(RecordBody& body);

// The fields of records that come before their entries, each count cut to
// what the body holds (see countHeld).
struct TrackEventsHead {
    std::uint16_t tnum;
    std::uint16_t numEvents;
};
TrackEventsHead readTrackEventsHead(RecordBody& body);
// The same without telling a cut, for a pass that has told it already.
TrackEventsHead readTrackEventsHeadQuietly(RecordBody& body);
std::uint16_t readTempoCount(RecordBody& body);
std::uint16_t readMeterCount(RecordBody& body);
// slot, len, autosend and the name; len cut to the data bytes the body holds.
SysexHead readSysexHead(RecordBody& body);
// The whole track stats record.
TrackStats readTrackStatsBody(RecordBody& body);

}  // namespace workfile
