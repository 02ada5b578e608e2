#include "smf/read.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "smf/format.hpp"

namespace smf {

namespace {

constexpr Byte kEscape = kSysexEscape;
constexpr Byte kTempo = kSetTempo;

const Byte kNoBytes[1] = {0};

// Thrown by mferror and caught by Mf_read alone, so that a failure deep in
// the reading returns from it without a test after every byte.
struct Stopped {};

// Bytes taken from the input so far.
std::uint64_t taken(const MidiReading& r)
{
    return r.blockEndOffset - static_cast<std::uint64_t>(r.blockEnd - r.next);
}

[[noreturn]] void mferror(MidiReading& r, MidiHooks& h, MidiError kind, std::string message)
{
    r.failure.kind = kind;
    r.failure.message = std::move(message);
    r.failure.offset = taken(r);
    r.failure.at = r.itemStart;
    h.Mf_onError(r.failure.message);
    throw Stopped{};
}

// Moves on to the next block of the input; false at its end.
bool nextBlock(MidiReading& r, MidiHooks& h)
{
    std::span<const Byte> block = h.Mf_getBlock();
    r.next = block.data();
    r.blockEnd = block.data() + block.size();
    r.blockEndOffset += block.size();
    return !block.empty();
}

bool haveByte(MidiReading& r, MidiHooks& h)
{
    return r.next != r.blockEnd || nextBlock(r, h);
}

// The next byte of the chunk when the block is used up; the input may not end here.
[[gnu::noinline]] Byte egetcFromNextBlock(MidiReading& r, MidiHooks& h)
{
    if (!nextBlock(r, h))
        mferror(r, h, MidiError::EndInChunk, "premature EOF");
    return *r.next++;
}

// The next byte of the chunk. Called for every byte, so the rare
// refill stays out of line and this inlines.
Byte egetc(MidiReading& r, MidiHooks& h)
{
    if (r.next == r.blockEnd)
        return egetcFromNextBlock(r, h);
    return *r.next++;
}

bool inChunk(const MidiReading& r)
{
    return taken(r) < r.chunkEnd;
}

void growMessage(MidiReading& r, MidiHooks& h)
{
    MessageBuffer& m = r.message;
    std::size_t grow = std::max<std::size_t>(128, (m.size / 2 + 127) / 128 * 128);
    std::unique_ptr<Byte[]> bigger(new (std::nothrow) Byte[m.size + grow]);
    if (!bigger)
        mferror(r, h, MidiError::OutOfMemory, "out of memory");
    if (m.fill > 0)
        std::memcpy(bigger.get(), m.bytes.get(), m.fill);
    m.bytes = std::move(bigger);
    m.size += grow;
}

void msginit(MidiReading& r)
{
    r.message.fill = 0;
}

void msgadd(MidiReading& r, MidiHooks& h, Byte b)
{
    MessageBuffer& m = r.message;
    if (m.fill == m.size)
        growMessage(r, h);
    m.bytes[m.fill++] = b;
}

std::size_t msgleng(const MidiReading& r)
{
    return r.message.fill;
}

const Byte* msgdata(const MidiReading& r)
{
    return r.message.bytes ? r.message.bytes.get() : kNoBytes;
}

// Adds `length` bytes of the chunk to the message; gives the last one, or
// `before` when there are none.
Byte addBytes(MidiReading& r, MidiHooks& h, std::uint32_t length, Byte before)
{
    Byte last = before;
    for (std::uint32_t k = 0; k < length; ++k) {
        last = egetc(r, h);
        msgadd(r, h, last);
    }
    return last;
}

// A fixed field of a meta payload as a signed byte; a missing byte gives 0.
std::int16_t signedField(const MidiReading& r, std::size_t k)
{
    return k < msgleng(r) ? static_cast<std::int16_t>(static_cast<signed char>(msgdata(r)[k])) : 0;
}

std::uint32_t unsignedField(const MidiReading& r, std::size_t k)
{
    return k < msgleng(r) ? msgdata(r)[k] : 0;
}

std::uint32_t read32(MidiReading& r, MidiHooks& h)
{
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
        value = value << 8 | egetc(r, h);
    return value;
}

std::int16_t read16(MidiReading& r, MidiHooks& h)
{
    unsigned high = egetc(r, h);
    unsigned low = egetc(r, h);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

// The bytes of the chunk through egetc.
class ChunkBytes {
public:
    ChunkBytes(MidiReading& r, MidiHooks& h) : r_(r), h_(h) {}
    Byte get() { return egetc(r_, h_); }
    std::uint64_t taken() const { return smf::taken(r_); }

private:
    MidiReading& r_;
    MidiHooks& h_;
};

// The bytes of a track's events as egetc gives them, with the block's
// position and end held here rather than in the reading, so that they stay in
// registers while the events are read: every byte of every event comes
// through here. settle() hands the position back to the reading, which
// anything else that reads or reports must see first; resume() takes it up
// again after another reader has moved it. Hooks do not move it.
class TrackBytes {
public:
    TrackBytes(MidiReading& r, MidiHooks& h) : r_(r), h_(h) { resume(); }
    TrackBytes(const TrackBytes&) = delete;
    TrackBytes& operator=(const TrackBytes&) = delete;

    Byte get()
    {
        if (next_ == end_)
            return fromNextBlock();
        return *next_++;
    }
    // The next byte, which the block is known to hold (see startsShortEvent).
    Byte take() { return *next_++; }
    // Whether an event of the chunk begins here with a delta time of at most
    // four bytes, and the block holds its delta time, its status and two data
    // bytes: a channel message's bytes all, which can then be taken without a
    // test for the block's end. Whatever else an event holds is read through
    // the reading.
    bool startsShortEvent() const
    {
        if (next_ >= shortEnd_)
            return false;
        // The delta time ends at the first byte with its top bit clear.
        return next_[0] < 0x80 || next_[1] < 0x80 || next_[2] < 0x80 || next_[3] < 0x80;
    }
    // Bytes taken from the input so far, as taken() of a settled reading.
    std::uint64_t taken() const { return r_.blockEndOffset - static_cast<std::uint64_t>(end_ - next_); }
    // inChunk() of a settled reading: taken() < chunkEnd, counted from the block's end.
    bool inChunk() const { return next_ - end_ < chunkEndPastBlock_; }
    void settle() { r_.next = next_; }
    void resume()
    {
        next_ = r_.next;
        end_ = r_.blockEnd;
        // Offsets stay far below 2^63, so the difference is a small signed number.
        chunkEndPastBlock_ = static_cast<std::int64_t>(r_.chunkEnd - r_.blockEndOffset);
        // Short events begin before the chunk's end and at least
        // kLongestShortEvent bytes before the block's, so that one test sees
        // to both; the bound stays within the block.
        std::ptrdiff_t left = end_ - next_;
        std::int64_t room = std::min<std::int64_t>(left - (kLongestShortEvent - 1), chunkEndPastBlock_ + left);
        shortEnd_ = next_ + std::max<std::int64_t>(room, 0);
    }

private:
    // A delta time of four bytes, a status and two data bytes.
    static constexpr std::ptrdiff_t kLongestShortEvent = 4 + 3;

    Byte fromNextBlock()
    {
        settle();
        Byte c = egetcFromNextBlock(r_, h_);
        resume();
        return c;
    }

    MidiReading& r_;
    MidiHooks& h_;
    const Byte* next_ = nullptr;
    const Byte* end_ = nullptr;
    std::int64_t chunkEndPastBlock_ = 0;
    const Byte* shortEnd_ = nullptr;
};

// Seven bits a byte, high groups first, until a byte with its top bit clear;
// longer numbers keep their low 32 bits.
template <typename Bytes>
std::uint32_t readVarinum(Bytes& in)
{
    Byte c = in.get();
    std::uint32_t value = c & 0x7Fu;
    while (c & 0x80) {
        c = in.get();
        value = value << 7 | (c & 0x7Fu);
    }
    return value;
}

std::uint32_t readVarinum(MidiReading& r, MidiHooks& h)
{
    ChunkBytes in(r, h);
    return readVarinum(in);
}

Byte idByte(MidiReading& r, MidiHooks& h, std::string_view id)
{
    if (!haveByte(r, h))
        mferror(r, h, MidiError::EndBeforeChunk, std::string("EOF while expecting ").append(id));
    return *r.next++;
}

// Reads a chunk identifier; with `scan`, slides through the input until it
// appears. Another identifier fails, or with `passOver` gives false.
bool readChunkId(MidiReading& r, MidiHooks& h, std::string_view id, bool scan, bool passOver)
{
    r.itemStart = taken(r);
    char got[4];
    for (char& c : got)
        c = static_cast<char>(idByte(r, h, id));
    while (std::string_view(got, 4) != id) {
        if (passOver)
            return false;
        if (!scan)
            mferror(r, h, MidiError::WrongChunk, std::string("expecting ").append(id));
        std::memmove(got, got + 1, 3);
        got[3] = static_cast<char>(idByte(r, h, id));
    }
    r.itemStart = taken(r) - 4;
    return true;
}

// The identifier and length of the next chunk of type `id`, which sets the
// chunk's end; the length is checked against the input's, and chunks of other
// types are passed over when `passOver` is set.
void readChunkHead(MidiReading& r, MidiHooks& h, std::string_view id, bool scan, bool passOver)
{
    for (;;) {
        bool wanted = readChunkId(r, h, id, scan, passOver);
        std::uint32_t length = read32(r, h);
        r.chunkEnd = taken(r) + length;
        std::uint64_t inputLength = r.settings.Mf_inputLength;
        if (inputLength != 0 && r.chunkEnd > inputLength)
            mferror(r, h, MidiError::ChunkPastEnd, "chunk length past the end of the input");
        if (wanted)
            return;
        while (inChunk(r))
            egetc(r, h);
    }
}

// Channel messages by status high nibble: how many data bytes, and the hook.
void noteOff(MidiHooks& h, Byte ch, Byte a, Byte b)
{
    h.Mf_onNoteOff(ch, a, b);
}
void noteOn(MidiHooks& h, Byte ch, Byte a, Byte b)
{
    h.Mf_onNoteOn(ch, a, b);
}
void keyPressure(MidiHooks& h, Byte ch, Byte a, Byte b)
{
    h.Mf_onKeyPressure(ch, a, b);
}
void controller(MidiHooks& h, Byte ch, Byte a, Byte b)
{
    h.Mf_onController(ch, a, b);
}
void program(MidiHooks& h, Byte ch, Byte a, Byte)
{
    h.Mf_onProgram(ch, a);
}
void channelPressure(MidiHooks& h, Byte ch, Byte a, Byte)
{
    h.Mf_onChannelPressure(ch, a);
}
void pitchBend(MidiHooks& h, Byte ch, Byte a, Byte b)
{
    h.Mf_onPitchBend(ch, a, b);
}

struct ChannelKind {
    int dataBytes;  // 0: not a channel message
    void (*report)(MidiHooks& hooks, Byte channel, Byte first, Byte second);
};

constexpr ChannelKind kChannelKinds[16] = {
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {2, noteOff},
    {2, noteOn},
    {2, keyPressure},
    {2, controller},
    {1, program},
    {1, channelPressure},
    {2, pitchBend},
    {},
};

// The kinds by the whole status byte, so that an event's kind takes one lookup.
constexpr auto kStatusKinds = [] {
    std::array<ChannelKind, 256> kinds{};
    for (std::size_t status = 0; status < kinds.size(); ++status)
        kinds[status] = kChannelKinds[status >> 4];
    return kinds;
}();

void readMeta(MidiReading& r, MidiHooks& h)
{
    Byte type = egetc(r, h);
    std::uint32_t length = readVarinum(r, h);
    msginit(r);
    addBytes(r, h, length, type);

    switch (type) {
    case kSequenceNumber:
        h.Mf_onSequenceNumber(static_cast<std::uint16_t>(unsignedField(r, 0) << 8 | unsignedField(r, 1)));
        break;
    case kEndOfTrack:
        h.Mf_onEndOfTrack();
        break;
    case kTempo:
        h.Mf_onTempo(unsignedField(r, 0) << 16 | unsignedField(r, 1) << 8 | unsignedField(r, 2));
        break;
    case kSmpte:
        h.Mf_onSmpte(signedField(r, 0), signedField(r, 1), signedField(r, 2), signedField(r, 3), signedField(r, 4));
        break;
    case kTimeSignature:
        h.Mf_onTimeSignature(signedField(r, 0), signedField(r, 1), signedField(r, 2), signedField(r, 3));
        break;
    case kKeySignature:
        h.Mf_onKeySignature(signedField(r, 0), signedField(r, 1));
        break;
    case kSequencerSpecific:
        h.Mf_onSequencerSpecific(msgleng(r), msgdata(r));
        break;
    default:
        if (type <= kLastTextType)
            h.Mf_onText(type, msgleng(r), msgdata(r));
        else
            h.Mf_onMetaMisc(type, msgleng(r), msgdata(r));
    }
}

void reportSysex(MidiReading& r, MidiHooks& h)
{
    h.Mf_onSysex(msgleng(r), msgdata(r));
}

void readSysex(MidiReading& r, MidiHooks& h)
{
    std::uint32_t length = readVarinum(r, h);
    msginit(r);
    msgadd(r, h, kSysex);
    if (addBytes(r, h, length, kSysex) == kEscape || !r.settings.Mf_keepSysexApart)
        reportSysex(r, h);
    else
        r.sysexOpen = true;
}

// An escape carries arbitrary bytes, or continues an open sysex message.
void readEscape(MidiReading& r, MidiHooks& h)
{
    std::uint32_t length = readVarinum(r, h);
    if (!r.sysexOpen) {
        msginit(r);
        addBytes(r, h, length, kEscape);
        h.Mf_onArbitrary(msgleng(r), msgdata(r));
        return;
    }
    if (addBytes(r, h, length, kEscape) == kEscape) {
        r.sysexOpen = false;
        reportSysex(r, h);
    }
}

[[noreturn]] void unexpectedByte(MidiReading& r, MidiHooks& h, Byte c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const char digits[2] = {kHex[c >> 4], kHex[c & 0x0F]};
    r.failure.byte = c;
    mferror(r, h, MidiError::UnexpectedByte, std::string("unexpected byte: 0x").append(digits, 2));
}

// How readEvent takes the bytes of an event from the track: each with a test
// for the block's end, or without one where the block holds them all.
struct Tested {
    TrackBytes& in;
    Byte get() { return in.get(); }
    std::uint64_t taken() const { return in.taken(); }
};
struct Untested {
    TrackBytes& in;
    Byte get() { return in.take(); }
    std::uint64_t taken() const { return in.taken(); }
};

// The delta time of an event, which moves the time on, and its first byte,
// where the event begins.
template <typename Bytes>
Byte readEventStart(MidiReading& r, Bytes& bytes)
{
    r.Mf_currentTime += readVarinum(bytes);
    r.itemStart = bytes.taken();
    return bytes.get();
}

// The events that follow a sysex message left open: escapes that continue
// it, up to the one that ends it or the end of the track; another event fails.
void readContinuations(MidiReading& r, MidiHooks& h)
{
    ChunkBytes bytes(r, h);
    while (r.sysexOpen && inChunk(r)) {
        Byte c = readEventStart(r, bytes);
        if (c != kEscape)
            mferror(r, h, MidiError::SysexNotContinued, "didn't find expected continuation of a sysex");
        r.runningStatus = c;
        readEscape(r, h);
    }
}

// An event, while no sysex message is open.
template <typename Taking>
void readEvent(MidiReading& r, MidiHooks& h, TrackBytes& in)
{
    Taking bytes{in};
    Byte c = readEventStart(r, bytes);
    // A data byte where a status byte may stand runs on with the status before it.
    bool running = (c & 0x80) == 0;
    if (!running)
        r.runningStatus = c;

    // Status 0, there before any status byte, begins no channel message.
    const ChannelKind& kind = kStatusKinds[r.runningStatus];
    if (kind.dataBytes > 0) {
        Byte first = running ? c : bytes.get();
        Byte second = kind.dataBytes == 2 ? bytes.get() : 0;
        in.settle();
        kind.report(h, r.runningStatus & 0x0F, first, second);
        return;
    }
    in.settle();
    if (running && r.runningStatus == 0)
        mferror(r, h, MidiError::NoRunningStatus, "unexpected running status");
    switch (c) {
    case kMeta:
        readMeta(r, h);
        break;
    case kSysex:
        readSysex(r, h);
        break;
    case kEscape:
        readEscape(r, h);
        break;
    default:
        unexpectedByte(r, h, c);
    }
    readContinuations(r, h);
    in.resume();
}

std::int16_t readHeader(MidiReading& r, MidiHooks& h)
{
    readChunkHead(r, h, kHeaderId, r.settings.Mf_scanForHeader, false);
    std::int16_t format = read16(r, h);
    std::int16_t tracks = read16(r, h);
    std::int16_t division = read16(r, h);
    h.Mf_onHeader(format, tracks, division);
    while (inChunk(r))
        egetc(r, h);
    return tracks;
}

void readTrack(MidiReading& r, MidiHooks& h)
{
    readChunkHead(r, h, kTrackId, false, r.settings.Mf_passOverUnknownChunks);
    r.Mf_currentTime = 0;
    r.runningStatus = 0;
    r.sysexOpen = false;
    h.Mf_onTrackStart();
    TrackBytes in(r, h);
    for (;;) {
        if (in.startsShortEvent())
            readEvent<Untested>(r, h, in);
        else if (in.inChunk())
            readEvent<Tested>(r, h, in);
        else
            break;
    }
    h.Mf_onTrackEnd();
}

void readFile(MidiReading& r, MidiHooks& h)
{
    std::int16_t tracks = readHeader(r, h);
    if (tracks <= 0)
        mferror(r, h, MidiError::NoTracks, "No tracks!");
    for (std::int16_t k = 0; k < tracks; ++k)
        readTrack(r, h);
}

}  // namespace

std::span<const Byte> MidiHooks::Mf_getBlock()
{
    int c = Mf_getc();
    if (c < 0)
        return {};
    single_ = static_cast<Byte>(c);
    return {&single_, 1};
}

bool Mf_read(MidiReading& reading, MidiHooks& hooks)
{
    try {
        readFile(reading, hooks);
    } catch (const Stopped&) {
        return false;
    }
    return true;
}

}  // namespace smf
