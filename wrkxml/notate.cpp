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

struct MeasureText {
    Score& score;
    const Part& part;
    const Bar& bar;
    int staff;             // 0 to 1
    std::size_t staffEnd;  // the staff's part of a note's end (see endAt), worked out once a staff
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

// The accidental of every note that begins in the measure, the chords of
// the staff's voices taken in time order (the lower voice first at one
// time); a note tied over from before neither takes one nor changes those
// in force. `next` holds each voice's first chord not yet past.
void markAccidentals(const MeasureText& m, const std::size_t* next, StaffWork& work)
{
    constexpr std::uint64_t kNone = UINT64_MAX;
    const StaffVoices& voices = m.part.voices[static_cast<std::size_t>(m.staff)];
    const std::uint64_t end = m.bar.startDiv + m.bar.lengthDiv;
    std::array<int, kOctaves* keysig::kLetterCount> inForce = m.score.texts.keyAlters;
    std::array<std::size_t, kVoicesPerStaff> at{};
    std::array<std::uint64_t, kVoicesPerStaff> start{};  // of each voice's next chord that begins in the measure
    auto seek = [&](std::size_t v) {
        const std::vector<Chord>& chords = voices[v].chords;
        while (at[v] < chords.size() && chords[at[v]].start < m.bar.startDiv)
            ++at[v];
        start[v] = at[v] < chords.size() && chords[at[v]].start < end ? chords[at[v]].start : kNone;
    };
    for (std::size_t v = 0; v < kVoicesPerStaff; ++v) {
        work.accidentals[v].clear();
        at[v] = next[v];
        seek(v);
    }
    for (;;) {
        std::size_t v = 0;
        for (std::size_t u = 1; u < kVoicesPerStaff; ++u)
            if (start[u] < start[v])
                v = u;
        if (start[v] == kNone)
            return;
        for (std::uint8_t key : voices[v].keysOf(voices[v].chords[at[v]++])) {
            const Pitch& pitch = m.score.texts.pitch[key];
            int& alter = inForce[pitch.at];
            bool mark = alter != pitch.alter;
            alter = pitch.alter;
            work.accidentals[v].push_back(mark ? static_cast<std::uint8_t>(pitch.alter + 2) : 0);
        }
        seek(v);
    }
}

// What follows a piece's accidental.
std::size_t endOf(const MeasureText& m, const Piece& p, unsigned ties)
{
    unsigned bits = ties << 2 | (p.tupletStart ? 2u : 0u) | (p.tupletStop ? 1u : 0u);
    return endAt(p.triplet, 0, bits) + m.staffEnd;
}

std::size_t valueOf(const Piece& p)
{
    return 2u * p.type + p.dot;
}

void putRest(MeasureText& m, const Piece& p, std::size_t voice)
{
    Texts& t = m.score.texts;
    unsigned char* start = m.score.out.room(kNoteRoom);
    unsigned char* o = t.arena.copy(start, t.restHead);
    o = t.writeFinish(o, Texts::finishAt(voice, valueOf(p), 0, endOf(m, p, 0)), p.length);
    m.score.out.advance(static_cast<std::size_t>(o - start));
}

// The notes of a chord piece; those that begin here (but a drum's) take their accidentals from `accidental` on.
void putChord(MeasureText& m, const Voice& written, const Piece& p, std::size_t voice, const std::uint8_t*& accidental)
{
    Texts& t = m.score.texts;
    const Arena& a = t.arena;
    const Chord& c = *p.chord;
    const bool drums = m.part.drums;
    const unsigned ties = (tiedFromBefore(p) ? 2u : 0u) | (p.position + p.length < c.end ? 1u : 0u);
    const std::size_t end = endOf(m, p, ties);
    const bool marked = !drums && !tiedFromBefore(p);
    bool chord = false;
    for (std::uint8_t key : written.keysOf(c)) {
        unsigned char* start = m.score.out.room(kNoteRoom);
        unsigned char* o = a.copy(start, t.heads[Texts::headAt(drums, chord, key)]);
        if (drums) {
            o = a.copy(writeNumber(o, p.length), t.tied[ties]);
            o = m.part.instrumentTexts.copy(o, m.part.instruments[key]);
            o = a.copy(o, t.voiced[Texts::voicedAt(voice, valueOf(p))]);
            o = a.copy(o, t.tails[Texts::tailAt(0, end)]);
        } else {
            o = t.writeFinish(o, Texts::finishAt(voice, valueOf(p), marked ? *accidental++ : 0, end), p.length);
        }
        m.score.out.advance(static_cast<std::size_t>(o - start));
        chord = true;
    }
}

void putPieces(MeasureText& m, const Voice& written, const std::vector<Piece>& pieces,
               const std::vector<std::uint8_t>& accidentals, std::size_t voice)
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
void putSilentVoice(MeasureText& m, std::size_t voice, bool firstOfStaff)
{
    common::OutFile& o = m.score.out;
    put(o, firstOfStaff ? "<note><rest measure=\"yes\"/><duration>" : "<forward><duration>");
    putNumber(o, m.bar.lengthDiv);
    put(o, "</duration>");
    const Texts& t = m.score.texts;
    unsigned char* start = o.room(kNoteRoom);
    o.advance(static_cast<std::size_t>(t.arena.copy(start, t.voice[voice]) - start));
    putStaffOf(m);
    put(o, firstOfStaff ? "</note>\n" : "</forward>\n");
}

void putBackup(common::OutFile& out, Backup& backup, std::uint64_t length)
{
    if (backup.size == 0 || backup.length != length) {
        constexpr std::string_view kOpen = "<backup><duration>", kClose = "</duration></backup>\n";
        static_assert(kOpen.size() + kDigits + kClose.size() <= kChunk);
        unsigned char* o = std::copy(kOpen.begin(), kOpen.end(), backup.text.data());
        o = writeNumber(o, length);
        o = std::copy(kClose.begin(), kClose.end(), o);
        backup.size = static_cast<std::size_t>(o - backup.text.data());
        backup.length = length;
    }
    std::memcpy(out.room(kChunk), backup.text.data(), kChunk);
    out.advance(backup.size);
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
        markAccidentals(m, &next[static_cast<std::size_t>(m.staff) * kVoicesPerStaff], work);
    for (std::size_t v = 0; v < kVoicesPerStaff; ++v) {
        if (v > 0 && voices[v].chords.empty())
            continue;
        if (!first)
            putBackup(m.score.out, work.backup, m.bar.lengthDiv);
        first = false;
        std::size_t voice = static_cast<std::size_t>(m.staff) * kVoicesPerStaff + v + 1;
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
        std::size_t staffEnd = endAt(false, part.staves > 1 ? static_cast<std::size_t>(staff) + 1 : 0, 0);
        MeasureText m{score, part, bar, staff, staffEnd};
        putStaffMeasure(m, next, first);
    }
}

}  // namespace wrkxml
