/*
 * Decodes a Standard MIDI File byte by byte from Mf_getc and hands each decoded item to the
 * matching hook. Mf_read takes the header and then the tracks in turn; readTrack starts each with
 * fresh time, running status and sysex state and calls readEvent until the chunk's byte count is
 * used up. Channel messages go through a table indexed by status nibble, while meta, sysex and
 * escape payloads are gathered in one shared message buffer before their hook runs. The state is
 * module-wide, so a hook must not start another reading. Errors leave through mferror, which does
 * not return.
 */
#include "smfscore/midifile.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/console.hpp"

namespace smfscore {

int (*Mf_getc)() = nullptr;
void (*Mf_onError)(std::string_view) = nullptr;
void (*Mf_onHeader)(std::int16_t, std::int16_t, std::int16_t) = nullptr;
void (*Mf_onTrackStart)() = nullptr;
void (*Mf_onTrackEnd)() = nullptr;
void (*Mf_onNoteOff)(std::int16_t, std::int16_t, std::int16_t) = nullptr;
void (*Mf_onNoteOn)(std::int16_t, std::int16_t, std::int16_t) = nullptr;
void (*Mf_onKeyPressure)(std::int16_t, std::int16_t, std::int16_t) = nullptr;
void (*Mf_onController)(std::int16_t, std::int16_t, std::int16_t) = nullptr;
void (*Mf_onProgram)(std::int16_t, std::int16_t) = nullptr;
void (*Mf_onChannelPressure)(std::int16_t, std::int16_t) = nullptr;
void (*Mf_onPitchBend)(std::int16_t, std::int16_t, std::int16_t) = nullptr;
void (*Mf_onSysex)(std::size_t, const Byte*) = nullptr;
void (*Mf_onArbitrary)(std::size_t, const Byte*) = nullptr;
void (*Mf_onSequenceNumber)(std::uint16_t) = nullptr;
void (*Mf_onText)(std::int16_t, std::size_t, const Byte*) = nullptr;
void (*Mf_onEndOfTrack)() = nullptr;
void (*Mf_onTempo)(std::uint32_t) = nullptr;
void (*Mf_onSmpte)(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) = nullptr;
void (*Mf_onTimeSignature)(std::int16_t, std::int16_t, std::int16_t, std::int16_t) = nullptr;
void (*Mf_onKeySignature)(std::int16_t, std::int16_t) = nullptr;
void (*Mf_onSequencerSpecific)(std::size_t, const Byte*) = nullptr;
void (*Mf_onMetaMisc)(std::int16_t, std::size_t, const Byte*) = nullptr;

bool Mf_scanForHeader = false;
bool Mf_keepSysexApart = false;
std::uint32_t Mf_currentTime = 0;

namespace {

constexpr std::string_view kHeaderId = "MThd";
constexpr std::string_view kTrackId = "MTrk";

constexpr Byte kMeta = 0xFF;
constexpr Byte kSysex = 0xF0;
constexpr Byte kEscape = 0xF7;

// Meta event types with fields of their own.
constexpr Byte kSequenceNumber = 0x00;
constexpr Byte kLastTextType = 0x0F;
constexpr Byte kEndOfTrack = 0x2F;
constexpr Byte kTempo = 0x51;
constexpr Byte kSmpte = 0x54;
constexpr Byte kTimeSignature = 0x58;
constexpr Byte kKeySignature = 0x59;
constexpr Byte kSequencerSpecific = 0x7F;

// Bytes left in the current chunk. Every byte taken counts, and an event that
// runs past the declared end makes it negative, which ends the track.
std::int64_t toberead = 0;
// Last status byte of the track, 0 before the first. Meta and sysex statuses are stored here too,
// so a data byte straight after one of them finds no channel kind and is rejected.
Byte runningStatus = 0;
bool sysexOpen = false;

// The message buffer shared by sysex, escapes and meta payloads. It grows by
// at least 128 bytes and at least half its size, so long messages stay linear.
std::unique_ptr<Byte[]> message;
std::size_t messageSize = 0;
std::size_t messageFill = 0;
const Byte kNoBytes[1] = {0};

[[noreturn]] void mferror(std::string_view text)
{
    if (Mf_onError)
        Mf_onError(text);
    common::quit(1);
}

[[noreturn]] void mferror(std::string_view text, std::string_view what)
{
    mferror(std::string(text).append(what));
}

// The next byte of the chunk; the input may not end here.
Byte egetc()
{
    int c = Mf_getc();
    if (c < 0)
        mferror("premature EOF");
    --toberead;
    return static_cast<Byte>(c);
}

void growMessage()
{
    // Capacities run 0, 128, 256, 384, 640: at 384, half is 192, which rounds up to 256.
    std::size_t grow = std::max<std::size_t>(128, (messageSize / 2 + 127) / 128 * 128);
    std::unique_ptr<Byte[]> bigger(new (std::nothrow) Byte[messageSize + grow]);
    if (!bigger)
        mferror("out of memory");
    if (messageFill > 0)
        std::memcpy(bigger.get(), message.get(), messageFill);
    message = std::move(bigger);
    messageSize += grow;
}

void msginit()
{
    messageFill = 0;
}

void msgadd(Byte b)
{
    if (messageFill == messageSize)
        growMessage();
    message[messageFill++] = b;
}

const Byte* msgdata()
{
    return message ? message.get() : kNoBytes;
}

// Adds `length` bytes of the chunk to the message; gives the last one, or
// `before` when there are none.
Byte addBytes(std::uint32_t length, Byte before)
{
    Byte last = before;
    for (std::uint32_t k = 0; k < length; ++k) {
        last = egetc();
        msgadd(last);
    }
    return last;
}

// A fixed field of a meta payload as a signed byte; a missing byte gives 0.
std::int16_t signedField(std::size_t k)
{
    // The cast through signed char keeps the sign: payload byte 0xFE, two flats in a key
    // signature, becomes -2 and not 254.
    return k < messageFill ? static_cast<std::int16_t>(static_cast<signed char>(message[k])) : 0;
}

std::uint32_t unsignedField(std::size_t k)
{
    return k < messageFill ? message[k] : 0;
}

std::uint32_t read32()
{
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
        value = value << 8 | egetc();
    return value;
}

std::int16_t read16()
{
    // Two statements fix the order of the reads, which the operands of one expression would not.
    // The result is signed, so 0xE7 0x28 gives -6360.
    unsigned high = egetc();
    unsigned low = egetc();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

// Seven bits a byte, high groups first, until a byte with its top bit clear;
// longer numbers keep their low 32 bits.
std::uint32_t readVarinum()
{
    // Bytes 0x81 0x48 give 1, then 1 * 128 + 72 = 200.
    std::uint32_t value = 0;
    Byte c;
    do {
        c = egetc();
        value = value << 7 | (c & 0x7Fu);
    } while (c & 0x80);
    return value;
}

Byte idByte(std::string_view id)
{
    int c = Mf_getc();
    if (c < 0)
        mferror("EOF while expecting ", id);
    return static_cast<Byte>(c);
}

// Reads a chunk identifier; with `scan`, slides through the input until it appears.
void readChunkId(std::string_view id, bool scan)
{
    char got[4];
    for (char& c : got)
        c = static_cast<char>(idByte(id));
    while (std::string_view(got, 4) != id) {
        if (!scan)
            mferror("expecting ", id);
        // Drops the oldest byte and keeps three, so that an overlapping match is not missed: for
        // MMThd, MMTh fails and the shift gives MThd.
        std::memmove(got, got + 1, 3);
        got[3] = static_cast<char>(idByte(id));
    }
}

// Channel messages by status high nibble: how many data bytes, and the hook.
void noteOff(Byte ch, Byte a, Byte b) { if (Mf_onNoteOff) Mf_onNoteOff(ch, a, b); }
void noteOn(Byte ch, Byte a, Byte b) { if (Mf_onNoteOn) Mf_onNoteOn(ch, a, b); }
void keyPressure(Byte ch, Byte a, Byte b) { if (Mf_onKeyPressure) Mf_onKeyPressure(ch, a, b); }
void controller(Byte ch, Byte a, Byte b) { if (Mf_onController) Mf_onController(ch, a, b); }
void program(Byte ch, Byte a, Byte) { if (Mf_onProgram) Mf_onProgram(ch, a); }
void channelPressure(Byte ch, Byte a, Byte) { if (Mf_onChannelPressure) Mf_onChannelPressure(ch, a); }
void pitchBend(Byte ch, Byte a, Byte b) { if (Mf_onPitchBend) Mf_onPitchBend(ch, a, b); }

struct ChannelKind {
    int dataBytes;  // 0: not a channel message
    void (*report)(Byte channel, Byte first, Byte second);
};

// Indexed by status >> 4: 0x90 >> 4 = 9 picks noteOn. The empty entries have dataBytes 0 and a
// null report, so dataBytes must be checked before the call.
constexpr ChannelKind kChannelKinds[16] = {
    {}, {}, {}, {}, {}, {}, {}, {},
    {2, noteOff}, {2, noteOn}, {2, keyPressure}, {2, controller},
    {1, program}, {1, channelPressure}, {2, pitchBend}, {},
};

// Takes the whole payload before looking at the type, so that unknown types and unset hooks still
// leave the input at the next event.
void readMeta()
{
    Byte type = egetc();
    std::uint32_t length = readVarinum();
    msginit();
    addBytes(length, type);

    if (type == kSequenceNumber) {
        if (Mf_onSequenceNumber)
            Mf_onSequenceNumber(static_cast<std::uint16_t>(unsignedField(0) << 8 | unsignedField(1)));
    } else if (type <= kLastTextType) {
        if (Mf_onText)
            Mf_onText(type, messageFill, msgdata());
    } else if (type == kEndOfTrack) {
        // Only reports; readTrack goes on until the chunk's bytes are used up.
        if (Mf_onEndOfTrack)
            Mf_onEndOfTrack();
    } else if (type == kTempo) {
        // Most significant byte first: 0x07 0xA1 0x20 gives 500000 microseconds, 120 quarter notes
        // a minute.
        if (Mf_onTempo)
            Mf_onTempo(unsignedField(0) << 16 | unsignedField(1) << 8 | unsignedField(2));
    } else if (type == kSmpte) {
        if (Mf_onSmpte)
            Mf_onSmpte(signedField(0), signedField(1), signedField(2), signedField(3), signedField(4));
    } else if (type == kTimeSignature) {
        if (Mf_onTimeSignature)
            Mf_onTimeSignature(signedField(0), signedField(1), signedField(2), signedField(3));
    } else if (type == kKeySignature) {
        if (Mf_onKeySignature)
            Mf_onKeySignature(signedField(0), signedField(1));
    } else if (type == kSequencerSpecific) {
        if (Mf_onSequencerSpecific)
            Mf_onSequencerSpecific(messageFill, msgdata());
    } else if (Mf_onMetaMisc) {
        Mf_onMetaMisc(type, messageFill, msgdata());
    }
}

void reportSysex()
{
    if (Mf_onSysex)
        Mf_onSysex(messageFill, msgdata());
}

void readSysex()
{
    std::uint32_t length = readVarinum();
    msginit();
    msgadd(kSysex);
    // A closing 0xF7 completes the message. Without one it is still reported at once unless the
    // setting holds it open; a length of 0 returns 0xF0 and so counts as not closed.
    if (addBytes(length, kSysex) == kEscape || !Mf_keepSysexApart)
        reportSysex();
    else
        sysexOpen = true;
}

// An escape carries arbitrary bytes, or continues an open sysex message.
void readEscape()
{
    std::uint32_t length = readVarinum();
    if (!sysexOpen) {
        msginit();
        addBytes(length, kEscape);
        if (Mf_onArbitrary)
            Mf_onArbitrary(messageFill, msgdata());
        return;
    }
    // The buffer is not reset, so these bytes join those already held. A length of 0 returns 0xF7
    // and so completes the message.
    if (addBytes(length, kEscape) == kEscape) {
        sysexOpen = false;
        reportSysex();
    }
}

[[noreturn]] void unexpectedByte(Byte c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const char digits[2] = {kHex[c >> 4], kHex[c & 0x0F]};
    mferror("unexpected byte: 0x", std::string_view(digits, 2));
}

void readEvent()
{
    // The delta time is added before the message is read, so that a hook sees the time of its own
    // event.
    Mf_currentTime += readVarinum();
    Byte c = egetc();
    // An open message occupies the shared buffer, and only an escape may extend it; a meta event
    // here would overwrite it.
    if (sysexOpen && c != kEscape)
        mferror("didn't find expected continuation of a sysex");

    bool running = false;
    if (c & 0x80)
        runningStatus = c;
    else if (runningStatus == 0)
        mferror("unexpected running status");
    else
        running = true;

    const ChannelKind& kind = kChannelKinds[runningStatus >> 4];
    if (kind.dataBytes > 0) {
        // With running status, c is already the first data byte and must not be read again: after
        // 0x90 60 100, the bytes 62 100 report another note on.
        Byte first = running ? c : egetc();
        Byte second = kind.dataBytes == 2 ? egetc() : 0;
        kind.report(runningStatus & 0x0F, first, second);
        return;
    }
    switch (c) {
    case kMeta: readMeta(); break;
    case kSysex: readSysex(); break;
    case kEscape: readEscape(); break;
    default: unexpectedByte(c);
    }
}

std::int16_t readHeader()
{
    readChunkId(kHeaderId, Mf_scanForHeader);
    std::uint32_t length = read32();
    // Set after the length is read, because read32 itself counts down toberead.
    toberead = length;
    std::int16_t format = read16();
    std::int16_t tracks = read16();
    std::int16_t division = read16();
    if (Mf_onHeader)
        Mf_onHeader(format, tracks, division);
    // A length of 6 is used up by the three words. A longer header has its extra bytes skipped,
    // and a shorter one leaves the count negative.
    while (toberead > 0)
        egetc();
    return tracks;
}

void readTrack()
{
    readChunkId(kTrackId, false);
    std::uint32_t length = read32();
    toberead = length;
    // Reset before the start hook, so that it sees time 0 and nothing carries over from the track
    // before.
    Mf_currentTime = 0;
    runningStatus = 0;
    sysexOpen = false;
    if (Mf_onTrackStart)
        Mf_onTrackStart();
    // An event that overruns the length is still read in full, and the next chunk is looked for
    // right after it.
    while (toberead > 0)
        readEvent();
    if (Mf_onTrackEnd)
        Mf_onTrackEnd();
}

}  // namespace

void Mf_read()
{
    if (!Mf_getc)
        mferror("mf.h() called without setting Mf_getc");
    std::int16_t tracks = readHeader();
    // The count is signed, so 0x8000 and above are refused here along with 0.
    if (tracks <= 0)
        mferror("No tracks!");
    for (std::int16_t k = 0; k < tracks; ++k)
        readTrack();
}

// Leaves the chunk state and the buffer alone, since readHeader and readTrack set that state again
// and msginit empties the buffer.
void Mf_clearHooks()
{
    Mf_getc = nullptr;
    Mf_onError = nullptr;
    Mf_onHeader = nullptr;
    Mf_onTrackStart = Mf_onTrackEnd = Mf_onEndOfTrack = nullptr;
    Mf_onNoteOff = Mf_onNoteOn = Mf_onKeyPressure = Mf_onController = Mf_onPitchBend = nullptr;
    Mf_onProgram = Mf_onChannelPressure = nullptr;
    Mf_onSysex = Mf_onArbitrary = Mf_onSequencerSpecific = nullptr;
    Mf_onSequenceNumber = nullptr;
    Mf_onText = Mf_onMetaMisc = nullptr;
    Mf_onTempo = nullptr;
    Mf_onSmpte = nullptr;
    Mf_onTimeSignature = nullptr;
    Mf_onKeySignature = nullptr;
    Mf_scanForHeader = Mf_keepSysexApart = false;
    Mf_currentTime = 0;
}

}  // namespace smfscore
