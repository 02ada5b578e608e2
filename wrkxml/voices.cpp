// A part's staves and voices. A drum part has one percussion staff. Any
// other part whose notes all lie from G3 up has a treble staff, one whose
// notes all lie up to G4 a bass staff (when both, the clef of where most of
// them lie, middle C and up on the treble); a part that reaches beyond both
// has two staves, middle C and up on the treble. On each staff, notes that
// start and end together are one chord (a key twice at once: the second in
// another voice); a note that overlaps otherwise goes to the first voice that
// is free, at most four; with none free it joins the chord of the voice whose
// chord began last, taking that chord's end.
#include <algorithm>

#include "wrkxml/score.hpp"

namespace wrkxml {

namespace {

constexpr std::uint8_t kMiddleC = 60;
constexpr std::uint8_t kTrebleLowest = 55;  // G3
constexpr std::uint8_t kBassHighest = 67;   // G4

// A key added to the voice's last chord, in order among its keys (they
// mostly come in order), unless the chord holds it already; whether it was.
bool joinLast(Voice& voice, std::uint8_t key)
{
    std::vector<std::uint8_t>& keys = voice.keys;
    Chord& chord = voice.chords.back();
    std::size_t at = keys.size();
    while (at > chord.firstKey && keys[at - 1] > key)
        --at;
    if (at > chord.firstKey && keys[at - 1] == key)
        return false;
    keys.push_back(key);
    for (std::size_t k = keys.size() - 1; k > at; --k)
        keys[k] = keys[k - 1];
    keys[at] = key;
    ++chord.keyCount;
    return true;
}

// A chord of the note alone begun in the voice.
void beginChord(Voice& voice, const Note& note)
{
    voice.chords.push_back({note.start, note.end, static_cast<std::uint32_t>(voice.keys.size()), 1});
    voice.keys.push_back(note.key);
}

void chooseStaves(Part& part)
{
    part.staves = 1;
    part.bassClef = false;
    if (part.drums || part.notes.empty())
        return;
    std::uint8_t low = 255, high = 0;
    std::size_t upper = 0;
    for (const Note& note : part.notes) {
        low = std::min(low, note.key);
        high = std::max(high, note.key);
        upper += note.key >= kMiddleC;
    }
    bool treble = low >= kTrebleLowest, bass = high <= kBassHighest;
    if (treble && bass)
        part.bassClef = upper * 2 < part.notes.size();
    else if (bass)
        part.bassClef = true;
    else if (!treble)
        part.staves = 2;
}

// Where the last chord of each voice of a staff begins and ends, kept beside
// the voices as placing a note looks at nothing else: an empty voice begins
// at no note's start and ends at 0. The notes come by start, so a note joins
// a voice's chord only where it starts with the chord begun last.
struct LastChords {
    std::array<std::uint64_t, kVoicesPerStaff> start;
    std::array<std::uint64_t, kVoicesPerStaff> end;
    std::uint64_t latest = UINT64_MAX;  // the start of the chord begun last
    LastChords() { start.fill(UINT64_MAX), end.fill(0); }
};

void placeNote(Score& score, StaffVoices& voices, LastChords& last, const Note& note)
{
    if (note.start == last.latest)
        for (std::size_t v = 0; v < kVoicesPerStaff; ++v)
            if (last.start[v] == note.start && last.end[v] == note.end && joinLast(voices[v], note.key))
                return;
    for (std::size_t v = 0; v < kVoicesPerStaff; ++v)
        if (last.end[v] <= note.start) {
            last.start[v] = note.start, last.end[v] = note.end, last.latest = note.start;
            return beginChord(voices[v], note);
        }
    Voice& latest =
        voices[static_cast<std::size_t>(std::max_element(last.start.begin(), last.start.end()) - last.start.begin())];
    score.losses.add(joinLast(latest, note.key) ? Loss::JoinedChord : Loss::KeyTwice);
}

}  // namespace

void arrangePart(Score& score, Part& part)
{
    chooseStaves(part);
    // The voices keep their storage from part to part.
    for (StaffVoices& staff : part.voices)
        for (Voice& voice : staff)
            voice.clear();
    std::array<LastChords, 2> last;
    for (const Note& note : part.notes) {
        std::size_t staff = part.staves == 2 && note.key < kMiddleC ? 1 : 0;
        placeNote(score, part.voices[staff], last[staff], note);
    }
}

}  // namespace wrkxml
