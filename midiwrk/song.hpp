// Standard MIDI File to work file. The survey gathers what stands before the
// tracks in a work file (the tempi, time signatures, the key and the sysex
// messages, from every track); the tracks are made by holding one MIDI
// track's events at a time and writing its track or, in format 0, one track
// per channel. One reading does both, the tracks' records going to a spill
// file that is copied after the song records; where no spill can be written,
// a first reading surveys and a second one writes the tracks. The state of
// one run is a Song, handed to each phase.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/converter.hpp"
#include "common/losses.hpp"
#include "smf/read.hpp"
#include "workfile/sink.hpp"

namespace midiwrk {

// Everything a work file cannot hold, by kind; each kind has its line (losses.cpp).
enum class Loss {
    TrackBeyondLimit,
    NameCut,
    NoteWithoutEnd,
    NoteCut,
    OffWithoutNote,
    EventBeyondReach,
    TempoRounded,
    TempoOfSmpte,
    MeterMoved,
    NotAMeter,
    MeterBeyondReach,
    KeyLeftOut,
    SysexNotSent,
    SysexBeyondLimit,
    SysexTooLong,
    MetaLeftOut,
};
inline constexpr std::size_t kLossKinds = static_cast<std::size_t>(Loss::MetaLeftOut) + 1;

using Losses = common::LossCounts<Loss, kLossKinds>;

using workfile::kMaxDuration;
using workfile::kMaxEventsPerRecord;
using workfile::kMaxMeasure;
using workfile::kMaxNameLength;
using workfile::kMaxSysex;
using workfile::kMaxSysexLength;
using workfile::kMaxTracks;

// MIDI ticks to work-file ticks: round(t x num / den), halves up, exact for
// any t; a time beyond every reach gives kBeyondReach.
inline constexpr std::uint64_t kBeyondReach = std::uint64_t{1} << 32;
struct TimeScale {
    std::uint64_t num = 1;
    std::uint64_t den = 1;
    // Inline, for the hooks that convert the time of every event.
    std::uint64_t ticks(std::uint64_t t) const
    {
        std::uint64_t whole = t / den;
        std::uint64_t part = t % den;
        if (whole >= kBeyondReach)
            return kBeyondReach;
        return whole * num + (2 * part * num + den) / (2 * den);
    }
};

// A MIDI item of the survey at its MIDI tick.
struct TimedTempo {
    std::uint64_t tick;
    std::uint32_t microseconds;
};
struct TimedMeter {
    std::uint64_t tick;
    std::uint8_t numerator;
    std::uint8_t denPower;
};
struct TimedSysex {
    std::uint64_t tick;
    std::string data;
};

// What the first pass finds, in file order.
struct Survey {
    bool headerSeen = false;
    bool formatZero = false;
    bool smpte = false;
    bool validDivision = true;
    std::int16_t division = 0;  // as the header gives it
    std::vector<TimedTempo> tempos;
    std::vector<TimedMeter> meters;
    bool haveKey = false;
    std::uint64_t keyTick = 0;
    std::int8_t keySharps = 0;
    std::vector<TimedSysex> sysex;
};

// A time in work-file ticks as a held event keeps it: the tick TimeScale
// gives, at most UINT32_MAX. An event past kTimeMask is left out and a length
// past kMaxDuration is cut, so that one stands for every later time.
using HeldTicks = std::uint32_t;
inline HeldTicks heldTicks(const TimeScale& scale, std::uint64_t midiTicks)
{
    return static_cast<HeldTicks>(std::min<std::uint64_t>(scale.ticks(midiTicks), UINT32_MAX));
}

// One MIDI event of the track being held, its times already in work-file
// ticks; a note has its end.
struct HeldEvent {
    HeldTicks start;
    HeldTicks end;
    std::uint32_t nextOpen;  // the next unended note of its channel and key
    std::uint8_t stat;
    std::uint8_t data[2];
};
inline constexpr std::uint32_t kNoEvent = UINT32_MAX;
inline constexpr std::size_t kOpenSlots = std::size_t{16} * 128;  // a channel and a key

// The MIDI track being read in the second pass.
struct HeldTrack {
    std::vector<HeldEvent> events;
    // The unended notes of each channel and key, earliest first, linked through
    // nextOpen; cleared only after a track with notes, so that many small
    // tracks cost little.
    std::array<std::uint32_t, kOpenSlots> firstOpen;
    std::array<std::uint32_t, kOpenSlots> lastOpen;
    bool haveNotes = true;
    std::uint16_t channels = 0;  // a bit for each channel its events use; none without channel events
    bool haveName1 = false;
    bool haveName2 = false;
    std::string name1;
    std::string name2;
    std::uint32_t metaEvents = 0;  // text and other meta events the work file cannot hold
    HeldTicks endTick = 0;         // of its End of Track, or its last event
    bool ended = false;
};

// An unnamed temporary file that holds the tracks' records while the song is read.
struct Spill {
    Spill() : writer(file) {}
    ~Spill();
    Spill(const Spill&) = delete;
    Spill& operator=(const Spill&) = delete;

    // False when no such file can be made.
    bool open();

    int fd = -1;
    common::OutFile file;
    workfile::WorkFileWriter writer;
};

struct Song {
    Song(common::Conversion& c, std::uint16_t d) : conversion(c), division(d), writer(fWrk)
    {
        fWrk.attach(c.target.fd());
        c.writer = &fWrk;
    }

    // Where the tracks' records go: the spill during the one reading, else the work file.
    workfile::WorkFileWriter& trackWriter() { return spilling ? spill.writer : writer; }

    common::Conversion& conversion;  // the MIDI file (source) and the work file (target)
    std::uint16_t division;          // of the work file
    common::OutFile fWrk;
    workfile::WorkFileWriter writer;
    smf::MidiSettings settings;  // how both passes read
    TimeScale scale;

    Survey survey;

    // The tracks.
    Spill spill;
    bool spilling = false;
    HeldTrack track;
    std::uint32_t tracksWritten = 0;
    std::uint32_t eventRecords = 0;
    std::vector<workfile::st_event_20> record;  // the track events record being filled

    Losses losses;       // of the survey and the song records
    Losses trackLosses;  // of the tracks, apart: a second reading of the tracks counts them anew
};

// The reading's settings and the first reading of the MIDI file, to its end:
// the survey, and the tracks into the spill when one can be made.
void surveySong(Song& song);
// The vars, tempo map, meter map and sysex buffer records, after the work file's header.
void writeSongRecords(Song& song);
// The tracks' records, copied from the spill or else made by a second reading
// from the start of the MIDI file, then the end record.
void writeTracks(Song& song);
// One line on standard error per kind of loss that occurred.
void reportLosses(const Song& song);

// A reading that stopped: its message in midiwrk's words, and the run ends.
[[noreturn]] void failReading(Song& song, const smf::MidiFailure& failure);
// A header whose division gives no time (0, or SMPTE with 0 ticks a frame) ends the run.
[[noreturn]] void failDivision(Song& song);
// A record that could not be written ends the run.
void written(Song& song, bool ok);

// The hooks' byte source and the time of the event in MIDI ticks from the
// start of its track, counted in 64 bits so that no track wraps.
class SourceHooks : public smf::MidiHooks {
public:
    explicit SourceHooks(Song& s) : song(s) { reading.settings = s.settings; }

    Song& song;
    smf::MidiReading reading;

protected:
    int Mf_getc() override { return song.conversion.source.get(); }
    // What the source holds read ahead, taken whole.
    std::span<const smf::Byte> Mf_getBlock() override
    {
        std::string_view block = song.conversion.source.buffered();
        song.conversion.source.skip(block.size());
        return {reinterpret_cast<const smf::Byte*>(block.data()), block.size()};
    }
    void Mf_onTrackStart() override { now_ = last_ = 0; }
    std::uint64_t now()
    {
        std::uint32_t current = reading.Mf_currentTime;
        now_ += static_cast<std::uint32_t>(current - last_);
        last_ = current;
        return now_;
    }

private:
    std::uint64_t now_ = 0;
    std::uint32_t last_ = 0;
};

// The hooks of the survey: the header, and while `surveying`, from every
// track the tempi, time signatures, key signatures and sysex messages, each
// at its MIDI tick. A second reading of the tracks takes the header alone.
class Surveyor : public SourceHooks {
public:
    Surveyor(Song& s, bool surveying) : SourceHooks(s), surveying_(surveying) {}

protected:
    void Mf_onHeader(std::int16_t format, std::int16_t tracks, std::int16_t division) override;
    void Mf_onTempo(std::uint32_t microseconds) override;
    void Mf_onTimeSignature(std::int16_t numerator, std::int16_t denPower, std::int16_t, std::int16_t) override;
    void Mf_onKeySignature(std::int16_t sharpsOrFlats, std::int16_t minor) override;
    void Mf_onSysex(std::size_t length, const smf::Byte* data) override;
    void Mf_onArbitrary(std::size_t length, const smf::Byte* data) override;

private:
    Survey& s() { return song.survey; }
    void keepSysex(std::size_t length, const smf::Byte* data);

    bool surveying_;
};

// Reads the MIDI file from where its source stands to its end with these
// hooks. A header whose division gives no time ends the run, else a
// reading that stopped does.
void readMidi(Song& song, Surveyor& hooks);
// The one reading: the survey, and the tracks into the spill.
void readSongAndTracks(Song& song);

}  // namespace midiwrk
