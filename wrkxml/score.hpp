// Work file to MusicXML score, in three passes over the work file: a survey
// (see workfile/survey.hpp) finds the maps, the key, the names and the
// tracks; a second pass quantizes every track to find where the score ends;
// the third writes the parts, one track's notes held at a time. The state of
// one run is a Score, handed to each phase.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/binfile.hpp"
#include "common/converter.hpp"
#include "workfile/maps.hpp"
#include "workfile/survey.hpp"

namespace wrkxml {

// Points per quarter note of the -g option; 0 chooses per quarter.
inline constexpr std::uint16_t kLargestGrid = 16;
bool isGrid(std::uint16_t points);

struct Settings {
    std::uint16_t division = workfile::kDefaultDivision;
    std::uint16_t grid = 0;
};

enum class Loss { NotANote, KeyAbove127, JoinedChord, KeyTwice, KeyAbove11, NotAMeter, TempoOfBpm0, TempoAfterEnd };
inline constexpr std::size_t kLossKinds = static_cast<std::size_t>(Loss::TempoAfterEnd) + 1;

struct Losses {
    std::array<std::uint64_t, kLossKinds> counts{};
    void add(Loss kind, std::uint64_t n = 1) { counts[static_cast<std::size_t>(kind)] += n; }
};

// The measures in both units: 32nds of a tick (the work file's times) and
// divisions (the score's). Every measure is a whole number of divisions.
struct Bar {
    std::uint64_t number;
    std::uint64_t start32, length32;
    std::uint64_t startDiv, lengthDiv;
    workfile::Meter meter;
};

class Bars {
public:
    Bars(const workfile::MeasureMap& map, std::uint64_t division, std::uint64_t divisions);
    Bar at(std::uint64_t number) const;
    Bar holding32(std::uint64_t time32) const;
    Bar holdingDiv(std::uint64_t position) const;

private:
    std::vector<Bar> runs_;  // the first measure of each meter
};

// A note of a part, quantized, in divisions from the start of the song.
struct Note {
    std::uint64_t start;
    std::uint64_t end;
    std::uint8_t key;
};

// A chord of one voice: its keys, the notes that joined it counted.
struct Chord {
    std::uint64_t start;
    std::uint64_t end;
    std::vector<std::uint8_t> keys;
};

inline constexpr int kVoicesPerStaff = 4;

// The part being made: its raw notes, then its grid, notes and voices.
struct Part {
    std::size_t row = 0;
    std::vector<workfile::st_event_20> events;    // its notes as read
    std::unordered_map<std::uint64_t, std::uint8_t> grids;  // points of a quarter (measure x 1024 + quarter), 4 when absent
    std::vector<Note> notes;
    bool drums = false;
    int staves = 1;
    bool bassClef = false;  // of a single staff
    std::vector<std::array<std::vector<Chord>, kVoicesPerStaff>> voices;  // by staff
};

struct Score {
    Score(common::Conversion& c, const Settings& s);

    common::Conversion& conversion;  // the work file (source) and the score (target)
    Settings settings;
    std::uint64_t divisions;          // per quarter note
    workfile::Survey survey;
    workfile::TrackCursor cursor{survey};
    common::OutFile out;
    std::vector<bool> isPart;         // by the survey's rows: those with notes
    std::uint64_t endDiv = 0;         // where the last quantized note ends
    std::uint64_t lastMeasure = 1;
    std::string pending;              // text not yet written
    Part part;
    std::size_t partsWritten = 0;
    Losses losses;
};

// The first pass and what follows from it: the parts and the measures.
void surveyScore(Score& score);
// The second pass: every track quantized, to find the last measure.
void measureScore(Score& score);
// The third pass: the score written, one part per track with notes.
void writeScore(Score& score);
void reportLosses(const Losses& losses);

// The measures of the song under the score's divisions.
Bars barsOf(const Score& score);
// The part's notes quantized from its events; its grid chosen.
void quantizePart(Score& score, const Bars& bars, Part& part);
// A time in ticks quantized with the part's grid, in divisions.
std::uint64_t quantizeTick(const Score& score, const Bars& bars, const Part& part, std::uint64_t tick);
// The part's clef, staves and voices.
void arrangePart(Score& score, Part& part);
// The key of the score: the vars record's KeySig, C without one or above 11.
int keyIndexOf(const Score& score);
// One measure of a part: its voices, staff by staff; `next` holds each
// voice's first chord not yet past (four to a staff).
void putMeasureVoices(Score& score, const Part& part, const Bar& bar, std::vector<std::size_t>& next);
// A track whose notes are all on channel 10 is a drum part.
bool isDrumRow(const workfile::TrackRow& row);
// The score's head, through the part list.
void writeHead(Score& score);
// A part, all its measures.
void writePart(Score& score, const Bars& bars, Part& part);
// Queued text out when it has grown; all of it at the end.
void flush(Score& score, bool all);

}  // namespace wrkxml
