// The first pass over a work file, for the readers that must know the whole
// song before they write its first byte: the tempo and meter maps, the key,
// the track names (from track stats records wherever they stand), the sysex
// buffers and the tracks with their notes' extent. A track is a run of track
// events records of one track number that follow one another (a track too
// long for one record is stored as several); records of one number that
// another record separates are tracks of their own.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/binfile.hpp"
#include "workfile/loop.hpp"
#include "workfile/records.hpp"

namespace workfile {

inline constexpr std::uint8_t kNoChannel = 0xFF;
inline constexpr std::uint8_t kNoProgram = 0xFF;

struct TrackRow {
    std::uint16_t tnum = 0;
    std::uint32_t records = 0;  // the track events records it is made of
    std::uint64_t events = 0;   // the events they hold
    std::uint32_t notes = 0;
    std::uint8_t lowKey = 255;
    std::uint8_t highKey = 0;
    std::uint32_t endTick = 0;               // where its last note ends
    std::uint32_t lastStart = 0;             // the latest tick a note begins at
    std::uint8_t firstChannel = kNoChannel;  // of its first note in file order
    std::uint8_t firstProgram = kNoProgram;  // of its first program change
    std::uint32_t notesOffChannel = 0;       // notes on another channel than the first note's
    std::bitset<128> keys;                   // the keys of its notes, those below 128
};

struct TrackNames {
    std::string name1;
    std::string name2;
};

struct Survey {
    std::vector<TrackRow> tracks;
    std::unordered_map<std::uint16_t, TrackNames> names;  // by track number, the last record's
    std::vector<st_tempo20> tempo;
    std::vector<st_meter20> meter;
    bool haveVars = false;
    std::uint8_t keySig = 0;  // of the last vars record
    // The data of the sysex buffers sent at the start (autosend set), in file
    // order; the others are only counted.
    std::vector<std::string> sysexSent;
    std::uint32_t sysexNotSent = 0;

    // The tracks' notes together.
    std::uint64_t notes = 0;
    std::uint8_t lowKey = 255;
    std::uint8_t highKey = 0;
    std::uint32_t lastStart = 0;  // the latest tick a note begins at
    std::uint32_t endTick = 0;    // where the last note ends

    const std::string& name1Of(std::uint16_t tnum) const;
    const std::string& name2Of(std::uint16_t tnum) const;
};

// Whether the survey tells on standard error a track events record that holds
// fewer events than it announces (a reader that reads the events again may tell it then).
enum class EventCuts { Tell, Quiet };

// Whether the survey tallies the notes of the tracks (the rows' notes, keys,
// channels, first program and extent, and the song's totals), or leaves the
// events of the track events records unread and those fields as they start,
// for a reader that needs no more than the tracks' records and event counts.
enum class NoteTallies { Make, Skip };

// Reads the stream from after its header up to its end record.
[[nodiscard]] RecordsEnd surveySong(common::InFile& stream, Survey& survey, EventCuts cuts,
                                    NoteTallies tallies = NoteTallies::Make);

// The tracks of a survey met again record by record in a later pass.
class TrackCursor {
public:
    explicit TrackCursor(const Survey& survey) : survey_(survey) {}

    struct Step {
        std::size_t row;  // the track's index in the survey
        bool first;       // the first record of its track
        bool last;        // the last record of its track
    };
    // At the next track events record; false when the survey had no more.
    bool next(Step& step);
    // Back to the first track, for another pass.
    void rewind() { row_ = 0, done_ = 0; }

private:
    const Survey& survey_;
    std::size_t row_ = 0;
    std::uint32_t done_ = 0;  // records of row_ met
};

}  // namespace workfile
