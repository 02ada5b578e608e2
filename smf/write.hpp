// Standard MIDI File: chunks of a 4-byte type and a big-endian uint32 body length; "MThd" holds
// format, track count and division (uint16 each), "MTrk" events of a variable-length delta time and a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "smf/format.hpp"

namespace smf {

using Bytes = std::vector<std::uint8_t>;

// The largest number a variable-length quantity holds: four groups of seven bits.
inline constexpr std::uint32_t kMaxVarLen = 0x0FFFFFFF;
// The largest tempo, in microseconds per quarter note: three bytes.
inline constexpr std::uint32_t kMaxTempo = 0xFFFFFF;

inline constexpr std::size_t kHeaderLength = 6;

void putBE16(Bytes& out, std::uint16_t v);
void putBE32(Bytes& out, std::uint32_t v);
// Seven bits a byte, high groups first, the top bit set on all but the last;
// a value above kMaxVarLen is written as kMaxVarLen.
void putVarLen(Bytes& out, std::uint32_t v);
// The same into a buffer of at least kMaxVarLenBytes bytes; gives the end.
inline constexpr std::size_t kMaxVarLenBytes = 4;
std::uint8_t* putVarLen(std::uint8_t* at, std::uint32_t v);

// A chunk's four-byte type and its length, to be followed by `length` body bytes.
void putChunkHead(Bytes& out, std::string_view type, std::uint32_t length);
// The whole header chunk.
void putHeaderChunk(Bytes& out, std::uint16_t format, std::uint16_t tracks, std::uint16_t division);

// The body of one track chunk, built from events at absolute ticks given in
// order; each is written with its delta from the one before. A tick earlier
// than the last is taken as the last, so times never go back.
class TrackBody {
public:
    class Writer;

    TrackBody() = default;
    TrackBody(const TrackBody&) = delete;
    TrackBody& operator=(const TrackBody&) = delete;

    // A channel message of one or two data bytes, written as given: the caller keeps them below 128.
    void channel(std::uint32_t tick, std::uint8_t status, std::uint8_t d0);
    void channel(std::uint32_t tick, std::uint8_t status, std::uint8_t d0, std::uint8_t d1);
    void meta(std::uint32_t tick, std::uint8_t type, std::string_view data);
    // F0 (the data after the F0 byte) or F7 (the data as it is), with its length.
    void sysex(std::uint32_t tick, std::uint8_t status, std::string_view data);

    void tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter);
    void timeSignature(std::uint32_t tick, std::uint8_t numerator, std::uint8_t denCode, std::uint8_t clocksPerClick,
                       std::uint8_t thirtySecondsPerQuarter);
    void keySignature(std::uint32_t tick, int sharpsOrFlats, bool minor);
    void endOfTrack(std::uint32_t tick);

    std::span<const std::uint8_t> bytes() const { return {buffer_.data(), used()}; }
    std::uint32_t lastTick() const { return last_; }
    void clear()
    {
        end_ = buffer_.data();
        last_ = 0;
    }

private:
    // The end of the body and of the buffer.
    struct Room {
        std::uint8_t* end;
        std::uint8_t* limit;
    };
    // The buffer grows ahead of the body, so that an event is written with
    // one check of the room left instead of a vector's insert per field:
    // the room for n more bytes after the body's end `end`.
    Room grown(std::uint8_t* end, std::size_t n);
    std::size_t used() const { return static_cast<std::size_t>(end_ - buffer_.data()); }
    // A status byte or two, then the data with its length before it.
    void withLength(std::uint32_t tick, std::span<const std::uint8_t> head, std::string_view data);

    Bytes buffer_;
    std::uint8_t* end_ = nullptr;    // of the body, in buffer_
    std::uint8_t* limit_ = nullptr;  // of buffer_
    std::uint32_t last_ = 0;
};

// Writes a body's events with the body's end, its room and its last tick in
// its own members, for a loop over many events: as a local variable it keeps
// them in registers, where the body's own would be loaded again after every
// byte written (a byte may alias anything). From its making to done() the
// body is written through it alone; done() hands the three back.
class TrackBody::Writer {
public:
    explicit Writer(TrackBody& body) : body_(body), end_(body.end_), limit_(body.limit_), last_(body.last_) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void channel(std::uint32_t tick, std::uint8_t status, std::uint8_t d0)
    {
        std::uint8_t* p = message(tick, 2);
        p[0] = status;
        p[1] = d0;
        end_ = p + 2;
    }
    void channel(std::uint32_t tick, std::uint8_t status, std::uint8_t d0, std::uint8_t d1)
    {
        std::uint8_t* p = message(tick, 3);
        p[0] = status;
        p[1] = d0;
        p[2] = d1;
        end_ = p + 3;
    }
    // Where a message of at most n bytes at `tick` goes, after its delta;
    // the caller gives its end to wrote().
    std::uint8_t* message(std::uint32_t tick, std::size_t n) { return delta(room(kMaxVarLenBytes + n), tick); }
    void wrote(std::uint8_t* end) { end_ = end; }

    void done()
    {
        body_.end_ = end_;
        body_.last_ = last_;
    }

private:
    std::uint8_t* room(std::size_t n)
    {
        if (static_cast<std::size_t>(limit_ - end_) < n) {
            Room r = body_.grown(end_, n);
            end_ = r.end;
            limit_ = r.limit;
        }
        return end_;
    }
    std::uint8_t* delta(std::uint8_t* at, std::uint32_t tick)
    {
        std::uint32_t d = tick > last_ ? tick - last_ : 0;
        last_ += d;  // the later of the two, without a second compare
        if (d >= 0x80)
            return putVarLen(at, d);
        *at = static_cast<std::uint8_t>(d);
        return at + 1;
    }

    TrackBody& body_;
    std::uint8_t* end_;
    std::uint8_t* limit_;
    std::uint32_t last_;
};

inline void TrackBody::channel(std::uint32_t tick, std::uint8_t status, std::uint8_t d0)
{
    Writer w(*this);
    w.channel(tick, status, d0);
    w.done();
}

inline void TrackBody::channel(std::uint32_t tick, std::uint8_t status, std::uint8_t d0, std::uint8_t d1)
{
    Writer w(*this);
    w.channel(tick, status, d0, d1);
    w.done();
}

}  // namespace smf
