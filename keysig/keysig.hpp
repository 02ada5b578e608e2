// The twelve major key signatures: the current key, the accidental the
// signature gives each note letter, the spelling of each pitch class in a
// key, and the key names. Keys are indexed by the pitch class of the tonic.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace keysig {

inline constexpr int kKeyCount = 12;

// Accidental codes of a spelled pitch class.
enum : std::uint8_t { kNoMark = 0, kSharp = 1, kFlat = 2, kNatural = 3 };

// A note letter's natural pitch class (C 0 ... B 11) and its accidental code,
// as the note-name table stores them: low byte and high byte of one word.
struct Spelling {
    std::uint8_t letterPitch;
    std::uint8_t code;
};

// Letters are numbered 0 to 6 for C, D, E, F, G, A, B.
inline constexpr int kLetterPitch[7] = {0, 2, 4, 5, 7, 9, 11};
inline constexpr char kLetterName[7] = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};

void setKey(int key);
int currentKey();
// -1 flat, 0, +1 sharp: what the current key's signature gives the letter (0-6).
int keyAccidental(int letter);
// How pitch class pc (0-11) is written in the current key.
Spelling spellPitchClass(int pc);
// The index of a key name, compared exactly ("F#", "Bb"), or -1.
int keyIndexOfName(std::string_view text);
// The name of key index k, or nothing outside 0 to 11.
std::optional<std::string_view> keyName(int k);

}  // namespace keysig
