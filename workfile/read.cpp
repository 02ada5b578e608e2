/*
 * Builds words and dwords from single bytes through two templates that serve both the raw stream
 * and a bounded RecordBody. The stream side reads the header, record IDs and lengths; the body
 * side fills the structures, and its calls must stay in the order of the fields in the file.
 * Counts in record heads and name lengths are cut to the bytes left, so a caller can loop over a
 * returned count without leaving the record.
 */
#include "workfile/read.hpp"

#include "common/console.hpp"

namespace workfile {

namespace {

constexpr auto kCountCut = common::format<"%s record holds %u of its %u %s.\n">;

// The records as the lines about their counts name them.
constexpr std::string_view kTrackStatsName = "Track stats";
constexpr std::string_view kTrackEventsName = "Track events";
constexpr std::string_view kTempoMapName = "Tempo map";
constexpr std::string_view kMeterMapName = "Meter map";
constexpr std::string_view kSysexName = "Sysex buffer";

// Low byte first: 0x34 then 0x12 gives 0x1234. The two reads are separate statements because
// operands of a single expression have no fixed order.
template <typename Source>
std::uint16_t wordOf(Source& source)
{
    std::uint16_t lo = readByte(source);
    std::uint16_t hi = readByte(source);
    return static_cast<std::uint16_t>(lo | hi << 8);
}

template <typename Source>
std::uint32_t dwordOf(Source& source)
{
    std::uint32_t lo = readWord(source);
    std::uint32_t hi = readWord(source);
    // hi is already 32 bits wide, so its top bit can be shifted into place without overflowing an
    // int.
    return lo | hi << 16;
}

}  // namespace

std::uint8_t readByte(common::InFile& stream)
{
    // A negative result means no byte was read. The 0 given then looks like a stored 0, so callers
    // that care must test the stream.
    int c = stream.get();
    return c < 0 ? 0 : static_cast<std::uint8_t>(c);
}

std::uint16_t readWord(common::InFile& stream)
{
    return wordOf(stream);
}
std::uint32_t readDword(common::InFile& stream)
{
    return dwordOf(stream);
}

int readID(common::InFile& stream)
{
    return readByte(stream);
}

std::uint32_t suckUpLength(common::InFile& stream)
{
    return readDword(stream);
}

std::uint16_t readQuimbalaHeader(common::InFile& stream)
{
    char magic[kMagicLength + 1] = {};
    if (stream.read(magic, kMagicLength) != kMagicLength || std::memcmp(magic, kMagic, kMagicLength) != 0)
        return 0;
    if (stream.get() != kMagicEnd)
        return 0;
    std::uint16_t version = readWord(stream);
    // A version word cut short is filled up with zeros, so the end-of-file state is tested as
    // well. A stored version of 0 also counts as no valid header.
    return stream.eof() ? 0 : version;
}

std::uint8_t readByte(RecordBody& body)
{
    std::uint8_t byte;
    // Always sets byte, because the body's read fills what it lacks with zeros.
    body.read(&byte, 1);
    return byte;
}

std::uint16_t readWord(RecordBody& body)
{
    return wordOf(body);
}
std::uint32_t readDword(RecordBody& body)
{
    return dwordOf(body);
}

std::uint8_t getLstringLen(RecordBody& body)
{
    return readByte(body);
}

std::size_t readLstring(RecordBody& body, char* buffer, std::size_t len)
{
    std::size_t got = body.read(buffer, len);
    buffer[got] = '\0';
    return got;
}

std::uint32_t countHeld(RecordBody& body, std::uint32_t announced, std::size_t size, std::string_view record,
                        std::string_view entries)
{
    // Only whole entries count: 30 bytes left at 8 bytes each hold 3. Call this after the count
    // has been read and before any entry, since left() shrinks with each read.
    std::uint32_t held = static_cast<std::uint32_t>(body.left() / size);
    if (announced <= held)
        return announced;
    common::err().print(kCountCut, record, held, announced, entries);
    return held;
}

namespace {

// An Lstring whole into buffer; its text as read, shorter where the file ends.
std::string_view readName(RecordBody& body, LstringBuffer& buffer, std::string_view record)
{
    // The length byte is read before countHeld looks at left(), so it is not counted among the
    // name's bytes. The view returned points into buffer and lasts only until that is refilled.
    std::uint32_t length = countHeld(body, getLstringLen(body), 1, record, "name bytes");
    return {buffer, readLstring(body, buffer, length)};
}

}  // namespace

st_meter20 readMeter(RecordBody& body)
{
    st_meter20 entry;
    entry.res1 = readDword(body);
    entry.meas = readWord(body);
    entry.bpm = readByte(body);
    entry.den = readByte(body);
    entry.res2 = readByte(body);
    readByte(body);  // padding
    entry.res3 = readWord(body);
    return entry;
}

st_tempo20 readTempo(RecordBody& body)
{
    st_tempo20 entry;
    entry.tick = readDword(body);
    entry.res1 = readDword(body);
    entry.bpm = readWord(body);
    unsigned char bytes[sizeof(double)];
    body.read(bytes, sizeof bytes);
    // Copies the bits unconverted, in the machine's own byte order, unlike the words above.
    std::memcpy(&entry.res2, bytes, sizeof bytes);
    return entry;
}

st_varsA readVars(RecordBody& body)
{
    st_varsA vars;
    // Copies the body straight over the structure, so the layout of st_varsA must match the file
    // byte for byte. A shorter body leaves the remaining fields 0.
    body.read(&vars, sizeof vars);
    return vars;
}

TrackEventsHead readTrackEventsHead(RecordBody& body)
{
    TrackEventsHead head;
    head.tnum = readWord(body);
    // The cast loses nothing: the result never exceeds the announced count, which came from a
    // word.
    head.numEvents =
        static_cast<std::uint16_t>(countHeld(body, readWord(body), kEventSize, kTrackEventsName, "events"));
    return head;
}

TrackEventsHead readTrackEventsHeadQuietly(RecordBody& body)
{
    TrackEventsHead head;
    head.tnum = readWord(body);
    std::uint32_t announced = readWord(body);
    // Must make the same cut as countHeld, so that both passes see the same events.
    head.numEvents = static_cast<std::uint16_t>(std::min<std::uint64_t>(announced, body.left() / kEventSize));
    return head;
}

std::uint16_t readTempoCount(RecordBody& body)
{
    return static_cast<std::uint16_t>(countHeld(body, readWord(body), kTempoSize, kTempoMapName, "entries"));
}

std::uint16_t readMeterCount(RecordBody& body)
{
    return static_cast<std::uint16_t>(countHeld(body, readWord(body), kMeterSize, kMeterMapName, "entries"));
}

SysexHead readSysexHead(RecordBody& body)
{
    SysexHead head;
    LstringBuffer name;
    head.slot = readByte(body);
    std::uint16_t len = readWord(body);
    head.autosend = readByte(body);
    head.name = readName(body, name, kSysexName);
    // len is stored ahead of the name but counts the data after it, so the cut waits until the
    // name is read and left() covers only data. With len 20 and 10 bytes left, it becomes 10.
    head.len = static_cast<std::uint16_t>(countHeld(body, len, 1, kSysexName, "data bytes"));
    return head;
}

TrackStats readTrackStatsBody(RecordBody& body)
{
    // Says how each kind of field is read, while trackStatsLayout calls these members for the
    // fields of track. The names can share one buffer because each is copied into its string at
    // once.
    struct Reading {
        RecordBody& body;
        LstringBuffer buffer;
        void word(std::uint16_t& v) { v = readWord(body); }
        void name(std::string& v) { v = readName(body, buffer, kTrackStatsName); }
        void byte(std::uint8_t& v) { v = readByte(body); }
    } fields{body, {}};
    TrackStats track;
    trackStatsLayout(fields, track);
    return track;
}

}  // namespace workfile
