// The pieces of a note's text, made once for the score: each key's pitch,
// the ties, the voices, the written values and the ends of a note.
#include <algorithm>
#include <charconv>

#include "wrkxml/score.hpp"

namespace wrkxml {

namespace {

// Written values by log2 of their length in 128ths.
constexpr std::string_view kTypeNames[kTypes] = {"128th", "64th", "32nd", "16th", "eighth", "quarter", "half", "whole"};

// Tries the score's key first and key index 0 second, taking the first spelling whose octave and
// letter fit the tables. The last field counts letters up from octave 0, the same layout as
// keyAlters, so a pitch can index that table.
Pitch spell(int keyIndex, std::size_t key)
{
    const int pc = static_cast<int>(key % 12);
    for (int k : {keyIndex, 0}) {
        keysig::Spelling s = keysig::spellPitchClass(k, pc);
        int alter = pc - s.letterPitch;
        // Brings the alteration to the near side of the octave: B sharp has pitch class 0 and
        // letter pitch 11, so -11 becomes 1; C flat has 11 and 0, so 11 becomes -1.
        alter += alter > 6 ? -12 : alter < -6 ? 12 : 0;
        // The alteration comes off before dividing because the octave belongs to the letter, not
        // to the sound. Key 60 as B sharp gives 59 / 12 - 1 = 3, while key 59 as C flat gives 60 /
        // 12 - 1 = 4.
        int octave = (static_cast<int>(key) - alter) / 12 - 1;
        const int* letter = std::find(keysig::kLetterPitch, keysig::kLetterPitch + keysig::kLetterCount, s.letterPitch);
        auto index = static_cast<std::size_t>(letter - keysig::kLetterPitch);
        if (octave >= 0 && octave < static_cast<int>(kOctaves) && index < keysig::kLetterCount)
            return {keysig::kLetterName[index], alter, octave,
                    static_cast<std::size_t>(octave) * keysig::kLetterCount + index};
    }
    // Reached when neither spelling fits, as for key 0 spelled C, whose octave is 0 / 12 - 1 = -1.
    // The key is then shown as C4.
    return {'C', 0, 4, std::size_t{4} * keysig::kLetterCount};
}

std::string pitchedText(const Pitch& p)
{
    std::string o = "<pitch><step>";
    o += p.step;
    o += "</step>";
    if (p.alter != 0)
        o += "<alter>" + std::to_string(p.alter) + "</alter>";
    return o + "<octave>" + std::to_string(p.octave) + "</octave></pitch>";
}

// Has no place for an alteration, so p.alter is dropped; makeTexts passes a pitch spelled with key
// index 0 rather than the score's.
std::string unpitchedText(const Pitch& p)
{
    std::string o = "<unpitched><display-step>";
    o += p.step;
    return o + "</display-step><display-octave>" + std::to_string(p.octave) + "</display-octave></unpitched>";
}

// Closes the note. The bits are 8 for a tie ending here, 4 for one starting, 2 for a tuplet
// starting and 1 for one stopping, so 9 ends both a tie and a tuplet. Staff 0 writes no staff
// element, and bits of 0 leave out the notations, which would otherwise be empty.
std::string endText(bool triplet, int staff, unsigned bits)
{
    std::string o;
    if (triplet)
        o += "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    if (staff > 0)
        o += "<staff>" + std::to_string(staff) + "</staff>";
    if (bits != 0) {
        o += "<notations>";
        if (bits & 8)
            o += "<tied type=\"stop\"/>";
        if (bits & 4)
            o += "<tied type=\"start\"/>";
        if (bits & 2)
            o += "<tuplet type=\"start\" bracket=\"yes\"/>";
        if (bits & 1)
            o += "<tuplet type=\"stop\"/>";
        o += "</notations>";
    }
    return o + "</note>\n";
}

// Begins by closing the duration that the heads and kRestHead leave open, so the number must be
// written between the two. Here 2 is a tie ending and 1 a tie starting: the upper two of endText's
// bits, divided by 4.
std::string tiedText(std::size_t ties)
{
    return std::string("</duration>") + (ties & 2 ? "<tie type=\"stop\"/>" : "") +
           (ties & 1 ? "<tie type=\"start\"/>" : "");
}

std::string voiceText(std::size_t voice)
{
    return "<voice>" + std::to_string(voice) + "</voice>";
}

// The voice, the type and its dot.
std::string voicedText(std::size_t voice, std::size_t value)
{
    // Each written value has a plain and a dotted form side by side: value 11 is type 11 / 2 = 5,
    // a quarter, and its remainder 1 adds the dot.
    return voiceText(voice) + "<type>" + std::string(kTypeNames[value / 2]) + "</type>" + (value % 2 ? "<dot/>" : "");
}

constexpr std::string_view kRestHead = "<note><rest/><duration>";

constexpr std::string_view kAccidentalTexts[kAccidentals] = {
    "", "<accidental>flat</accidental>", "<accidental>natural</accidental>", "<accidental>sharp</accidental>"};

// The accidental goes before endText because MusicXML wants it after the type and dot but ahead of
// the time modification, the staff and the notations.
std::string tailText(std::size_t accidental, std::size_t end)
{
    return std::string(kAccidentalTexts[accidental]) +
           endText(tripletOfEnd(end), static_cast<int>(staffCodeOfEnd(end)), static_cast<unsigned>(bitsOfEnd(end)));
}

}  // namespace

// Returns an offset rather than a pointer, so a fragment stays valid when later texts make bytes_
// grow. The text must not itself view bytes_, which is resized before the text is read.
Fragment Arena::add(std::string_view text)
{
    // The new text takes the place of the chunks read past the last one, and they follow it again.
    const std::size_t spare = kCopied - kChunk;
    Fragment f{static_cast<std::uint32_t>(bytes_.size() - spare), static_cast<std::uint32_t>(text.size())};
    bytes_.resize(f.at);
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    // Pads to the next multiple of kChunk, then puts the spare bytes back for the next call to
    // take off. A text that already fills whole chunks gets one more chunk, as the remainder is
    // then 0.
    bytes_.resize(bytes_.size() + kChunk - text.size() % kChunk + spare);
    return f;
}

void makeTexts(Score& score)
{
    Texts& t = score.texts;
    Arena& a = t.arena;
    const int keyIndex = keyIndexOf(score);
    for (std::size_t key = 0; key < kKeys; ++key) {
        t.pitch[key] = spell(keyIndex, key);
        // Indexed by the unpitched flag below: false picks the sounding pitch in the score's key,
        // true the display position, which doesn't depend on that key.
        const std::string sounds[] = {pitchedText(t.pitch[key]), unpitchedText(spell(0, key))};
        for (bool unpitched : {false, true})
            for (bool chord : {false, true})
                t.heads[Texts::headAt(unpitched, chord, key)] =
                    a.add((chord ? "<note><chord/>" : "<note>") + sounds[unpitched] + "<duration>");
    }
    t.restHead = a.add(kRestHead);
    for (std::size_t voice = 0; voice < kVoiceNumbers; ++voice) {
        t.voice[voice] = a.add(voiceText(voice));
        for (std::size_t value = 0; value < kValues; ++value) {
            t.voiced[Texts::voicedAt(voice, value)] = a.add(voicedText(voice, value));
        }
    }
    for (std::size_t ties = 0; ties < kTies; ++ties)
        t.tied[ties] = a.add(tiedText(ties));
    // These tails carry no accidental. A finish that needs one gets its text in writeOtherFinish,
    // when it first occurs.
    for (std::size_t end = 0; end < kEnds; ++end)
        t.tails[end] = a.add(tailText(0, end));
    for (std::size_t octave = 0; octave < kOctaves; ++octave)
        for (int letter = 0; letter < keysig::kLetterCount; ++letter)
            t.keyAlters[octave * keysig::kLetterCount + static_cast<std::size_t>(letter)] =
                static_cast<std::int8_t>(keysig::keyAccidental(keyIndex, letter));
}

// Writes a note from its length onwards, or a whole rest, and returns the place after it. The
// first use of a finish builds its texts and keeps them in the arena; later uses write the length
// afresh and copy the rest.
unsigned char* Texts::writeOtherFinish(unsigned char* to, std::size_t at, std::uint64_t length)
{
    Finish& f = finishes[at];
    // Takes `at` apart as a number of mixed base: the end is the lowest digit, then the kind, the
    // value and the voice. Whoever builds the index must combine them in this same order.
    const std::size_t end = at % kEnds, kind = at / kEnds % kFinishKinds, value = at / kEnds / kFinishKinds % kValues,
                      number = at / kEnds / kFinishKinds / kValues;
    const bool rest = kind == kRestFinish;
    if (f.length == Finish::kNone) {
        // The text starts after the number, so it serves any length. Dividing the end's bits by 4
        // drops the tuplet bits and leaves the ties. Except for a rest, the kind is also the index
        // of the accidental.
        const std::string text =
            tiedText(bitsOfEnd(end) / 4) + voicedText(number, value) + tailText(rest ? 0 : kind, end);
        // Keeps a second form with this first length already in it, and with the head when it is a
        // rest, so that one copy writes everything.
        f = {static_cast<std::uint32_t>(length), arena.add(text),
             arena.add(std::string(rest ? kRestHead : "") + std::to_string(length) + text)};
        return arena.copy(to, f.counted);
    }
    if (rest)
        to = arena.copy(to, restHead);
    return arena.copy(writeNumber(to, length), f.text);
}

// Reserves room for the longest number but advances by the digits written, so the unused room is
// not part of the output.
void putNumber(common::OutFile& out, std::uint64_t n)
{
    unsigned char* at = out.room(kDigits);
    out.advance(static_cast<std::size_t>(writeNumber(at, n) - at));
}

// The caller must have kDigits bytes free at `to`. No terminating zero is written; the returned
// pointer is the only sign of where the digits end.
unsigned char* writeLongNumber(unsigned char* to, std::uint64_t n)
{
    char* at = reinterpret_cast<char*>(to);
    return to + (std::to_chars(at, at + kDigits, n).ptr - at);
}

}  // namespace wrkxml
