// The score's text: its head (the title, the parts with their instruments)
// and each part's measures with their attributes and tempi.
#include <algorithm>

#include "keysig/keysig.hpp"
#include "wrkxml/score.hpp"
#include "xml/text.hpp"

namespace wrkxml {

using namespace workfile;

namespace {

constexpr std::uint8_t kDrumChannel = 9;  // channel 10
constexpr std::uint8_t kLargestProgram = 127;

std::string number(std::uint64_t n)
{
    return std::to_string(n);
}

// Ids count from 1, so index 0 is P1. The part list and the parts both take their ids from here
// and must number the parts alike.
std::string partId(std::size_t index)
{
    std::string id(1, 'P');
    return id += number(index + 1);
}

// The work file's name as given, without its extension.
std::string titleOf(const Score& score)
{
    std::string_view name = score.conversion.names.source;
    std::size_t dot = name.rfind('.');
    // Cuts at the last dot only when it belongs to the file's own name: "song.v2.wrk" becomes
    // "song.v2", while "a.b/song" and "dir/.wrk" stay whole. Directories in the name are kept.
    if (dot != std::string_view::npos && name.find('/', dot) == std::string_view::npos && dot > 0 &&
        name[dot - 1] != '/')
        name = name.substr(0, dot);
    std::string title;
    xml::appendUtf8(title, name);
    return title;
}

// The result is already escaped, so callers put it into the markup as it is; escaping it again
// would turn its entities into visible text.
std::string partName(const Score& score, const TrackRow& row)
{
    const std::string& name = score.survey.name1Of(row.tnum);
    if (name.empty())
        return "Track " + number(row.tnum);
    std::string text;
    xml::appendLatin1(text, name);
    return text;
}

// The id must be that of a score-instrument in the same part. MusicXML counts channels, programs
// and unpitched keys from 1, hence the added ones: drum key 36 is written as 37. A negative
// `unpitched` means a pitched instrument.
void putMidi(std::string& o, const std::string& id, const TrackRow& row, int unpitched)
{
    o += "<midi-instrument id=\"" + id + "\"><midi-channel>" + number(row.firstChannel + 1u) + "</midi-channel>";
    // A value above 127 is no MIDI program, and the element is then left out.
    if (row.firstProgram <= kLargestProgram)
        o += "<midi-program>" + number(row.firstProgram + 1u) + "</midi-program>";
    if (unpitched >= 0)
        o += "<midi-unpitched>" + number(static_cast<unsigned>(unpitched) + 1) + "</midi-unpitched>";
    o += "</midi-instrument>\n";
}

void putScorePart(Score& score, std::size_t index, const TrackRow& row)
{
    std::string o, id = partId(index), name = partName(score, row);
    o += "<score-part id=\"" + id + "\"><part-name>" + name + "</part-name>\n";
    // A pitched part has a single instrument, while a drum part has one for each key it uses from
    // 12 up.
    if (!isDrumRow(row)) {
        o += "<score-instrument id=\"" + id + "-I1\"><instrument-name>" + name +
             "</instrument-name></score-instrument>\n";
        putMidi(o, id + "-I1", row, -1);
    } else {
        // The id holds the key plus 1 but the name holds the key itself: key 36 in P1 is "P1-I37",
        // named "Key 36". writePart builds the same ids for the notes, so the two must change
        // together.
        for (unsigned key = 0; key < row.keys.size(); ++key)
            if (row.keys[key] && key >= 12)
                o += "<score-instrument id=\"" + id + "-I" + number(key + 1) + "\"><instrument-name>Key " +
                     number(key) + "</instrument-name></score-instrument>\n";
        // A second pass over the keys, because MusicXML wants all score-instrument elements of a
        // part before its midi-instrument elements.
        for (unsigned key = 0; key < row.keys.size(); ++key)
            if (row.keys[key] && key >= 12)
                putMidi(o, id + "-I" + number(key + 1), row, static_cast<int>(key));
    }
    o += "</score-part>\n";
    put(score.out, o);
}

void putTime(std::string& o, const Meter& meter)
{
    // The denominator is stored as a power of two: 6/8 has denCode 3, and 1 << 3 gives 8.
    o += "<time><beats>" + number(meter.numerator) + "</beats><beat-type>" + number(1u << meter.denCode) +
         "</beat-type></time>";
}

// The elements follow the order the MusicXML schema demands: divisions, key, time, staves, clef.
// The clefs rest on what chooseStaves has set, so the part must be arranged first.
void putFirstAttributes(Score& score, const Part& part, const Bar& bar)
{
    std::string o = "<attributes><divisions>" + number(score.divisions) + "</divisions><key><fifths>" +
                    std::to_string(keysig::signatureOfKey(keyIndexOf(score))) + "</fifths><mode>major</mode></key>";
    putTime(o, bar.meter);
    if (part.staves > 1)
        o += "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef "
             "number=\"2\"><sign>F</sign><line>4</line></clef>";
    else if (part.drums)
        o += "<clef><sign>percussion</sign></clef>";
    else if (part.bassClef)
        o += "<clef><sign>F</sign><line>4</line></clef>";
    else
        o += "<clef><sign>G</sign><line>2</line></clef>";
    put(score.out, o + "</attributes>\n");
}

// A tempo change at a place counted in divisions from the start of the song, not of its measure.
struct Mark {
    std::uint64_t position;
    std::uint16_t bpm;
};

// The tempo map at its quantized places, for the first part.
std::vector<Mark> tempoMarks(Score& score, const Bars& bars, const Part& part, std::uint64_t end)
{
    TempoMap map(score.survey.tempo);
    score.losses.add(Loss::TempoOfBpm0, map.leftOut);
    std::vector<Mark> marks;
    for (const st_tempo20& entry : map.changes) {
        std::uint64_t at = quantizeTick(score, bars, part, entry.tick);
        // The end itself is outside: with an end of 96, a change at 96 has no measure to stand in
        // and is counted as lost.
        if (at < end)
            marks.push_back({at, entry.bpm});
        else
            score.losses.add(Loss::TempoAfterEnd);
    }
    return marks;
}

// Tempi are written ahead of the measure's notes, so one inside the measure needs an offset:
// position 108 in a bar starting at 96 gets 12. The test before it also keeps the unsigned
// subtraction from wrapping.
void putTempo(Score& score, const Part& part, const Bar& bar, const Mark& mark)
{
    std::string bpm = number(mark.bpm);
    std::string o =
        "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>" + bpm +
        "</per-minute></metronome></direction-type>";
    if (mark.position > bar.startDiv)
        o += "<offset sound=\"yes\">" + number(mark.position - bar.startDiv) + "</offset>";
    if (part.staves > 1)
        o += "<staff>1</staff>";
    put(score.out, o + "<sound tempo=\"" + bpm + "\"/></direction>\n");
}

}  // namespace

// A power of two shares no bit with the number below it: 16 & 15 is 0, but 12 & 11 is 8. Zero
// would pass that test, so it is refused by itself.
bool isGrid(std::uint16_t points)
{
    return points != 0 && points <= kLargestGrid && (points & (points - 1)) == 0;
}

bool isDrumRow(const TrackRow& row)
{
    return row.firstChannel == kDrumChannel && row.notesOffChannel == 0;
}

// Grid 0 gives 24 divisions to the quarter, which halves down to 3 and also splits into thirds.
// Other grids give at least 8, so a grid of 4 still counts in eighths of a quarter.
Score::Score(common::Conversion& c, const Settings& s)
    : conversion(c), settings(s), divisions(s.grid == 0 ? 24 : std::max<std::uint64_t>(s.grid, 8))
{
    out.attach(c.target.fd());
    // The conversion keeps a pointer to this object's own writer, so the score must stay where it
    // is for as long as that pointer is used.
    c.writer = &out;
}

Bars barsOf(const Score& score)
{
    MeasureMap map(score.survey.meter, score.settings.division);
    return Bars(map, score.settings.division, score.divisions);
}

// Must come before the parts, and once: it also counts the meter entries left out, which barsOf,
// taking a const score, does not record.
void writeHead(Score& score)
{
    MeasureMap map(score.survey.meter, score.settings.division);
    score.losses.add(Loss::NotAMeter, map.leftOut());
    put(score.out,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
        "<score-partwise version=\"4.0\">\n<work><work-title>" +
            titleOf(score) +
            "</work-title></work>\n<identification><encoding><software>wrkxml</software></encoding></identification>\n"
            "<part-list>\n");
    // Counts the rows that become parts, not all rows. writePart numbers by partsWritten, so the
    // parts must be written in this same row order for their ids to match the list.
    std::size_t index = 0;
    for (std::size_t row = 0; row < score.survey.tracks.size(); ++row)
        if (score.isPart[row])
            putScorePart(score, index++, score.survey.tracks[row]);
    // MusicXML needs a part: a song without notes has one without a name or a sound.
    if (index == 0)
        put(score.out, "<score-part id=\"" + partId(0) + "\"><part-name></part-name>\n<score-instrument id=\"" +
                           partId(0) + "-I1\"><instrument-name></instrument-name></score-instrument>\n</score-part>\n");
    put(score.out, "</part-list>\n");
}

// Writes one part from measure 1 to the score's last measure, so each part has the same number of
// measures however early its notes end.
void writePart(Score& score, const Bars& bars, Part& part)
{
    put(score.out, "<part id=\"" + partId(score.partsWritten) + "\">\n");
    // The instrument texts contain the part's id, so those of the part before can't be reused.
    part.instrumentTexts.clear();
    if (part.drums)
        for (std::size_t key = 0; key < kKeys; ++key)
            part.instruments[key] = part.instrumentTexts.add("<instrument id=\"" + partId(score.partsWritten) + "-I" +
                                                             number(key + 1) + "\"/>");
    Bar last = bars.at(score.lastMeasure);
    std::vector<Mark> marks;
    // Only the first part carries the tempi; for the others the list stays empty and the loop
    // below does nothing.
    if (score.partsWritten == 0)
        marks = tempoMarks(score, bars, part, last.startDiv + last.lengthDiv);
    std::size_t mark = 0;
    // One counter for each voice of each staff, starting at 0. It lives outside the measure loop
    // so that putMeasureVoices can carry on in the next measure from where it stopped.
    std::vector<std::size_t> next(static_cast<std::size_t>(part.staves * kVoicesPerStaff), 0);
    Meter before{};
    for (std::uint64_t m = 1; m <= score.lastMeasure; ++m) {
        Bar bar = bars.at(m);
        put(score.out, "<measure number=\"");
        putNumber(score.out, m);
        put(score.out, "\">\n");
        if (m == 1) {
            putFirstAttributes(score, part, bar);
        } else if (bar.meter.numerator != before.numerator || bar.meter.denCode != before.denCode) {
            std::string o = "<attributes>";
            putTime(o, bar.meter);
            put(score.out, o + "</attributes>\n");
        }
        before = bar.meter;
        // The index runs on across measures, so a mark is written once, in the first measure that
        // ends after it. This relies on the marks being in ascending order.
        for (; mark < marks.size() && marks[mark].position < bar.startDiv + bar.lengthDiv; ++mark)
            putTempo(score, part, bar, marks[mark]);
        putMeasureVoices(score, part, bar, next);
        put(score.out, "</measure>\n");
    }
    put(score.out, "</part>\n");
    // Raised last, since the ids above and the test for the first part use the number of parts
    // finished before this one.
    ++score.partsWritten;
}

}  // namespace wrkxml
