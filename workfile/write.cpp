/*
 * Turns values into the file's bytes, low byte first, on an OutFile. Larger integers are built
 * from writeByte, while events are packed into a buffer and written as a block. None of these
 * functions reports a failure, so callers ask the stream itself. A record's length is known only
 * after its body, which is why endRecord goes back to the position that beginRecord returned.
 */
#include "workfile/write.hpp"

#include <algorithm>
#include <cstring>

namespace workfile {

// Keeps the low 8 bits only, which lets writeWord and writeDword pass shifted values unmasked: the
// word 0x0200 goes out as 00 02.
void writeByte(common::OutFile& stream, std::uint32_t value)
{
    stream.put(static_cast<std::uint8_t>(value));
}

void writeWord(common::OutFile& stream, std::uint32_t value)
{
    writeByte(stream, value);
    writeByte(stream, value >> 8);
}

void writeDword(common::OutFile& stream, std::uint32_t value)
{
    writeWord(stream, value);
    writeWord(stream, value >> 16);
}

void writeLstring(common::OutFile& stream, std::string_view text)
{
    // Cut before the length is taken, so that the length byte and the characters agree: 300 would
    // otherwise be announced as 44.
    std::string_view kept = text.substr(0, kMaxLstring);
    writeByte(stream, static_cast<std::uint32_t>(kept.size()));
    stream.write(kept.data(), kept.size());
}

std::uint64_t beginRecord(common::OutFile& stream, int id)
{
    writeByte(stream, static_cast<std::uint32_t>(id));
    // Taken after the ID byte, so that it is the place of the length itself.
    std::uint64_t at = stream.tell();
    writeDword(stream, 0);
    return at;
}

void endRecord(common::OutFile& stream, std::uint64_t lengthAt)
{
    // The 4 length bytes are not counted: with the length at 12 and the stream at 105, the body is
    // 89 bytes.
    std::uint32_t length = static_cast<std::uint32_t>(stream.tell() - lengthAt - 4);
    unsigned char bytes[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                              static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    stream.patch(lengthAt, bytes, sizeof bytes);
}

void writeQuimbalaHeader(common::OutFile& stream)
{
    // kMagicLength leaves out the literal's terminating zero.
    stream.write(kMagic, kMagicLength);
    writeByte(stream, kMagicEnd);
    writeWord(stream, kVersion);
}

namespace {

// An event's eight bytes at `into`, little-endian fields gathered in one word,
// which the compiler stores at once.
void encodeEvent(unsigned char* into, const st_event_20& event)
{
    // The mask keeps a larger time out of the status byte, and each field is widened before its
    // shift. Time 0x180, status 0x90, data 0x3C and 0x40, duration 0x78 give 80 01 00 90 3C 40 78
    // 00.
    std::uint64_t word = (event.time & kTimeMask) | std::uint64_t{event.stat} << 24 |
                         std::uint64_t{event.data[0]} << 32 | std::uint64_t{event.data[1]} << 40 |
                         std::uint64_t{event.dur} << 48;
    for (std::size_t k = 0; k < kEventSize; ++k)
        into[k] = static_cast<unsigned char>(word >> (8 * k));
}

}  // namespace

void writeEvent(common::OutFile& stream, const st_event_20& event)
{
    unsigned char bytes[kEventSize];
    encodeEvent(bytes, event);
    stream.write(bytes, sizeof bytes);
}

// Encoded a batch at a time and written as one block, so that the stream
// fills and sends its buffer exactly as with one write an event.
void writeEvents(common::OutFile& stream, std::span<const st_event_20> events)
{
    constexpr std::size_t kBatch = 512;
    unsigned char bytes[kBatch * kEventSize];
    while (!events.empty()) {
        std::span<const st_event_20> batch = events.first(std::min(events.size(), kBatch));
        unsigned char* into = bytes;
        for (const st_event_20& event : batch) {
            encodeEvent(into, event);
            into += kEventSize;
        }
        // Sized by the batch, since the last one may be short: 1,000 events go out as 512 and 488.
        stream.write(bytes, batch.size() * kEventSize);
        events = events.subspan(batch.size());
    }
}

void writeMeter(common::OutFile& stream, const st_meter20& entry)
{
    writeDword(stream, entry.res1);
    writeWord(stream, entry.meas);
    writeByte(stream, entry.bpm);
    writeByte(stream, entry.den);
    writeByte(stream, entry.res2);
    writeByte(stream, 0);  // padding
    writeWord(stream, entry.res3);
}

// Written field by field, because the struct may be padded before res2, while in the file the
// double follows bpm directly, at offset 10.
void writeTempo(common::OutFile& stream, const st_tempo20& entry)
{
    writeDword(stream, entry.tick);
    writeDword(stream, entry.res1);
    writeWord(stream, entry.bpm);
    unsigned char bytes[sizeof(double)];
    std::memcpy(bytes, &entry.res2, sizeof bytes);
    stream.write(bytes, sizeof bytes);
}

void writeVars(common::OutFile& stream, const st_varsA& vars)
{
    // The struct's memory is the file format here, so it must stay packed and in order.
    stream.write(&vars, sizeof vars);
}

void writeTrackStatsBody(common::OutFile& stream, const TrackStats& track)
{
    // trackStatsLayout sets the order of the fields; these members only say how each kind is
    // written.
    struct Writing {
        common::OutFile& stream;
        void word(std::uint16_t v) { writeWord(stream, v); }
        void name(const std::string& v) { writeLstring(stream, v); }
        void byte(std::uint8_t v) { writeByte(stream, v); }
    } fields{stream};
    trackStatsLayout(fields, track);
}

}  // namespace workfile
