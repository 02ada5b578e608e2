/*
 * Translates between score text and numbers both ways: duration names through one shared table,
 * pitch names through octave shifts around middle C. A word or number without a counterpart gives
 * nothing or false, so a caller can try another meaning. No state is kept; the key and the altered
 * letters come in as arguments.
 */
#include "score/language.hpp"

#include "keysig/keysig.hpp"

namespace score {

namespace {

constexpr int kMiddleOctave = kMiddleC / 12;
constexpr char kMarks[4] = {0, '#', 'b', 'n'};

char lowerOf(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Falls back to the last letter when no pitch matches, so the result can still index the letter
// tables.
int letterOf(int letterPitch)
{
    int letter = 0;
    while (letter < keysig::kLetterCount - 1 && keysig::kLetterPitch[letter] != letterPitch)
        ++letter;
    return letter;
}

// Has no bounds check: the longest name, four H, a letter and a mark, takes 6 of the 8 characters.
void append(PitchNameText& t, char c)
{
    t.chars[t.size++] = c;
}

}  // namespace

std::optional<std::int16_t> durationOfName(std::string_view word)
{
    if (word.empty() || word.size() > 2)
        return std::nullopt;
    // The size test above keeps the word within this pair; "DQ" becomes "dq" and gives 36.
    const char lower[2] = {lowerOf(word[0]), word.size() == 2 ? lowerOf(word[1]) : '\0'};
    std::string_view key(lower, word.size());
    for (const DurationName& d : kDurationNames)
        if (d.name == key)
            return d.units;
    return std::nullopt;
}

std::optional<std::string_view> nameOfDuration(std::uint32_t units)
{
    for (const DurationName& d : kDurationNames)
        if (static_cast<std::uint32_t>(d.units) == units)
            return d.name;
    return std::nullopt;
}

// The phases: 0 at the start, 1 after an octave prefix, 2 after the letter,
// 3 after the accidental.
bool parsePitchName(std::string_view word, int key, std::int16_t& pitch)
{
    static constexpr std::string_view kLetters = "cdefgab";
    // `number` takes in the key's accidental, while the bases hold the octave alone, so an
    // explicit mark replaces the key's accidental instead of adding to it: "Hc#" gives 72 + 0 + 1
    // = 73 in every key.
    int number = kMiddleC, upperBase = kMiddleC, lowerBase = kMiddleC, offset = 0, phase = 0;
    bool up = true;
    for (char c : word) {
        char lower = lowerOf(c);
        std::size_t letter = kLetters.find(lower);
        if (phase < 2 && lower == 'h') {
            number += 12, upperBase += 12, phase = 1;
        } else if (phase < 2 && lower == 'l') {
            number -= 12, lowerBase -= 12, up = false, phase = 1;
        } else if (phase < 2 && letter != std::string_view::npos) {
            offset = keysig::kLetterPitch[letter];
            number += offset + keysig::keyAccidental(key, static_cast<int>(letter));
            phase = 2;
        } else if (phase == 2 && (c == 'b' || c == 'B' || c == '#' || c == 'n')) {
            // A 'b' is a flat here, because letters are taken only before phase 2.
            int base = up ? upperBase : lowerBase;
            number = base + offset + (c == '#' ? 1 : c == 'n' ? 0 : -1);
            phase = 3;
        } else {
            return false;
        }
    }
    // Prefixes alone, such as "HH", are no name; `pitch` stays untouched on failure.
    if (phase < 2 || number < kLowestNamedPitch || number > kHighestNamedPitch)
        return false;
    pitch = static_cast<std::int16_t>(number);
    return true;
}

std::optional<PitchNameText> pitchNameOf(int pitch, const AlteredLetters& altered)
{
    if (pitch < kLowestNamedPitch || pitch > kHighestNamedPitch)
        return std::nullopt;
    PitchNameText t;
    int octave = pitch / 12;
    // Pitch 24 lies in octave 2, three below middle C's 5, and gets "LLL".
    for (int k = octave; k < kMiddleOctave; ++k)
        append(t, 'L');
    for (int k = kMiddleOctave; k < octave; ++k)
        append(t, 'H');
    keysig::Spelling spelling = keysig::spellPitchClass(0, pitch % 12);
    int letter = letterOf(spelling.letterPitch);
    append(t, keysig::kLetterName[letter]);
    if (spelling.code != keysig::kNoMark)
        append(t, kMarks[spelling.code & 3]);
    else if (altered[static_cast<std::size_t>(letter)])
        append(t, 'n');
    return t;
}

}  // namespace score
