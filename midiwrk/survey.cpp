// The survey: the header's format and division, and from every track the
// tempi, time signatures, key signatures and sysex messages, each at its
// MIDI tick; the first reading of the MIDI file.
#include <sys/stat.h>
#include <unistd.h>

#include "midiwrk/song.hpp"

namespace midiwrk {

namespace {

constexpr std::uint64_t kDropFrameNum = 1001;  // 29 frames a second stands for 30000/1001
constexpr std::uint64_t kDropFrameDen = 30000;
constexpr std::uint32_t kDropFrameRate = 29;
constexpr std::int8_t kMostSharps = 7;

// Ticks per quarter note, or for an SMPTE division frames a second and ticks
// a frame, taken at 120 beats a minute: a quarter note is half a second.
bool scaleOf(std::int16_t division, std::uint16_t target, TimeScale& scale)
{
    if (division > 0) {
        scale = {target, static_cast<std::uint64_t>(division)};
        return true;
    }
    std::uint16_t word = static_cast<std::uint16_t>(division);
    std::uint32_t frames = static_cast<std::uint32_t>(-static_cast<std::int8_t>(word >> 8));
    std::uint32_t ticksPerFrame = word & 0xFFu;
    if (division == 0 || ticksPerFrame == 0)
        return false;
    if (frames == kDropFrameRate)
        scale = {std::uint64_t{2} * target * kDropFrameNum, kDropFrameDen * ticksPerFrame};
    else
        scale = {std::uint64_t{2} * target, std::uint64_t{frames} * ticksPerFrame};
    return true;
}

std::uint64_t inputLength(const common::InFile& source)
{
    struct stat st;
    if (::fstat(source.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// A work file that cannot seek (a pipe, a terminal) is written as the tracks
// are read a second time, so that it ends where it always did: at the first
// record whose length is filled in after it was sent.
bool canSeek(int fd)
{
    return ::lseek(fd, 0, SEEK_CUR) >= 0;
}

}  // namespace

void Surveyor::Mf_onHeader(std::int16_t format, std::int16_t, std::int16_t division)
{
    s().headerSeen = true;
    s().formatZero = format == 0;
    s().division = division;
    s().smpte = division < 0;
    s().validDivision = scaleOf(division, song.division, song.scale);
}

void Surveyor::Mf_onTempo(std::uint32_t microseconds)
{
    if (!surveying_)
        return;
    if (s().smpte)
        return song.losses.add(Loss::TempoOfSmpte);
    s().tempos.push_back({now(), microseconds});
}

void Surveyor::Mf_onTimeSignature(std::int16_t numerator, std::int16_t denPower, std::int16_t, std::int16_t)
{
    if (surveying_)
        s().meters.push_back({now(), static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(denPower)});
}

// The earliest one counts, the first in file order among those of one tick.
void Surveyor::Mf_onKeySignature(std::int16_t sharpsOrFlats, std::int16_t)
{
    if (!surveying_)
        return;
    std::uint64_t tick = now();
    bool inRange = sharpsOrFlats >= -kMostSharps && sharpsOrFlats <= kMostSharps;
    if (!inRange || (s().haveKey && s().keyTick <= tick))
        return song.losses.add(Loss::KeyLeftOut);
    if (s().haveKey)
        song.losses.add(Loss::KeyLeftOut);
    s().haveKey = true;
    s().keyTick = tick;
    s().keySharps = static_cast<std::int8_t>(sharpsOrFlats);
}

void Surveyor::keepSysex(std::size_t length, const smf::Byte* data)
{
    if (!surveying_)
        return;
    std::uint64_t tick = now();
    if (length > kMaxSysexLength)
        return song.losses.add(Loss::SysexTooLong);
    if (s().sysex.size() == kMaxSysex)
        return song.losses.add(Loss::SysexBeyondLimit);
    s().sysex.push_back({tick, std::string(reinterpret_cast<const char*>(data), length)});
}

void Surveyor::Mf_onSysex(std::size_t length, const smf::Byte* data)
{
    keepSysex(length, data);
}

void Surveyor::Mf_onArbitrary(std::size_t length, const smf::Byte* data)
{
    keepSysex(length, data);
}

void readMidi(Song& song, Surveyor& hooks)
{
    bool read = smf::Mf_read(hooks.reading, hooks);
    if (song.survey.headerSeen && !song.survey.validDivision)
        failDivision(song);
    if (!read)
        failReading(song, hooks.reading.failure);
}

void surveySong(Song& song)
{
    song.settings.Mf_passOverUnknownChunks = true;
    song.settings.Mf_inputLength = inputLength(song.conversion.source);
    song.spilling = canSeek(song.conversion.target.fd()) && song.spill.open();
    if (song.spilling)
        return readSongAndTracks(song);
    Surveyor surveyor(song, true);
    readMidi(song, surveyor);
}

}  // namespace midiwrk
