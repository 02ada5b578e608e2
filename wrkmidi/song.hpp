// Work file to Standard MIDI File, in two passes over the work file: the
// first, a survey (see workfile/survey.hpp), finds what the conductor track
// and the track names need (the maps, the key, the sysex buffers to send, the
// track stats records, wherever they stand) and the tracks; the second writes
// one track chunk per track, holding one track at a time. The state of one
// run is a Song, handed to each phase.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/binfile.hpp"
#include "common/converter.hpp"
#include "common/losses.hpp"
#include "smf/write.hpp"
#include "workfile/read.hpp"
#include "workfile/survey.hpp"
#include "wrkmidi/offs.hpp"

namespace wrkmidi {

// Everything a MIDI file cannot hold, by kind; each kind has its line (losses.cpp).
enum class Loss {
    TempoOfBpm0,
    TempoBeyondReach,
    NotAMeter,
    MeterBeyondReach,
    KeyAbove11,
    SysexNotSent,
    SysexEmpty,
    TrackBeyondHeader,
    NoteOfVelocity0,
    SystemEvent,
    NoKindOfEvent,
    DataByteClamped,
};
inline constexpr std::size_t kLossKinds = static_cast<std::size_t>(Loss::DataByteClamped) + 1;

using Losses = common::LossCounts<Loss, kLossKinds>;

// A track event as the work file stores it (see workfile::eventAt).
using StoredEvent = std::array<unsigned char, workfile::kEventSize>;

// The stored events of the track being written, one record's after the
// other's. The storage stays from track to track, so that its entries are
// made (and cleared) only where it grows.
class StoredEvents {
public:
    std::span<StoredEvent> held() { return {storage_.data(), count_}; }
    void clear() { count_ = 0; }
    // Room for n more at the end, counted as held.
    StoredEvent* added(std::size_t n)
    {
        if (storage_.size() - count_ < n)
            storage_.resize(count_ + n);
        StoredEvent* at = storage_.data() + count_;
        count_ += n;
        return at;
    }

private:
    std::vector<StoredEvent> storage_;
    std::size_t count_ = 0;
};

struct Song {
    Song(common::Conversion& c, std::uint16_t d) : conversion(c), division(d)
    {
        fMidi.attach(c.target.fd());
        c.writer = &fMidi;
    }

    common::Conversion& conversion;  // the work file (source) and the MIDI file (target)
    std::uint16_t division;
    common::OutFile fMidi;

    // The first pass.
    workfile::Survey survey;

    // The second pass: the track being written, from the records of its run.
    workfile::TrackCursor cursor{survey};
    StoredEvents events;
    OffQueue pending;
    smf::TrackBody track;

    Losses losses;
};

// The most track chunks the header's 16-bit count announces, the conductor's among them.
inline constexpr std::uint32_t kMaxTrackChunks = 65535;

// The first pass, up to the end record; the source is left where it ended.
void surveySong(Song& song);
// The header chunk and the conductor track.
void writeConductor(Song& song);
// The second pass, from the start of the source: one track chunk per track.
void writeTracks(Song& song);
// One line on standard error per kind of loss that occurred.
void reportLosses(const Losses& losses);

// Writes a track chunk of the body; a failed write ends the run.
void writeTrackChunk(Song& song, const smf::TrackBody& body);

}  // namespace wrkmidi
