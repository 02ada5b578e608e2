// The twelve major key signatures: the accidental the signature gives each
// note letter, the spelling of each pitch class in a key, the key names, and
// the signature as a count of sharps or flats in the forms other files keep.
// Keys are indexed by the pitch class of the tonic; every question takes the
// key it is asked about.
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
inline constexpr int kLetterCount = 7;
inline constexpr int kLetterPitch[kLetterCount] = {0, 2, 4, 5, 7, 9, 11};
inline constexpr char kLetterName[kLetterCount] = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};

// -1 flat, 0, +1 sharp: what the signature of `key` gives the letter (0-6);
// 0 for a key or letter out of range.
int keyAccidental(int key, int letter);
// How pitch class pc is written in `key` (0-11; another key counts as C).
Spelling spellPitchClass(int key, int pc);
// The index of a key name, compared exactly ("F#", "Bb"), or -1.
int keyIndexOfName(std::string_view text);
// The name of key index k, or nothing outside 0 to 11.
std::optional<std::string_view> keyName(int k);

// The sharps (positive) or flats (negative) of a key's signature, as its
// name spells it: C 0, G 1 ... F# 6, Db -5 ... F -1; 0 outside 0 to 11.
int signatureOfKey(int key);
// The major key whose signature has this many sharps (or flats, negative),
// -7 to 7; 0 (C) for any other count.
int keyOfSignature(int sharpsOrFlats);
// The key signature word of a Copyist stream file for a key index; 0 outside 0 to 11.
std::int16_t copyistKeyWord(unsigned key);

}  // namespace keysig
