// The work file: an 11-byte header ("QUIMBALA", 0x1A, uint16 version), then
// records framed as ID byte, uint32 body length, body; the end record (255)
// is its ID byte alone. All integers are little-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace workfile {

static_assert(std::endian::native == std::endian::little, "records are laid out for a little-endian host");

inline constexpr char kMagic[] = "QUIMBALA";
inline constexpr std::size_t kMagicLength = 8;
inline constexpr std::uint8_t kMagicEnd = 0x1A;
inline constexpr std::uint16_t kVersion = 0x0200;
inline constexpr std::size_t kHeaderSize = 11;

enum RecordId : int {
    kTrackStats = 1,
    kTrackEvents = 2,
    kVars = 3,
    kTempoMap = 4,
    kMeterMap = 5,
    kSysexBuffer = 6,
    kRegionMemory = 7,
    kComments = 8,
    kTrackOffsets = 9,
    kEndRecord = 255,
};

// Bits of a track's `flags`.
inline constexpr std::uint8_t kTrackSelected = 1;
inline constexpr std::uint8_t kTrackFlag2 = 2;
inline constexpr std::uint8_t kTrackFlag4 = 4;

// What a song of the sequencer holds at most: tracks and sysex buffers, a
// name's characters; and what the uint16 counts, durations and measure
// numbers of its records reach.
inline constexpr std::uint32_t kMaxTracks = 256;
inline constexpr std::uint32_t kMaxSysex = 256;
inline constexpr std::size_t kMaxNameLength = 79;
inline constexpr std::uint32_t kMaxCount = 65535;
inline constexpr std::uint32_t kMaxEventsPerRecord = kMaxCount;
inline constexpr std::size_t kMaxSysexLength = kMaxCount;
inline constexpr std::uint32_t kMaxDuration = 65535;
inline constexpr std::uint32_t kMaxMeasure = 65535;

// An Lstring holds at most 255 characters; buffers add one for the terminator.
inline constexpr std::size_t kMaxLstring = 255;
using LstringBuffer = char[kMaxLstring + 1];

// The vars record's body, read and written in one piece.
#pragma pack(push, 1)
struct st_varsA {
    std::uint32_t now;
    std::uint32_t From;
    std::uint32_t Thru;
    std::uint8_t KeySig;
    std::uint8_t SourceClock;
    std::uint8_t Intv_Autosave;
    std::uint16_t PlayDelay;
    std::uint8_t ZeroCtrls;
    std::uint8_t SendSPP;
    std::uint8_t SendContinue;
    std::uint8_t PatchSearch;
    std::uint8_t autoStop;
    std::uint32_t stopTime;
    std::uint8_t autoRewind;
    std::uint32_t rewindTime;
    std::uint8_t MetroPlay;
    std::uint8_t MetroRecord;
    std::uint8_t MetroAccent;
    std::uint8_t Countin;
    std::uint16_t AcceptChan;
    std::uint8_t ThruOn;
    std::uint16_t allowMask;
    std::uint8_t UseChan2Trk;
    std::uint8_t Chan2Trk[16];
    std::uint8_t autoRestart;
    std::uint8_t curTempoOfs;
    std::uint8_t tempoOfs[3];
    std::uint8_t dummy1;
    std::uint8_t dummy2;
    std::uint8_t PunchEnabled;
    std::uint32_t PunchIn;
    std::uint32_t PunchOut;
    std::uint32_t endall;
    std::uint32_t dummy3;
    std::uint32_t dummy4;
    std::uint32_t dummy5;
};
#pragma pack(pop)
static_assert(sizeof(st_varsA) == 89);
static_assert(offsetof(st_varsA, PlayDelay) == 15 && offsetof(st_varsA, stopTime) == 22);
static_assert(offsetof(st_varsA, Chan2Trk) == 41 && offsetof(st_varsA, tempoOfs) == 59);
static_assert(offsetof(st_varsA, PunchIn) == 65 && offsetof(st_varsA, dummy5) == 85);

// One event of a track: the uint32 at offset 0 holds the time in its low 24
// bits and the status byte in its high 8; then two data bytes and a uint16 duration.
struct st_event_20 {
    std::uint32_t time;  // 0 to 16,777,215
    std::uint8_t stat;   // kind in the high four bits, channel in the low four
    std::uint8_t data[2];
    std::uint16_t dur;
};
inline constexpr std::size_t kEventSize = 8;
inline constexpr std::uint32_t kTimeMask = 0xFFFFFF;

// The kinds of event, the high four bits of a status byte; nothing below kNoteKind.
inline constexpr std::uint8_t kKindMask = 0xF0;
inline constexpr std::uint8_t kChannelMask = 0x0F;
inline constexpr std::uint8_t kNoteKind = 0x90;
inline constexpr std::uint8_t kKeyPressureKind = 0xA0;
inline constexpr std::uint8_t kControllerKind = 0xB0;
inline constexpr std::uint8_t kProgramKind = 0xC0;
inline constexpr std::uint8_t kChannelPressureKind = 0xD0;
inline constexpr std::uint8_t kPitchWheelKind = 0xE0;
inline constexpr std::uint8_t kSystemKind = 0xF0;

inline constexpr bool isNote(std::uint8_t stat)
{
    return (stat & kKindMask) == kNoteKind;
}

// Meter map entry, 12 bytes: res1 u32, meas u16, bpm u8, den u8 (power of two),
// res2 u8, one padding byte, res3 u16.
struct st_meter20 {
    std::uint32_t res1;
    std::uint16_t meas;
    std::uint8_t bpm;
    std::uint8_t den;
    std::uint8_t res2;
    std::uint16_t res3;
};
inline constexpr std::size_t kMeterSize = 12;

// Tempo map entry, 18 bytes: tick u32, res1 u32, bpm u16, res2 double.
struct st_tempo20 {
    std::uint32_t tick;
    std::uint32_t res1;
    std::uint16_t bpm;
    double res2;
};
inline constexpr std::size_t kTempoSize = 18;

// The track stats record's fields; trackStatsLayout gives their order.
struct TrackStats {
    std::uint16_t tnum = 0;
    std::string name1;
    std::string name2;
    std::uint8_t chan = 0;
    std::uint8_t keyt = 0;
    std::uint8_t velt = 0;
    std::uint8_t port = 0;
    std::uint8_t flags = 0;
};

// The track stats record's body, in file order: tnum u16, name1 and name2
// Lstrings, chan, keyt, velt, port and flags u8. The reader and the writer
// both walk it, each with fields that read or write: word, name and byte.
template <typename Fields, typename Stats>
void trackStatsLayout(Fields& f, Stats& t)
{
    f.word(t.tnum);
    f.name(t.name1);
    f.name(t.name2);
    f.byte(t.chan);
    f.byte(t.keyt);
    f.byte(t.velt);
    f.byte(t.port);
    f.byte(t.flags);
}

// The fields of a sysex buffer record that precede its data bytes.
struct SysexHead {
    std::uint8_t slot = 0;
    std::uint16_t len = 0;
    std::uint8_t autosend = 0;
    std::string name;
};

}  // namespace workfile
