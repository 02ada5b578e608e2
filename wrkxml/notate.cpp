// A part's measures as MusicXML: in each measure, each staff's voices one
// after another (a <backup> to the barline between them), each voice's
// chords and the rests between them cut into notes of the written values,
// tied across barlines and wherever one value cannot hold a note.
#include <algorithm>
#include <string_view>

#include "keysig/keysig.hpp"
#include "wrkxml/score.hpp"

namespace wrkxml {

namespace {

// A written note or rest: a part of a chord (or of a rest) within a measure.
struct Piece {
    std::uint64_t position;  // from the start of the song
    std::uint64_t length;
    const Chord* chord;      // null for a rest
    std::string_view type;
    bool dot = false;
    bool triplet = false;
    bool tupletStart = false;
    bool tupletStop = false;
};

// Note types by their length in 128ths of a whole note.
std::string_view typeOf(std::uint64_t length128)
{
    switch (length128) {
    case 128: return "whole";
    case 64: return "half";
    case 32: return "quarter";
    case 16: return "eighth";
    case 8: return "16th";
    case 4: return "32nd";
    case 2: return "64th";
    default: return "128th";
    }
}

struct MeasureText {
    Score& score;
    const Part& part;
    const Bar& bar;
    std::string& out;
    std::vector<char> tripletQuarter;  // of the voice being written
    std::vector<Piece> pieces;
};

std::uint64_t typeLength128(const MeasureText& m, std::uint64_t length)
{
    return length * 32 / m.score.divisions;
}

// Binary values from [a, b): the longest that begins on a multiple of itself; dotted where it
// begins on a multiple of the value twice as long.
void binaryPieces(MeasureText& m, std::uint64_t a, std::uint64_t b, const Chord* chord)
{
    const std::uint64_t start = m.bar.startDiv;
    while (a < b) {
        std::uint64_t at = a - start, left = b - a;
        for (std::uint64_t v = 4 * m.score.divisions; v > 0; v /= 2) {
            bool even = v % 2 == 0;
            if (even && at % (2 * v) == 0 && v / 2 * 3 <= left) {
                m.pieces.push_back({a, v / 2 * 3, chord, typeOf(typeLength128(m, v)), true});
                break;
            }
            if (at % v == 0 && v <= left) {
                m.pieces.push_back({a, v, chord, typeOf(typeLength128(m, v))});
                break;
            }
            if (!even) {
                // Cannot happen on the score's grid; the rest as one piece keeps the file whole.
                m.pieces.push_back({a, left, chord, typeOf(typeLength128(m, v))});
                break;
            }
        }
        a += m.pieces.back().length;
    }
}

void tripletPieces(MeasureText& m, std::uint64_t a, std::uint64_t b, const Chord* chord)
{
    std::uint64_t third = m.score.divisions / 3;
    while (a < b) {
        std::uint64_t length = b - a >= 2 * third ? 2 * third : third;
        m.pieces.push_back({a, length, chord, length == third ? "eighth" : "quarter", false, true});
        a += length;
    }
}

void cutPieces(MeasureText& m, std::uint64_t a, std::uint64_t b, const Chord* chord)
{
    const std::uint64_t d = m.score.divisions, start = m.bar.startDiv;
    while (a < b) {
        std::uint64_t q = (a - start) / d;
        if (m.tripletQuarter[q]) {
            std::uint64_t end = std::min(b, start + (q + 1) * d);
            tripletPieces(m, a, end, chord);
            a = end;
            continue;
        }
        std::uint64_t next = q + 1;
        while (next < m.tripletQuarter.size() && !m.tripletQuarter[next])
            ++next;
        std::uint64_t end = std::min(b, start + next * d);
        binaryPieces(m, a, end, chord);
        a = end;
    }
}

// A quarter holds triplets where a chord or rest of the voice begins or ends off its sixteenths.
void markTriplets(MeasureText& m, const std::vector<std::uint64_t>& bounds)
{
    const std::uint64_t d = m.score.divisions;
    m.tripletQuarter.assign((m.bar.lengthDiv + d - 1) / d, 0);
    if (m.score.settings.grid != 0)
        return;
    for (std::uint64_t p : bounds) {
        std::uint64_t at = p - m.bar.startDiv;
        if (at % d != 0 && at % (d / 4) != 0)
            m.tripletQuarter[at / d] = 1;
    }
}

void markTuplets(MeasureText& m)
{
    const std::uint64_t d = m.score.divisions;
    for (std::size_t k = 0; k < m.pieces.size(); ++k) {
        Piece& p = m.pieces[k];
        if (!p.triplet)
            continue;
        std::uint64_t q = (p.position - m.bar.startDiv) / d;
        p.tupletStart = k == 0 || !m.pieces[k - 1].triplet || (m.pieces[k - 1].position - m.bar.startDiv) / d != q;
        p.tupletStop = k + 1 == m.pieces.size() || !m.pieces[k + 1].triplet ||
                       (m.pieces[k + 1].position - m.bar.startDiv) / d != q;
    }
}

struct Pitch {
    char step;
    int alter;
    int octave;
};

Pitch spell(int keyIndex, std::uint8_t key)
{
    for (int k : {keyIndex, 0}) {
        keysig::Spelling s = keysig::spellPitchClass(k, key % 12);
        int alter = key % 12 - s.letterPitch;
        alter += alter > 6 ? -12 : alter < -6 ? 12 : 0;
        int octave = (key - alter) / 12 - 1;
        int letter = static_cast<int>(std::find(keysig::kLetterPitch, keysig::kLetterPitch + keysig::kLetterCount,
                                                s.letterPitch) -
                                      keysig::kLetterPitch);
        if (octave >= 0 && octave <= 9 && letter < keysig::kLetterCount)
            return {keysig::kLetterName[letter], alter, octave};
    }
    return {'C', 0, 4};
}

int letterOf(char step)
{
    return static_cast<int>(std::string_view("CDEFGAB").find(step));
}

constexpr std::string_view kAccidental[] = {"flat", "natural", "sharp"};

struct VoiceState {
    int staff;   // 1 or 2
    int voice;   // 1 to 8
    std::array<int, std::size_t{10} * keysig::kLetterCount> alters;  // by octave and letter, what is in force
};

// Where a letter of an octave stands among VoiceState::alters.
std::size_t alterAt(int octave, int letter)
{
    return static_cast<std::size_t>(octave) * keysig::kLetterCount + static_cast<std::size_t>(letter);
}

void putPieceTail(MeasureText& m, const Piece& p, const VoiceState& v)
{
    std::string& o = m.out;
    o += "<voice>" + std::to_string(v.voice) + "</voice>";
    if (!p.type.empty()) {
        o += "<type>";
        o += p.type;
        o += "</type>";
    }
    if (p.dot)
        o += "<dot/>";
}

void putTimeModification(std::string& o, const Piece& p)
{
    if (p.triplet)
        o += "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
}

void putNotations(std::string& o, const Piece& p, bool tieStop, bool tieStart)
{
    if (!tieStop && !tieStart && !p.tupletStart && !p.tupletStop)
        return;
    o += "<notations>";
    if (tieStop)
        o += "<tied type=\"stop\"/>";
    if (tieStart)
        o += "<tied type=\"start\"/>";
    if (p.tupletStart)
        o += "<tuplet type=\"start\" bracket=\"yes\"/>";
    if (p.tupletStop)
        o += "<tuplet type=\"stop\"/>";
    o += "</notations>";
}

void putStaff(MeasureText& m, const VoiceState& v)
{
    if (m.part.staves > 1)
        m.out += "<staff>" + std::to_string(v.staff) + "</staff>";
}

void putRest(MeasureText& m, const Piece& p, VoiceState& v)
{
    std::string& o = m.out;
    o += "<note><rest/><duration>" + std::to_string(p.length) + "</duration>";
    putPieceTail(m, p, v);
    putTimeModification(o, p);
    putStaff(m, v);
    putNotations(o, p, false, false);
    o += "</note>\n";
}

void putChordNote(MeasureText& m, const Piece& p, VoiceState& v, std::uint8_t key, bool first)
{
    std::string& o = m.out;
    const Chord& c = *p.chord;
    bool tieStop = p.position > c.start, tieStart = p.position + p.length < c.end;
    Pitch pitch = spell(m.part.drums ? 0 : keyIndexOf(m.score), key);
    o += first ? "<note>" : "<note><chord/>";
    if (m.part.drums) {
        o += "<unpitched><display-step>";
        o += pitch.step;
        o += "</display-step><display-octave>" + std::to_string(pitch.octave) + "</display-octave></unpitched>";
    } else {
        o += "<pitch><step>";
        o += pitch.step;
        o += "</step>";
        if (pitch.alter != 0)
            o += "<alter>" + std::to_string(pitch.alter) + "</alter>";
        o += "<octave>" + std::to_string(pitch.octave) + "</octave></pitch>";
    }
    o += "<duration>" + std::to_string(p.length) + "</duration>";
    if (tieStop)
        o += "<tie type=\"stop\"/>";
    if (tieStart)
        o += "<tie type=\"start\"/>";
    if (m.part.drums)
        o += "<instrument id=\"P" + std::to_string(m.score.partsWritten + 1) + "-I" + std::to_string(key + 1) + "\"/>";
    putPieceTail(m, p, v);
    if (!m.part.drums) {
        int& inForce = v.alters[alterAt(pitch.octave, letterOf(pitch.step))];
        if (!tieStop && inForce != pitch.alter) {
            o += "<accidental>";
            o += kAccidental[pitch.alter + 1];
            o += "</accidental>";
            inForce = pitch.alter;
        }
    }
    putTimeModification(o, p);
    putStaff(m, v);
    putNotations(o, p, tieStop, tieStart);
    o += "</note>\n";
}

void startAlters(const Score& score, VoiceState& v)
{
    int keyIndex = keyIndexOf(score);
    for (int octave = 0; octave < 10; ++octave)
        for (int letter = 0; letter < keysig::kLetterCount; ++letter)
            v.alters[alterAt(octave, letter)] =
                keysig::keyAccidental(keyIndex, letter);
}

// One voice's chords within the measure, and rests between them.
void putVoice(MeasureText& m, const std::vector<Chord>& chords, std::size_t& next, VoiceState& v)
{
    const std::uint64_t start = m.bar.startDiv, end = start + m.bar.lengthDiv;
    while (next < chords.size() && chords[next].end <= start)
        ++next;
    std::vector<std::uint64_t> bounds;
    std::vector<const Chord*> within;
    for (std::size_t k = next; k < chords.size() && chords[k].start < end; ++k) {
        within.push_back(&chords[k]);
        bounds.push_back(std::max(chords[k].start, start));
        bounds.push_back(std::min(chords[k].end, end));
    }
    markTriplets(m, bounds);
    m.pieces.clear();
    std::uint64_t at = start;
    for (const Chord* c : within) {
        std::uint64_t from = std::max(c->start, start), to = std::min(c->end, end);
        if (from > at)
            cutPieces(m, at, from, nullptr);
        cutPieces(m, from, to, c);
        at = to;
    }
    if (at < end)
        cutPieces(m, at, end, nullptr);
    markTuplets(m);
    for (const Piece& p : m.pieces) {
        if (!p.chord) {
            putRest(m, p, v);
            continue;
        }
        for (std::size_t k = 0; k < p.chord->keys.size(); ++k)
            putChordNote(m, p, v, p.chord->keys[k], k == 0);
    }
}

bool hasNotesIn(const std::vector<Chord>& chords, std::size_t next, const Bar& bar)
{
    while (next < chords.size() && chords[next].end <= bar.startDiv)
        ++next;
    return next < chords.size() && chords[next].start < bar.startDiv + bar.lengthDiv;
}

}  // namespace

void putMeasureVoices(Score& score, const Part& part, const Bar& bar, std::vector<std::size_t>& next)
{
    MeasureText m{score, part, bar, score.pending, {}, {}};
    bool first = true;
    std::string length = std::to_string(bar.lengthDiv);
    for (int staff = 0; staff < part.staves; ++staff) {
        VoiceState state{staff + 1, 0, {}};
        startAlters(score, state);
        for (int voice = 0; voice < kVoicesPerStaff; ++voice) {
            const auto& chords = part.voices[static_cast<std::size_t>(staff)][static_cast<std::size_t>(voice)];
            std::size_t& at = next[static_cast<std::size_t>(staff) * kVoicesPerStaff + static_cast<std::size_t>(voice)];
            if (voice > 0 && chords.empty())
                continue;
            if (!first)
                m.out += "<backup><duration>" + length + "</duration></backup>\n";
            first = false;
            state.voice = staff * kVoicesPerStaff + voice + 1;
            if (hasNotesIn(chords, at, bar)) {
                putVoice(m, chords, at, state);
            } else if (voice == 0) {
                m.out += "<note><rest measure=\"yes\"/><duration>" + length + "</duration><voice>" +
                         std::to_string(state.voice) + "</voice>";
                putStaff(m, state);
                m.out += "</note>\n";
            } else {
                m.out += "<forward><duration>" + length + "</duration><voice>" + std::to_string(state.voice) +
                         "</voice>";
                putStaff(m, state);
                m.out += "</forward>\n";
            }
        }
    }
}

}  // namespace wrkxml
