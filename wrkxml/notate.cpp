// A part's measure as MusicXML: each staff's voices one after another (a
// <backup> to the barline between them), each voice's pieces as notes and
// rests, a voice without notes as a whole-measure rest (the first of a
// staff) or a <forward>. Accidentals are those the key signature and the
// notes before in the measure do not give; a note tied over from before
// takes none.
#include <algorithm>

#include "wrkxml/score.hpp"

namespace wrkxml {

namespace {

// What the notes of one chord piece share.
struct NoteFacts {
    unsigned ties;
    std::size_t voice;
    std::size_t type;
    std::size_t tail;
    const std::uint8_t* accidental;  // the next note's, moved on by each
};

struct MeasureText {
    Score& score;
    const Part& part;
    const Bar& bar;
    int staff;  // 0 to 1
};

bool hasNotesIn(const std::vector<Chord>& chords, std::size_t next, const Bar& bar)
{
    while (next < chords.size() && chords[next].end <= bar.startDiv)
        ++next;
    return next < chords.size() && chords[next].start < bar.startDiv + bar.lengthDiv;
}

bool tiedFromBefore(const Piece& p)
{
    return p.position > p.chord->start;
}

// The next piece of the staff in time, the lower voice first at one time; false after the last.
bool nextInTime(const StaffWork& work, std::array<std::size_t, kVoicesPerStaff>& at, std::size_t& voice)
{
    bool found = false;
    for (std::size_t v = 0; v < kVoicesPerStaff; ++v)
        if (at[v] < work.pieces[v].size() &&
            (!found || work.pieces[v][at[v]].position < work.pieces[voice][at[voice]].position))
            voice = v, found = true;
    return found;
}

// The accidental of every note of the staff's pieces, the notes taken in time order.
void markAccidentals(const Score& score, const StaffVoices& voices, StaffWork& work,
                     const std::array<bool, kVoicesPerStaff>& sounding)
{
    std::array<int, kOctaves* keysig::kLetterCount> inForce = score.texts.keyAlters;
    std::array<std::size_t, kVoicesPerStaff> at{};
    for (std::size_t v = 0; v < kVoicesPerStaff; ++v) {
        work.accidentals[v].clear();
        at[v] = sounding[v] ? 0 : work.pieces[v].size();
    }
    for (std::size_t v = 0; nextInTime(work, at, v);) {
        const Piece& p = work.pieces[v][at[v]++];
        if (!p.chord)
            continue;
        for (std::uint8_t key : voices[v].keysOf(*p.chord)) {
            const Pitch& pitch = score.texts.pitch[key];
            int& alter = inForce[pitch.at];
            bool mark = !tiedFromBefore(p) && alter != pitch.alter;
            if (mark)
                alter = pitch.alter;
            work.accidentals[v].push_back(mark ? static_cast<std::uint8_t>(pitch.alter + 2) : 0);
        }
    }
}

std::size_t tailOf(const MeasureText& m, const Piece& p, unsigned ties)
{
    unsigned bits = ties << 2 | (p.tupletStart ? 2u : 0u) | (p.tupletStop ? 1u : 0u);
    std::size_t staff = m.part.staves > 1 ? static_cast<std::size_t>(m.staff) + 1 : 0;
    return (p.triplet ? 48 : 0) + staff * 16 + bits;
}

void putRest(MeasureText& m, const Piece& p, int voice)
{
    const Texts& t = m.score.texts;
    unsigned char* start = m.score.out.room(kNoteRoom);
    unsigned char* o = t.arena.copy(start, t.restStart);
    o = writeNumber(t.arena.copy(o, t.noteDuration), p.length);
    o = t.arena.copy(o, t.durationEnd[0]);
    o = t.arena.copy(o, t.voice[static_cast<std::size_t>(voice)]);
    o = t.arena.copy(o, t.type[2u * p.type + p.dot]);
    o = t.arena.copy(o, t.tail[tailOf(m, p, 0)]);
    m.score.out.advance(static_cast<std::size_t>(o - start));
}

// One note of a chord piece, written in place.
unsigned char* putChordNote(const MeasureText& m, const Piece& p, unsigned char* o, std::uint8_t key, bool first,
                            NoteFacts& facts)
{
    const Texts& t = m.score.texts;
    o = t.arena.copy(o, t.noteStart[first ? 0 : 1]);
    o = t.arena.copy(o, m.part.drums ? t.unpitched[key] : t.pitched[key]);
    o = writeNumber(t.arena.copy(o, t.noteDuration), p.length);
    o = t.arena.copy(o, t.durationEnd[facts.ties]);
    if (m.part.drums)
        o = m.part.instrumentTexts.copy(o, m.part.instruments[key]);
    o = t.arena.copy(o, t.voice[facts.voice]);
    o = t.arena.copy(o, t.type[facts.type]);
    if (!m.part.drums)
        o = t.arena.copy(o, t.accidental[*facts.accidental++]);
    return t.arena.copy(o, t.tail[facts.tail]);
}

void putChord(MeasureText& m, const Voice& written, const Piece& p, int voice, const std::uint8_t*& accidental)
{
    const Chord& c = *p.chord;
    unsigned ties = (tiedFromBefore(p) ? 2u : 0u) | (p.position + p.length < c.end ? 1u : 0u);
    NoteFacts facts{ties, static_cast<std::size_t>(voice), 2u * p.type + p.dot, tailOf(m, p, ties), accidental};
    bool first = true;
    for (std::uint8_t key : written.keysOf(c)) {
        unsigned char* start = m.score.out.room(kNoteRoom);
        m.score.out.advance(static_cast<std::size_t>(putChordNote(m, p, start, key, first, facts) - start));
        first = false;
    }
    accidental = facts.accidental;
}

void putPieces(MeasureText& m, const Voice& written, const std::vector<Piece>& pieces,
               const std::vector<std::uint8_t>& accidentals, int voice)
{
    const std::uint8_t* accidental = accidentals.data();
    for (const Piece& p : pieces) {
        if (p.chord)
            putChord(m, written, p, voice, accidental);
        else
            putRest(m, p, voice);
    }
}

void putStaffOf(MeasureText& m)
{
    if (m.part.staves > 1) {
        put(m.score.out, "<staff>");
        putNumber(m.score.out, static_cast<std::uint64_t>(m.staff) + 1);
        put(m.score.out, "</staff>");
    }
}

// A voice without notes in the measure: the first of a staff rests, the others move on.
void putSilentVoice(MeasureText& m, int voice, bool firstOfStaff)
{
    common::OutFile& o = m.score.out;
    put(o, firstOfStaff ? "<note><rest measure=\"yes\"/><duration>" : "<forward><duration>");
    putNumber(o, m.bar.lengthDiv);
    put(o, "</duration>");
    const Texts& t = m.score.texts;
    unsigned char* start = o.room(kNoteRoom);
    o.advance(static_cast<std::size_t>(t.arena.copy(start, t.voice[static_cast<std::size_t>(voice)]) - start));
    putStaffOf(m);
    put(o, firstOfStaff ? "</note>\n" : "</forward>\n");
}

void putStaffMeasure(MeasureText& m, std::vector<std::size_t>& next, bool& first)
{
    StaffWork& work = m.score.work;
    const auto& voices = m.part.voices[static_cast<std::size_t>(m.staff)];
    std::array<bool, kVoicesPerStaff> sounding{};
    for (std::size_t v = 0; v < kVoicesPerStaff; ++v) {
        std::size_t& at = next[static_cast<std::size_t>(m.staff) * kVoicesPerStaff + v];
        sounding[v] = hasNotesIn(voices[v].chords, at, m.bar);
        if (sounding[v])
            cutVoice(m.score, m.bar, voices[v].chords, at, work.pieces[v], work);
    }
    if (!m.part.drums)
        markAccidentals(m.score, voices, work, sounding);
    for (std::size_t v = 0; v < kVoicesPerStaff; ++v) {
        if (v > 0 && voices[v].chords.empty())
            continue;
        if (!first) {
            put(m.score.out, "<backup><duration>");
            putNumber(m.score.out, m.bar.lengthDiv);
            put(m.score.out, "</duration></backup>\n");
        }
        first = false;
        int voice = m.staff * kVoicesPerStaff + static_cast<int>(v) + 1;
        if (sounding[v])
            putPieces(m, voices[v], work.pieces[v], work.accidentals[v], voice);
        else
            putSilentVoice(m, voice, v == 0);
    }
}

}  // namespace

void putMeasureVoices(Score& score, const Part& part, const Bar& bar, std::vector<std::size_t>& next)
{
    bool first = true;
    for (int staff = 0; staff < part.staves; ++staff) {
        MeasureText m{score, part, bar, staff};
        putStaffMeasure(m, next, first);
    }
}

}  // namespace wrkxml
