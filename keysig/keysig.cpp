#include "keysig/keysig.hpp"

namespace keysig {

namespace {

// The name table, in index order, ended by an empty entry.
constexpr std::string_view kKeyNames[kKeyCount + 1] = {
    "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B", "",
};

// [key][letter]: the signature's accidental for C D E F G A B.
constexpr signed char kSignature[kKeyCount][7] = {
    {0, 0, 0, 0, 0, 0, 0},       // C
    {0, -1, -1, 0, -1, -1, -1},  // Db
    {1, 0, 0, 1, 0, 0, 0},       // D
    {0, 0, -1, 0, 0, -1, -1},    // Eb
    {1, 1, 0, 1, 1, 0, 0},       // E
    {0, 0, 0, 0, 0, 0, -1},      // F
    {1, 1, 1, 1, 1, 1, 0},       // F#
    {0, 0, 0, 1, 0, 0, 0},       // G
    {0, -1, -1, 0, 0, -1, -1},   // Ab
    {1, 0, 0, 1, 1, 0, 0},       // A
    {0, 0, -1, 0, 0, 0, -1},     // Bb
    {1, 1, 0, 1, 1, 1, 0},       // B
};

// [pitch class][key]: letter pitch in the low byte, accidental code in the high byte.
constexpr std::uint16_t n(int letterPitch, int code)
{
    return static_cast<std::uint16_t>(code << 8 | letterPitch);
}
constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;
constexpr int o = kNoMark, s = kSharp, f = kFlat, x = kNatural;

constexpr std::uint16_t kNoteNames[12][kKeyCount] = {
    //     C        Db       D        Eb       E        F        F#       G        Ab       A        Bb       B
    {n(C, o), n(C, o), n(C, x), n(C, o), n(C, x), n(C, o), n(C, x), n(C, o), n(C, o), n(C, x), n(C, o), n(C, x)},
    {n(C, s), n(D, o), n(C, o), n(D, f), n(C, o), n(D, f), n(C, o), n(C, s), n(D, o), n(C, o), n(D, f), n(C, o)},
    {n(D, o), n(D, x), n(D, o), n(D, o), n(D, x), n(D, o), n(D, x), n(D, o), n(D, x), n(D, o), n(D, o), n(D, x)},
    {n(D, s), n(E, o), n(D, s), n(E, o), n(D, o), n(E, f), n(D, o), n(D, s), n(E, o), n(D, s), n(E, o), n(D, o)},
    {n(E, o), n(E, x), n(E, o), n(E, x), n(E, o), n(E, o), n(E, x), n(E, o), n(E, x), n(E, o), n(E, x), n(E, o)},
    {n(F, o), n(F, o), n(F, x), n(F, o), n(F, x), n(F, o), n(E, o), n(F, x), n(F, o), n(F, x), n(F, o), n(F, x)},
    {n(F, s), n(G, o), n(F, o), n(G, f), n(F, o), n(G, f), n(F, o), n(F, o), n(G, f), n(F, o), n(G, f), n(F, o)},
    {n(G, o), n(G, x), n(G, o), n(G, o), n(G, x), n(G, o), n(G, x), n(G, o), n(G, o), n(G, x), n(G, o), n(G, x)},
    {n(G, s), n(A, o), n(G, s), n(A, o), n(G, o), n(A, f), n(G, o), n(G, s), n(A, o), n(G, o), n(A, f), n(G, o)},
    {n(A, o), n(A, x), n(A, o), n(A, x), n(A, o), n(A, o), n(A, x), n(A, o), n(A, x), n(A, o), n(A, o), n(A, x)},
    {n(A, s), n(B, o), n(A, s), n(B, o), n(A, s), n(B, o), n(A, o), n(A, s), n(B, o), n(A, s), n(B, o), n(A, o)},
    {n(B, o), n(B, x), n(B, o), n(B, x), n(B, o), n(B, x), n(B, o), n(B, o), n(B, x), n(B, o), n(B, x), n(B, o)},
};

bool isKey(int key)
{
    return key >= 0 && key < kKeyCount;
}

// Major key of each signature from 7 flats to 7 sharps.
constexpr int kKeyOfSignature[15] = {11, 6, 1, 8, 3, 10, 5, 0, 7, 2, 9, 4, 11, 6, 1};

constexpr int sumOfSignature(int key)
{
    int sum = 0;
    for (int letter = 0; letter < kLetterCount; ++letter)
        sum += kSignature[key][letter];
    return sum;
}

}  // namespace

int keyAccidental(int key, int letter)
{
    return isKey(key) && letter >= 0 && letter < kLetterCount ? kSignature[key][letter] : 0;
}

Spelling spellPitchClass(int key, int pc)
{
    std::uint16_t entry = kNoteNames[((pc % 12) + 12) % 12][isKey(key) ? key : 0];
    return {static_cast<std::uint8_t>(entry & 0xFF), static_cast<std::uint8_t>(entry >> 8)};
}

int keyIndexOfName(std::string_view text)
{
    for (int k = 0; !kKeyNames[k].empty(); ++k)
        if (kKeyNames[k] == text)
            return k;
    return -1;
}

std::optional<std::string_view> keyName(int k)
{
    if (!isKey(k))
        return std::nullopt;
    return kKeyNames[k];
}

int signatureOfKey(int key)
{
    return isKey(key) ? sumOfSignature(key) : 0;
}

int keyOfSignature(int sharpsOrFlats)
{
    return sharpsOrFlats >= -7 && sharpsOrFlats <= 7 ? kKeyOfSignature[sharpsOrFlats + 7] : 0;
}

std::int16_t copyistKeyWord(unsigned key)
{
    constexpr unsigned kFSharp = 6, kDFlat = 1;
    // Stream files hold F# major as the word of Db, -5: the notation program
    // has always read the key from that word, so it is kept for the files it reads.
    if (key == kFSharp)
        key = kDFlat;
    return static_cast<std::int16_t>(key < kKeyCount ? sumOfSignature(static_cast<int>(key)) : 0);
}

}  // namespace keysig
