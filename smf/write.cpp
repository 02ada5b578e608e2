/*
 * Encodes the parts of a Standard MIDI File: integers and chunk heads are appended to a vector,
 * while a track's events go into the TrackBody's own buffer. The methods for single meta events
 * lay out their payload and call meta(), which joins sysex() in withLength(), where a Writer
 * stores the event. That buffer is kept larger than the body, so end_, not the vector's size,
 * marks where the events stop.
 */
#include "smf/write.hpp"

#include <algorithm>

namespace smf {

void putBE16(Bytes& out, std::uint16_t v)
{
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

void putBE32(Bytes& out, std::uint32_t v)
{
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

std::uint8_t* putVarLen(std::uint8_t* at, std::uint32_t v)
{
    // Without this limit a larger value would need a fifth group and overrun the array.
    v = std::min(v, kMaxVarLen);
    std::uint8_t groups[kMaxVarLenBytes];
    int n = 0;
    // Testing after the first pass gives 0 its one byte. 200 splits into 0x48 and 0x01, low group
    // first, and is written as 0x81 0x48.
    do {
        groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1)
        *at++ = static_cast<std::uint8_t>(groups[--n] | 0x80);
    *at++ = groups[0];
    return at;
}

void putVarLen(Bytes& out, std::uint32_t v)
{
    std::uint8_t bytes[kMaxVarLenBytes];
    out.insert(out.end(), bytes, putVarLen(bytes, v));
}

void putChunkHead(Bytes& out, std::string_view type, std::uint32_t length)
{
    out.insert(out.end(), type.begin(), type.end());
    putBE32(out, length);
}

void putHeaderChunk(Bytes& out, std::uint16_t format, std::uint16_t tracks, std::uint16_t division)
{
    putChunkHead(out, smf::kHeaderId, kHeaderLength);
    putBE16(out, format);
    putBE16(out, tracks);
    putBE16(out, division);
}

TrackBody::Room TrackBody::grown(std::uint8_t* end, std::size_t n)
{
    // Resizing may move the storage, so the end is kept as an offset and both pointers are rebuilt
    // from it. It comes from the caller because a Writer's end runs ahead of end_ until done().
    std::size_t used = static_cast<std::size_t>(end - buffer_.data());
    buffer_.resize(std::max(buffer_.size() * 2, used + n));
    end_ = buffer_.data() + used;
    limit_ = buffer_.data() + buffer_.size();
    return {end_, limit_};
}

void TrackBody::withLength(std::uint32_t tick, std::span<const std::uint8_t> head, std::string_view data)
{
    Writer w(*this);
    // Room for the longest length field; message() adds that for the delta itself.
    std::uint8_t* p = w.message(tick, kMaxVarLenBytes + head.size() + data.size());
    p = std::copy(head.begin(), head.end(), p);
    p = putVarLen(p, static_cast<std::uint32_t>(data.size()));
    p = std::copy(data.begin(), data.end(), p);
    w.wrote(p);
    w.done();
}

void TrackBody::meta(std::uint32_t tick, std::uint8_t type, std::string_view data)
{
    const std::uint8_t head[] = {kMeta, type};
    withLength(tick, head, data);
}

void TrackBody::sysex(std::uint32_t tick, std::uint8_t status, std::string_view data)
{
    const std::uint8_t head[] = {status};
    withLength(tick, head, data);
}

void TrackBody::tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter)
{
    // 500000 is 0x07A120, stored as 07 A1 20.
    std::uint32_t t = std::min(microsecondsPerQuarter, kMaxTempo);
    const char data[] = {static_cast<char>(t >> 16), static_cast<char>(t >> 8), static_cast<char>(t)};
    meta(tick, kSetTempo, {data, sizeof data});
}

void TrackBody::timeSignature(std::uint32_t tick, std::uint8_t numerator, std::uint8_t denCode,
                              std::uint8_t clocksPerClick, std::uint8_t thirtySecondsPerQuarter)
{
    const char data[] = {static_cast<char>(numerator), static_cast<char>(denCode), static_cast<char>(clocksPerClick),
                         static_cast<char>(thirtySecondsPerQuarter)};
    meta(tick, kTimeSignature, {data, sizeof data});
}

void TrackBody::keySignature(std::uint32_t tick, int sharpsOrFlats, bool minor)
{
    // Flats are negative and stored in two's complement: -3 becomes 0xFD.
    const char data[] = {static_cast<char>(static_cast<std::uint8_t>(sharpsOrFlats)), static_cast<char>(minor ? 1 : 0)};
    meta(tick, kKeySignature, {data, sizeof data});
}

void TrackBody::endOfTrack(std::uint32_t tick)
{
    // The empty payload still gets its length byte, 0.
    meta(tick, kEndOfTrack, {});
}

}  // namespace smf
