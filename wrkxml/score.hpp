// Work file to MusicXML score, in three passes over the work file: a survey
// (see workfile/survey.hpp) finds the maps, the key, the names and the
// tracks; a second pass quantizes every track to find where the score ends;
// the third writes the parts, one track's notes held at a time. The state of
// one run is a Score, handed to each phase.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/binfile.hpp"
#include "common/converter.hpp"
#include "common/losses.hpp"
#include "common/textout.hpp"
#include "keysig/keysig.hpp"
#include "workfile/maps.hpp"
#include "workfile/survey.hpp"

namespace wrkxml {

// Points per quarter note of the -g option; 0 chooses per quarter.
inline constexpr std::uint16_t kLargestGrid = 16;

// The most measures a score is written with: every part has every measure,
// so a song that needs more (a note at a late tick in a short meter) would
// make a file of many gigabytes of rests; it is refused instead.
inline constexpr std::uint64_t kMostMeasures = 100'000;
bool isGrid(std::uint16_t points);

struct Settings {
    std::uint16_t division = workfile::kDefaultDivision;
    std::uint16_t grid = 0;
};

enum class Loss { NotANote, KeyAbove127, JoinedChord, KeyTwice, KeyAbove11, NotAMeter, TempoOfBpm0, TempoAfterEnd };
inline constexpr std::size_t kLossKinds = static_cast<std::size_t>(Loss::TempoAfterEnd) + 1;

using Losses = common::LossCounts<Loss, kLossKinds>;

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
    Bar holdingDiv(std::uint64_t position) const;
    // The first measure of the meter run that holds a time, and the run's end (the next run's start, or the largest
    // time).
    const Bar& runHolding32(std::uint64_t time32, std::uint64_t& end32) const;

private:
    std::vector<Bar> runs_;  // the first measure of each meter
};

inline constexpr std::size_t kKeys = 128;
inline constexpr std::size_t kTypes = 8;
inline constexpr std::size_t kOctaves = 10;

// Texts kept one after another, each padded to whole chunks and followed
// by a chunk more at the end, so that a text is copied chunk by chunk
// without a call.
inline constexpr std::size_t kChunk = 64;

struct Fragment {
    std::uint32_t at;
    std::uint32_t length;
};

// Copies a text of the arena whose bytes begin at `base` to `to`, writing up
// to kCopied - 1 bytes past its end; returns its end. Most texts are at most
// kCopied long, and are copied without a test of their length.
// A text known to be mostly shorter (a note's head) may be copied in fewer
// bytes first.
inline constexpr std::size_t kCopied = 2 * kChunk;
template <std::size_t kFirst = kCopied>
inline unsigned char* copyChunks(unsigned char* to, const char* base, Fragment f)
{
    static_assert(kFirst <= kCopied);
    const char* from = base + f.at;
    std::memcpy(to, from, kFirst);
    for (std::uint32_t k = kFirst; k < f.length; k += kChunk)
        std::memcpy(to + k, from + k, kChunk);
    return to + f.length;
}
// Heads are at most 96 bytes but a drum's.
inline constexpr std::size_t kHeadCopied = 96;

class Arena {
public:
    Fragment add(std::string_view text);
    void clear() { bytes_.assign(kCopied - kChunk, 0); }
    // Where the texts begin, until the next add().
    const char* data() const { return bytes_.data(); }
    unsigned char* copy(unsigned char* to, Fragment f) const { return copyChunks(to, bytes_.data(), f); }

private:
    std::vector<char> bytes_ = std::vector<char>(kCopied - kChunk, 0);  // what copyChunks reads past the last text
};

// Sums kept by a quarter's key (measure x 1024 + quarter, never 0), in open
// addressing: a table of a power of two slots, at most half of them taken,
// that keeps its storage from part to part.
class QuarterSums {
public:
    void clear();
    void add(std::uint64_t key, std::int64_t value);
    // The sum of the key, 0 for a key never added to.
    std::int64_t sumOf(std::uint64_t key) const;

private:
    struct Slot {
        std::uint64_t key;  // 0 for a free slot
        std::int64_t sum;
    };
    std::size_t slotOf(std::uint64_t key) const;
    void grow();

    std::vector<Slot> slots_;
    int shift_ = 64;  // of a key's hash to its slot: 64 less log2 of the slots
    std::size_t taken_ = 0;
};

// By quarter, the sixteenths' distance to a part's points in it less the
// triplets'. A part whose points lie in one meter run of measures of whole
// quarters, close together, keeps an array from its first point's quarter;
// any other keeps its sums by the quarters' keys.
struct Balance {
    bool dense = false;
    std::uint64_t firstDiv = 0;           // where the array's first quarter begins
    std::vector<std::int64_t> byQuarter;  // of a dense one, quarter by quarter
    QuarterSums byKey;
};

// A time's share of its quarter's balance and its quantized place in that
// quarter, by its whole ticks into a whole quarter: `phase` is the 32nds of a
// tick it lies past them, the same for every time of a part in one meter run.
struct TickInQuarter {
    std::int32_t balance;
    std::array<std::uint32_t, 2> place;  // in divisions from the quarter's start, by whether triplets won it
};
struct TickTable {
    std::uint64_t phase = UINT64_MAX;  // none made
    std::vector<TickInQuarter> byTick;
};

// A note of a part, quantized, in divisions from the start of the song.
struct Note {
    std::uint64_t start;
    std::uint64_t end;
    std::uint8_t key;
};

// A chord of one voice; its keys are a run of the voice's keys.
struct Chord {
    std::uint64_t start;
    std::uint64_t end;
    std::uint32_t firstKey;
    std::uint32_t keyCount;
};

// One voice's chords in time order, and their keys one chord after another,
// so that a chord takes no storage of its own: only the last chord of a
// voice gains keys.
struct Voice {
    std::vector<Chord> chords;
    std::vector<std::uint8_t> keys;

    std::span<const std::uint8_t> keysOf(const Chord& chord) const
    {
        return {keys.data() + chord.firstKey, chord.keyCount};
    }
    void clear() { chords.clear(), keys.clear(); }
};

inline constexpr int kVoicesPerStaff = 4;
using StaffVoices = std::array<Voice, kVoicesPerStaff>;

// The part being made: its raw notes, then its grid, notes and voices.
struct Part {
    std::size_t row = 0;
    std::vector<workfile::st_event_20> events;  // its notes as read
    std::uint64_t latestEnd = 0;                // of its notes read so far, in ticks (pass 2)
    std::size_t pruneAt = 0;                    // of its notes kept, the count that cuts them (pass 2)
    std::uint64_t firstStart = UINT64_MAX;      // of its events, the earliest start, in ticks
    std::uint64_t lastEnd = 0;                  // and the latest end, kept by the pass that gathers them
    Balance balance;
    TickTable ticks;  // kept from part to part
    std::vector<Note> notes;
    bool drums = false;
    int staves = 1;
    bool bassClef = false;                    // of a single staff
    std::array<StaffVoices, 2> voices;        // by staff: the second of a part of two staves
    Arena instrumentTexts;                    // of a drum part
    std::array<Fragment, kKeys> instruments;  // "<instrument .../>" by key
};

// A key as the score spells it; `at` indexes the accidentals in force (octave x 7 + letter).
struct Pitch {
    char step;
    int alter;
    int octave;
    std::size_t at;
};

// Room a note's text takes at most, with the chunks copied past its end.
inline constexpr std::size_t kNoteRoom = 1024;

inline constexpr std::size_t kVoiceNumbers = std::size_t{2} * kVoicesPerStaff + 1;  // 1 to 8, by staff
inline constexpr std::size_t kValues = 2 * kTypes;                                  // type x 2 + dot
inline constexpr std::size_t kAccidentals = 4;                                      // none, flat, natural, sharp
// A finish is a note's, by its accidental, or a rest's, whose head comes before its digits.
inline constexpr std::size_t kRestFinish = kAccidentals;
inline constexpr std::size_t kFinishKinds = kAccidentals + 1;
// A note's ties: stop x 2 + start.
inline constexpr std::size_t kTies = 4;
// What follows the accidental, as one index: by triplet, staff (0 for a
// part of one staff, else its number) and the notations' bits (tie stop 8,
// tie start 4, tuplet start 2, tuplet stop 1; the ties are the bits / 4).
inline constexpr std::size_t kNotationBits = 16;
inline constexpr std::size_t kStaffCodes = 3;
inline constexpr std::size_t kEnds = 2 * kStaffCodes * kNotationBits;

inline constexpr std::size_t endAt(bool triplet, std::size_t staffCode, std::size_t bits)
{
    return (std::size_t{triplet} * kStaffCodes + staffCode) * kNotationBits + bits;
}
inline constexpr bool tripletOfEnd(std::size_t end)
{
    return end >= kStaffCodes * kNotationBits;
}
inline constexpr std::size_t staffCodeOfEnd(std::size_t end)
{
    return end / kNotationBits % kStaffCodes;
}
inline constexpr std::size_t bitsOfEnd(std::size_t end)
{
    return end % kNotationBits;
}

// The texts of a note, made for the score's key, in the few pieces that its
// facts choose: a written note is then three copies and its duration's
// digits (a drum note five).
//   head:      "<note>", "<chord/>", the pitch (or unpitched) and "<duration>"
//   finish:    "</duration>", the ties, the voice, the type and its dot, then
//              the tail: the accidental, the time modification, the staff,
//              the notations and "</note>"
// A drum note takes its instrument between the ties and the voice, so its
// finish comes in three: `tied`, `voiced` and the tail. Of the many finishes
// a score uses few: each is made the first time a note needs it.
//
// A finish's written value mostly has one length, so each is also kept with
// the digits of the first length it was written with before it: a note of
// that length copies them with it (a note of another length, as a cut
// measure's odd rest, writes its digits).
struct Finish {
    // Longer than any note or rest: none is longer than its measure, at most 255 whole notes.
    static constexpr std::uint32_t kNone = UINT32_MAX;

    std::uint32_t length = kNone;  // of the digits in `counted`; kNone until made
    Fragment text;
    Fragment counted;
};

struct Texts {
    Arena arena;
    std::array<Pitch, kKeys> pitch;  // by key, in the score's key
    std::array<Fragment, std::size_t{2} * 2 * kKeys> heads;
    Fragment restHead;  // "<note><rest/><duration>"
    std::array<Finish, kVoiceNumbers * kValues * kFinishKinds * kEnds> finishes{};
    std::array<Fragment, kTies> tied;
    std::array<Fragment, kVoiceNumbers * kValues> voiced;
    std::array<Fragment, kVoiceNumbers> voice;                           // "<voice>n</voice>"
    std::array<Fragment, kEnds> tails;                                   // of a drum note, by its end
    std::array<std::int8_t, kOctaves * keysig::kLetterCount> keyAlters;  // what the key signature gives (-2 to 2)

    static std::size_t headAt(bool unpitched, bool chord, std::size_t key)
    {
        return (std::size_t{unpitched} * 2 + std::size_t{chord}) * kKeys + key;
    }
    // The ties come from the end's bits; `kind` is the accidental, or kRestFinish.
    static std::size_t finishAt(std::size_t voice, std::size_t value, std::size_t kind, std::size_t end)
    {
        return ((voice * kValues + value) * kFinishKinds + kind) * kEnds + end;
    }
    static std::size_t voicedAt(std::size_t voice, std::size_t value) { return voice * kValues + value; }

    // A note's duration of `length` and the finish `at` at `to`, made or written where the finish does not hold
    // those digits; returns their end.
    unsigned char* writeOtherFinish(unsigned char* to, std::size_t at, std::uint64_t length);
};

// The "<backup>" of a measure's length back to its start, made again only
// when that length changes; it fits a chunk, and is copied as one.
struct Backup {
    std::uint64_t length = 0;
    std::array<unsigned char, kChunk> text{};
    std::size_t size = 0;  // 0: none made yet
};

// What one staff's measure is made of, kept from measure to measure.
struct StaffWork {
    Backup backup;
    // By voice, the accidental of each key of a chord that begins in the measure (0 none, else alter + 2), at the
    // key's index in the voice's keys.
    std::array<std::vector<std::uint8_t>, kVoicesPerStaff> accidentals;
    std::vector<char> tripletQuarter;  // of the voice being cut
};

// The binary written values that the score's divisions can hold: the whole
// note (four quarters) first, each the half of the one before, down to the
// first of an odd length, which every one of them is a multiple of. The
// piece that begins at a point depends only on the point's level (see
// cut.cpp) and on the length left up to two whole notes, so each choice is
// made once, into a table.
struct BinaryValues {
    struct Choice {
        std::uint64_t length;
        std::uint8_t value;  // type x 2 + dot; the type is log2 of the value in 128ths (whole: 7)
    };
    static constexpr std::uint8_t kOffGrid = 255;

    explicit BinaryValues(std::uint64_t divisions);
    // The piece that begins `at` divisions into a measure with `left` to go.
    Choice choose(std::uint64_t at, std::uint64_t left) const
    {
        std::uint8_t level = levelAt[at % span];
        if (level == kOffGrid)
            return {left, oddValue};
        return choices[level * (span + 1) + std::min(left, span)];
    }

    std::uint8_t oddValue = 0;          // of the odd value
    std::uint64_t span = 0;             // two whole notes: a point's level repeats with it
    std::vector<std::uint8_t> levelAt;  // by point within the span: its level + 1, or kOffGrid
    std::vector<Choice> choices;        // by (level + 1) x (span + 1) + the length left, at most the span
};

struct Score {
    Score(common::Conversion& c, const Settings& s);

    common::Conversion& conversion;  // the work file (source) and the score (target)
    Settings settings;
    std::uint64_t divisions;  // per quarter note
    BinaryValues values{divisions};
    workfile::Survey survey;
    workfile::TrackCursor cursor{survey};
    common::OutFile out;
    std::vector<bool> isPart;   // by the survey's rows: those with notes
    std::uint64_t endDiv = 0;   // where the last quantized note ends
    std::uint64_t songEnd = 0;  // the latest end of the tracks whose notes are all writable, in ticks (pass 2)
    std::uint64_t lastMeasure = 1;
    Texts texts;
    StaffWork work;
    Part part;
    std::size_t partsWritten = 0;
    Losses losses;
};

// The first pass and what follows from it: the parts and the measures.
void surveyScore(Score& score);
// The second pass: every track quantized, to find the last measure; a song
// of more than kMostMeasures ends the run, the target as it was.
void measureScore(Score& score);
// The third pass: the score written, one part per track with notes.
void writeScore(Score& score);
void reportLosses(const Losses& losses);

// The measures of the song under the score's divisions.
Bars barsOf(const Score& score);
// The part's notes quantized from its events (which firstStart and lastEnd bound), in their order; its grid chosen.
void quantizePart(Score& score, const Bars& bars, Part& part);
// The part's notes by start, end and key.
void sortNotes(Part& part);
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
// The note texts of the score's key.
void makeTexts(Score& score);
inline void put(common::OutFile& out, std::string_view text)
{
    out.write(text.data(), text.size());
}
inline constexpr std::size_t kDigits = 20;  // of the largest number
void putNumber(common::OutFile& out, std::uint64_t n);
// The digits of a number of more than eight at `to`; returns their end.
unsigned char* writeLongNumber(unsigned char* to, std::uint64_t n);
// A number's digits at `to`, writing up to kDigits bytes; returns their end.
// The score's numbers are mostly durations of a few digits: those come from
// the tables of digit pairs in place.
inline unsigned char* writeNumber(unsigned char* to, std::uint64_t n)
{
    constexpr std::uint64_t kEightDigits = 100'000'000;
    if (n >= kEightDigits)
        return writeLongNumber(to, n);
    char* at = reinterpret_cast<char*>(to);
    return to + (common::decimal_digits::upTo8(at, static_cast<std::uint32_t>(n)) - at);
}

}  // namespace wrkxml
