// A part's measure as MusicXML: each staff's voices one after another (a
// <backup> to the barline between them), each voice's pieces as notes and
// rests, a voice without notes as a whole-measure rest (the first of a
// staff) or a <forward>. Accidentals are those the key signature and the
// notes before in the measure do not give; a note tied over from before
// takes none.
#include <algorithm>

#include "wrkxml/cut.hpp"

namespace wrkxml {

namespace {

// Writes a measure into the output's buffer at a place of its own, which
// the writers of its notes keep in a register: before each note, room()
// gives the place back if there is room for a note after it, else the
// buffer's start once drained.
class Pen {
public:
    explicit Pen(common::OutFile& out)
        : out_(out), start_(out.room(0)), at_(start_), roomEnd_(out.bufferEnd() - kNoteRoom)
    {
    }
    unsigned char* at() const { return at_; }
    void wrote(unsigned char* end) { at_ = end; }
    unsigned char* room(unsigned char* o) { return o > roomEnd_ ? drain(o) : o; }
    unsigned char* room() { return at_ = room(at_); }
    void finish() { out_.advance(static_cast<std::size_t>(at_ - start_)); }

private:
    [[gnu::noinline]] unsigned char* drain(unsigned char* o)
    {
        out_.advance(static_cast<std::size_t>(o - start_));
        return start_ = out_.room(kNoteRoom);
    }

    common::OutFile& out_;
    unsigned char* start_;  // of what the buffer has not yet counted
    unsigned char* at_;
    const unsigned char* roomEnd_;  // the last place with room for a note
};

struct MeasureText {
    Score& score;
    const Part& part;
    const Bar& bar;
    int staff;             // 0 to 1
    std::size_t staffEnd;  // the staff's part of a note's end (see endAt), worked out once a staff
    Pen& pen;
};

unsigned char* copyText(unsigned char* to, std::string_view text)
{
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

// The accidental of every note that begins in the measure, the chords of
// the staff's voices taken in time order (the lower voice first at one
// time); a note tied over from before neither takes one nor changes those
// in force. `next` holds each voice's first chord not yet past.
void markAccidentals(const MeasureText& m, const std::size_t* next, StaffWork& work)
{
    constexpr std::uint64_t kNone = UINT64_MAX;
    const StaffVoices& voices = m.part.voices[static_cast<std::size_t>(m.staff)];
    const std::uint64_t barStart = m.bar.startDiv, end = barStart + m.bar.lengthDiv;
    const Pitch* pitches = m.score.texts.pitch.data();
    std::array<std::int8_t, kOctaves* keysig::kLetterCount> inForce = m.score.texts.keyAlters;
    std::array<const Chord*, kVoicesPerStaff> at{}, stop{};
    std::array<std::uint64_t, kVoicesPerStaff> start{};  // of each voice's next chord that begins in the measure
    std::array<std::uint8_t*, kVoicesPerStaff> marks{};  // by the index of a key in the voice's keys
    auto seek = [&](std::size_t v) {
        while (at[v] != stop[v] && at[v]->start < barStart)
            ++at[v];
        start[v] = at[v] != stop[v] && at[v]->start < end ? at[v]->start : kNone;
    };
    for (std::size_t v = 0; v < kVoicesPerStaff; ++v) {
        if (work.accidentals[v].size() < voices[v].keys.size())
            work.accidentals[v].resize(voices[v].keys.size());
        marks[v] = work.accidentals[v].data();
        at[v] = voices[v].chords.data() + next[v];
        stop[v] = voices[v].chords.data() + voices[v].chords.size();
        seek(v);
    }
    for (;;) {
        std::size_t v = 0;
        for (std::size_t u = 1; u < kVoicesPerStaff; ++u)
            if (start[u] < start[v])
                v = u;
        if (start[v] == kNone)
            return;
        const Chord& chord = *at[v]++;
        std::uint8_t* mark = marks[v] + chord.firstKey;
        for (std::uint8_t key : voices[v].keysOf(chord)) {
            const Pitch& pitch = pitches[key];
            std::int8_t& alter = inForce[pitch.at];
            *mark++ = alter != pitch.alter ? static_cast<std::uint8_t>(pitch.alter + 2) : 0;
            alter = static_cast<std::int8_t>(pitch.alter);
        }
        seek(v);
    }
}

// No accidentals, for the keys of a chord tied over from before.
constexpr std::array<std::uint8_t, kKeys> kNoAccidentals{};

// Writes the pieces of one voice as they are cut, the notes of a drum part or of any other.
template <bool kDrums>
struct VoiceWriter {
    VoiceWriter(const MeasureText& measure, const Voice& v, const std::uint8_t* marks, std::size_t number)
        : m(measure), t(measure.score.texts), written(v), accidentals(marks), voice(number), text(t.arena.data()),
          finishes(t.finishes.data() + Texts::finishAt(number, 0, 0, measure.staffEnd))
    {
    }

    const MeasureText& m;
    Texts& t;
    const Voice& written;
    const std::uint8_t* accidentals;  // by the index of a key in the voice's keys
    std::size_t voice;                // 1 to 8
    // Held here, as the bytes written cannot change them: the texts (until a finish is made), and the voice's and
    // staff's finishes.
    const char* text;
    const Finish* finishes;

    [[gnu::always_inline]] void operator()(const Piece& p)
    {
        const unsigned tuplets = (p.tupletStart ? 2u : 0u) | (p.tupletStop ? 1u : 0u);
        const Finish* valued = finishes + Texts::finishAt(0, p.value, 0, 0);
        if (!p.chord)
            return putRest(p, valued + kRestFinish * kEnds + endAt(p.triplet, 0, tuplets));
        const Chord& c = *p.chord;
        const bool tiedFromBefore = p.position > c.start;
        const unsigned ties = (tiedFromBefore ? 2u : 0u) | (p.position + p.length < c.end ? 1u : 0u);
        const std::size_t end = endAt(p.triplet, 0, ties << 2 | tuplets);
        if constexpr (kDrums)
            return putDrums(p, ties, end + m.staffEnd);
        const Finish* ended = valued + end;
        const std::uint8_t* keys = written.keys.data() + c.firstKey;
        const std::uint8_t* marks = tiedFromBefore ? kNoAccidentals.data() : accidentals + c.firstKey;
        const std::uint64_t length = p.length;
        unsigned char* o = m.pen.at();
        for (std::uint32_t k = 0; k < c.keyCount; ++k) {
            o = copyChunks<kHeadCopied>(m.pen.room(o), text, t.heads[Texts::headAt(false, k > 0, keys[k])]);
            o = putFinish(o, ended + std::size_t{marks[k]} * kEnds, length);
        }
        m.pen.wrote(o);
    }

    unsigned char* putFinish(unsigned char* o, const Finish* f, std::uint64_t length)
    {
        if (f->length == length)
            return copyChunks(o, text, f->counted);
        o = t.writeOtherFinish(o, static_cast<std::size_t>(f - t.finishes.data()), length);
        text = t.arena.data();
        return o;
    }

    void putRest(const Piece& p, const Finish* f) { m.pen.wrote(putFinish(m.pen.room(), f, p.length)); }

    void putDrums(const Piece& p, unsigned ties, std::size_t end) const
    {
        const Arena& a = t.arena;
        bool chord = false;
        for (std::uint8_t key : written.keysOf(*p.chord)) {
            unsigned char* o = a.copy(m.pen.room(), t.heads[Texts::headAt(true, chord, key)]);
            o = a.copy(writeNumber(o, p.length), t.tied[ties]);
            o = m.part.instrumentTexts.copy(o, m.part.instruments[key]);
            o = a.copy(o, t.voiced[Texts::voicedAt(voice, p.value)]);
            m.pen.wrote(a.copy(o, t.tails[end]));
            chord = true;
        }
    }
};

// A voice without notes in the measure: the first of a staff rests, the others move on.
void putSilentVoice(MeasureText& m, std::size_t voice, bool firstOfStaff)
{
    const Texts& t = m.score.texts;
    unsigned char* o = m.pen.room();
    o = copyText(o, firstOfStaff ? "<note><rest measure=\"yes\"/><duration>" : "<forward><duration>");
    o = copyText(writeNumber(o, m.bar.lengthDiv), "</duration>");
    o = t.arena.copy(o, t.voice[voice]);
    if (m.part.staves > 1) {
        o = copyText(o, "<staff>");
        o = copyText(writeNumber(o, static_cast<std::uint64_t>(m.staff) + 1), "</staff>");
    }
    m.pen.wrote(copyText(o, firstOfStaff ? "</note>\n" : "</forward>\n"));
}

void putBackup(Pen& pen, Backup& backup, std::uint64_t length)
{
    if (backup.size == 0 || backup.length != length) {
        constexpr std::string_view kOpen = "<backup><duration>", kClose = "</duration></backup>\n";
        static_assert(kOpen.size() + kDigits + kClose.size() <= kChunk);
        unsigned char* o = copyText(backup.text.data(), kOpen);
        o = copyText(writeNumber(o, length), kClose);
        backup.size = static_cast<std::size_t>(o - backup.text.data());
        backup.length = length;
    }
    unsigned char* o = pen.room();
    std::memcpy(o, backup.text.data(), kChunk);
    pen.wrote(o + backup.size);
}

void putStaffMeasure(MeasureText& m, std::size_t* next, bool& first)
{
    StaffWork& work = m.score.work;
    const StaffVoices& voices = m.part.voices[static_cast<std::size_t>(m.staff)];
    const std::uint64_t barline = m.bar.startDiv + m.bar.lengthDiv;
    std::array<bool, kVoicesPerStaff> sounding{};
    for (std::size_t v = 0; v < kVoicesPerStaff; ++v) {
        const Chord* chords = voices[v].chords.data();
        const Chord *chord = chords + next[v], *stop = chords + voices[v].chords.size();
        while (chord != stop && chord->end <= m.bar.startDiv)
            ++chord;
        sounding[v] = chord != stop && chord->start < barline;
        next[v] = static_cast<std::size_t>(chord - chords);
    }
    if (!m.part.drums)
        markAccidentals(m, next, work);
    for (std::size_t v = 0; v < kVoicesPerStaff; ++v) {
        if (v > 0 && voices[v].chords.empty())
            continue;
        if (!first)
            putBackup(m.pen, work.backup, m.bar.lengthDiv);
        first = false;
        std::size_t voice = static_cast<std::size_t>(m.staff) * kVoicesPerStaff + v + 1;
        if (sounding[v] && m.part.drums) {
            VoiceWriter<true> writer(m, voices[v], nullptr, voice);
            cutVoice(m.score, m.bar, voices[v].chords, next[v], work.tripletQuarter, writer);
        } else if (sounding[v]) {
            VoiceWriter<false> writer(m, voices[v], work.accidentals[v].data(), voice);
            cutVoice(m.score, m.bar, voices[v].chords, next[v], work.tripletQuarter, writer);
        } else {
            putSilentVoice(m, voice, v == 0);
        }
    }
}

}  // namespace

void putMeasureVoices(Score& score, const Part& part, const Bar& bar, std::vector<std::size_t>& next)
{
    bool first = true;
    Pen pen(score.out);
    for (int staff = 0; staff < part.staves; ++staff) {
        std::size_t staffEnd = endAt(false, part.staves > 1 ? static_cast<std::size_t>(staff) + 1 : 0, 0);
        MeasureText m{score, part, bar, staff, staffEnd, pen};
        putStaffMeasure(m, &next[static_cast<std::size_t>(staff) * kVoicesPerStaff], first);
    }
    pen.finish();
}

}  // namespace wrkxml
