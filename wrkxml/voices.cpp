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

bool holds(const Chord& chord, std::uint8_t key)
{
    return std::find(chord.keys.begin(), chord.keys.end(), key) != chord.keys.end();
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

void placeNote(Score& score, std::array<std::vector<Chord>, kVoicesPerStaff>& voices, const Note& note)
{
    for (auto& voice : voices)
        if (!voice.empty() && voice.back().start == note.start && voice.back().end == note.end &&
            !holds(voice.back(), note.key)) {
            voice.back().keys.push_back(note.key);
            return;
        }
    for (auto& voice : voices)
        if (voice.empty() || voice.back().end <= note.start) {
            voice.push_back({note.start, note.end, {note.key}});
            return;
        }
    auto latest = std::max_element(voices.begin(), voices.end(),
                                   [](const auto& a, const auto& b) { return a.back().start < b.back().start; });
    Chord& chord = latest->back();
    if (holds(chord, note.key))
        return score.losses.add(Loss::KeyTwice);
    chord.keys.push_back(note.key);
    score.losses.add(Loss::JoinedChord);
}

}  // namespace

void arrangePart(Score& score, Part& part)
{
    chooseStaves(part);
    part.voices.assign(static_cast<std::size_t>(part.staves), {});
    for (const Note& note : part.notes) {
        std::size_t staff = part.staves == 2 && note.key < kMiddleC ? 1 : 0;
        placeNote(score, part.voices[staff], note);
    }
    for (auto& staff : part.voices)
        for (auto& voice : staff)
            for (Chord& chord : voice)
                std::sort(chord.keys.begin(), chord.keys.end());
}

}  // namespace wrkxml
