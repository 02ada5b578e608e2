#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/console.hpp"
#include "workfile/loop.hpp"
#include "workfile/maps.hpp"
#include "workfile/read.hpp"
#include "wrkroll/measures.hpp"
#include "wrkroll/roll.hpp"
#include "wrkroll/xmltext.hpp"

namespace wrkroll {

using namespace workfile;

namespace {

// The colours of the track events records, in file order, repeating.
constexpr std::string_view kPalette[] = {
    "#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4", "#42d4f4", "#f032e6", "#469990",
    "#9a6324", "#800000", "#808000", "#000075", "#808080", "#ffe119", "#bfef45", "#000000",
};
constexpr std::size_t kColours = std::size(kPalette);

constexpr std::uint64_t kTitleBaseline = 22 * kPixel;
constexpr std::uint64_t kTempoBaseline = 38 * kPixel;
constexpr std::uint64_t kNumberBaseline = 54 * kPixel;
constexpr std::uint64_t kNoNotesBaseline = 72 * kPixel;
constexpr std::uint64_t kOctaveNameGap = 4 * kPixel;   // between an octave's name and the roll
constexpr std::uint64_t kNumberOffset = 2 * kPixel;    // a measure number stands right of its barline
// Marks closer than these are thinned: barlines would touch, numbers overlap.
constexpr std::uint64_t kBarlineGap = 2 * kPixel;
constexpr std::uint64_t kDigitWidth = 6 * kPixel;
constexpr std::uint64_t kNumberGap = 4 * kPixel;
constexpr std::uint64_t kMeasuresPerNumber = 4;
constexpr std::size_t kBarlinesPerPath = 1000;
constexpr std::uint64_t kSwatch = 12 * kPixel;
constexpr std::uint64_t kLegendBaseline = 10 * kPixel;  // below the top of its row
constexpr std::size_t kFlushAt = 1 << 16;
constexpr std::string_view kQuarterNote = "\xE2\x99\xA9";  // U+2669

// Opacity grows linearly with velocity: 0.25 at 1, 1 at 127; 0 counts as 1, above 127 as 127.
struct Opacity {
    char text[6] = {};
    std::size_t length = 0;
};
constexpr auto kOpacity = [] {
    std::array<Opacity, 128> table{};
    for (unsigned v = 1; v < 128; ++v) {
        unsigned thousandths = (250 * 126 + 750 * (v - 1) + 63) / 126;
        Opacity& o = table[v];
        if (thousandths == 1000) {
            o.text[o.length++] = '1';
            continue;
        }
        o.text[o.length++] = '0';
        o.text[o.length++] = '.';
        for (unsigned digits = thousandths; digits != 0; digits = digits % 100 * 10)
            o.text[o.length++] = static_cast<char>('0' + digits / 100);
    }
    table[0] = table[1];
    return table;
}();

const Opacity& opacityOf(std::uint8_t velocity)
{
    return kOpacity[std::min<std::uint8_t>(velocity, 127)];
}

std::string_view colourOf(std::size_t row)
{
    return kPalette[row % kColours];
}

void put(Roll& roll, std::string_view text)
{
    roll.svg.write(text.data(), text.size());
}

// Sends what a string has gathered once it is long, so that memory stays small.
void putWhenLong(Roll& roll, std::string& text)
{
    if (text.size() < kFlushAt)
        return;
    put(roll, text);
    text.clear();
}

void attribute(std::string& out, std::string_view name, std::uint64_t hundredths)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendLength(out, hundredths);
    out += '"';
}

void textElement(std::string& out, std::uint64_t x, std::uint64_t y, std::string_view text)
{
    out += "<text";
    attribute(out, "x", x);
    attribute(out, "y", y);
    out += '>';
    out += text;
    out += "</text>\n";
}

std::string legendLine(const Survey& survey, const TrackRow& track)
{
    std::string text = "Track " + std::to_string(track.tnum);
    const std::string& name = survey.nameOf(track.tnum);
    if (!name.empty()) {
        text += ": ";
        appendLatin1(text, name);
    }
    text += " (" + std::to_string(track.notes) + (track.notes == 1 ? " note)" : " notes)");
    return text;
}

// "C4" for key 60, "C-1" for key 0.
std::string octaveName(int key)
{
    return "C" + std::to_string(key / 12 - 1);
}

std::uint64_t digitsOf(std::uint64_t n)
{
    std::uint64_t digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

std::uint64_t xOfTick(const Roll& roll, std::uint64_t tick)
{
    return kRollLeft + roll.layout.scale.length(tick);
}

void drawOctaves(Roll& roll)
{
    const Layout& l = roll.layout;
    std::string lines = "<g class=\"octaves\" stroke=\"#000000\" stroke-opacity=\"0.15\">\n";
    std::string names = "<g class=\"octave-names\" font-size=\"9\" text-anchor=\"end\" fill=\"#444444\">\n";
    int first = l.lowRow <= 0 ? 0 : (l.lowRow + 11) / 12 * 12;
    for (int key = first; key <= l.highRow; key += 12) {
        std::uint64_t middle = l.rowTop(key) + kRowHeight / 2;
        lines += "<line";
        attribute(lines, "x1", kRollLeft);
        attribute(lines, "y1", middle);
        attribute(lines, "x2", kRollLeft + l.rollWidth);
        attribute(lines, "y2", middle);
        lines += "/>\n";
        textElement(names, kRollLeft - kOctaveNameGap, l.rowTop(key) + kRowHeight, octaveName(key));
    }
    put(roll, lines + "</g>\n" + names + "</g>\n");
}

// A barline at the start of every measure after the first up to the end of
// the roll, at its tick rounded down; one closer than kBarlineGap to the
// last one drawn is left out.
void drawBarlines(Roll& roll, const MeasureWalk& walk)
{
    const Layout& l = roll.layout;
    const std::uint64_t end32 = (static_cast<std::uint64_t>(roll.survey.endTick) + 1) * 32;
    std::string path;
    std::size_t drawn = 0;
    for (std::uint64_t m = 2;;) {
        std::uint64_t start32 = walk.start32(m);
        if (start32 >= end32)
            break;
        std::uint64_t x = l.scale.length(start32 / 32);
        // Paths of a bounded length, for readers that limit an attribute's size.
        if (drawn % kBarlinesPerPath == 0) {
            if (drawn > 0)
                path += "\"/>\n";
            path += "<path class=\"barlines\" stroke=\"#000000\" stroke-opacity=\"0.3\" fill=\"none\" d=\"";
        }
        path += 'M';
        appendLength(path, kRollLeft + x);
        path += ' ';
        appendLength(path, kRollTop);
        path += 'v';
        appendLength(path, l.rollHeight);
        ++drawn;
        putWhenLong(roll, path);
        m = walk.firstFrom(m + 1, l.scale.firstTickAt(x + kBarlineGap) * 32);
    }
    if (drawn > 0)
        path += "\"/>\n";
    put(roll, path);
}

// The numbers 1, 5, 9, ... above the measures that begin before the end of
// the roll; a number that would overlap the last one written is left out.
void drawMeasureNumbers(Roll& roll, const MeasureWalk& walk)
{
    const Layout& l = roll.layout;
    const std::uint64_t end32 = static_cast<std::uint64_t>(roll.survey.endTick) * 32;
    std::string numbers = "<g class=\"measure-numbers\" font-size=\"10\" fill=\"#444444\">\n";
    for (std::uint64_t m = 1, start32 = 0;;) {
        std::uint64_t x = l.scale.length(start32 / 32);
        textElement(numbers, kRollLeft + x + kNumberOffset, kNumberBaseline, std::to_string(m));
        putWhenLong(roll, numbers);
        std::uint64_t clear = x + digitsOf(m) * kDigitWidth + kNumberGap;
        m = walk.firstFrom(m + 1, l.scale.firstTickAt(clear) * 32);
        m += (kMeasuresPerNumber - (m - 1) % kMeasuresPerNumber) % kMeasuresPerNumber;
        start32 = walk.start32(m);
        if (start32 >= end32)
            break;
    }
    put(roll, numbers + "</g>\n");
}

// Every tempo of the map within the roll, as "♩=96" above its tick.
void drawTempi(Roll& roll)
{
    TempoMap tempo(roll.survey.tempo);
    std::string labels = "<g class=\"tempi\" font-size=\"10\" fill=\"#993300\">\n";
    for (const st_tempo20& change : tempo.changes) {
        if (change.tick > roll.survey.endTick)
            break;
        textElement(labels, xOfTick(roll, change.tick), kTempoBaseline,
                    std::string(kQuarterNote) + "=" + std::to_string(change.bpm));
        putWhenLong(roll, labels);
    }
    put(roll, labels + "</g>\n");
}

char* copy(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// One note's rectangle, written straight into a small buffer: the song's
// millions of notes are most of the picture.
void drawNote(Roll& roll, const st_event_20& note)
{
    const Scale& scale = roll.layout.scale;
    const std::string& row = roll.rowOfKey[note.data[0]];
    const Opacity& opacity = opacityOf(note.data[1]);
    char buffer[128];
    char* p = copy(buffer, "<rect x=\"");
    p = putLength(p, kRollLeft + scale.length(note.time));
    p = copy(p, "\" y=\"");
    p = copy(p, row);
    p = copy(p, "\" width=\"");
    p = putLength(p, std::max(scale.length(note.dur), kPixel));
    p = copy(p, "\" height=\"");
    p = putLength(p, kRowHeight);
    p = copy(p, "\" opacity=\"");
    p = copy(p, {opacity.text, opacity.length});
    p = copy(p, "\"/>\n");
    roll.svg.write(buffer, static_cast<std::size_t>(p - buffer));
}

void drawTrack(Roll& roll, RecordBody& body)
{
    // The count the record announces; the survey holds the count its body holds.
    readWord(body);
    readWord(body);
    if (roll.nextTrack >= roll.survey.tracks.size())
        return;
    std::size_t row = roll.nextTrack++;
    put(roll, "<g class=\"track\" fill=\"");
    put(roll, colourOf(row));
    put(roll, "\">\n");
    for (unsigned k = 0; k < roll.survey.tracks[row].events; ++k) {
        st_event_20 event = readEvent(body);
        if (isNote(event.stat))
            drawNote(roll, event);
    }
    put(roll, "</g>\n");
}

void passOver(Roll&, RecordBody&) {}

void truncated(Roll& roll)
{
    truncatedWorkFile(roll.conversion);
}

// A write that failed ends the run as soon as its record is done.
void checkWritten(Roll& roll)
{
    if (roll.svg.failed())
        common::targetWriteFailed(roll.conversion);
}

// The second pass draws the track events records and passes over every
// other record: the survey has said what there was to say about them.
constexpr auto kDrawReaders = [] {
    std::array<RecordReader<Roll>, kEndRecord> readers{};
    readers.fill(passOver);
    readers[kTrackEvents] = drawTrack;
    return readers;
}();

void tellReducedScale(const Roll& roll)
{
    const Layout& l = roll.layout;
    std::string asked, drawn;
    appendLength(asked, l.asked.length(roll.survey.endTick));
    appendLength(drawn, l.scale.num * roll.settings.division * kPixel / l.scale.den);
    common::err().print("wrkroll: the roll would be %s pixels wide, more than %u: drawn at %s pixels per quarter note\n",
                        asked, kWidestRoll / kPixel, drawn);
}

}  // namespace

void readTwice(common::Conversion& c)
{
    if (!c.source.makeRewindable())
        truncatedWorkFile(c);
}

void planRoll(Roll& roll)
{
    appendUtf8(roll.title, roll.conversion.names.source);
    std::size_t longest = 0;
    for (const TrackRow& track : roll.survey.tracks)
        longest = std::max(longest, shownLength(legendLine(roll.survey, track)));
    roll.layout = planPicture(roll.survey, shownLength(roll.title), longest, roll.settings);
    if (roll.layout.reduced)
        tellReducedScale(roll);
    for (int key = 0; key < 256; ++key)
        appendLength(roll.rowOfKey[key], roll.layout.rowTop(std::clamp(key, roll.layout.lowRow, roll.layout.highRow)));
}

void drawHead(Roll& roll)
{
    const Layout& l = roll.layout;
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
    attribute(head, "width", l.width);
    attribute(head, "height", l.height);
    head += " viewBox=\"0 0 ";
    appendLength(head, l.width);
    head += ' ';
    appendLength(head, l.height);
    head += "\" font-family=\"sans-serif\">\n<title>" + roll.title + "</title>\n<rect class=\"paper\"";
    attribute(head, "width", l.width);
    attribute(head, "height", l.height);
    head += " fill=\"#ffffff\"/>\n<text class=\"title\"";
    attribute(head, "x", kTextLeft);
    attribute(head, "y", kTitleBaseline);
    head += " font-size=\"14\" font-weight=\"bold\">" + roll.title + "</text>\n";
    if (!l.hasRoll) {
        head += "<text class=\"no-notes\"";
        attribute(head, "x", kTextLeft);
        attribute(head, "y", kNoNotesBaseline);
        head += " font-size=\"14\">no notes</text>\n";
        put(roll, head);
        return;
    }
    put(roll, head);
    MeasureMap measures(roll.survey.meter, roll.settings.division);
    MeasureWalk walk(measures);
    drawOctaves(roll);
    drawBarlines(roll, walk);
    drawMeasureNumbers(roll, walk);
    drawTempi(roll);
}

void drawTracks(Roll& roll)
{
    common::InFile& source = roll.conversion.source;
    if (!source.rewind() || readQuimbalaHeader(source) == 0)
        truncatedWorkFile(roll.conversion);
    readRecords(source, roll, {kDrawReaders, truncated, checkWritten});
}

void drawLegend(Roll& roll)
{
    const Layout& l = roll.layout;
    std::string legend = "<g class=\"legend\" font-size=\"11\">\n";
    for (std::size_t row = 0; row < roll.survey.tracks.size(); ++row) {
        std::uint64_t top = l.legendTop + row * kLegendRow;
        legend += "<rect class=\"swatch\"";
        attribute(legend, "x", kTextLeft);
        attribute(legend, "y", top);
        attribute(legend, "width", kSwatch);
        attribute(legend, "height", kSwatch);
        legend += " fill=\"";
        legend += colourOf(row);
        legend += "\"/>\n";
        textElement(legend, kLegendTextLeft, top + kLegendBaseline, legendLine(roll.survey, roll.survey.tracks[row]));
        putWhenLong(roll, legend);
    }
    put(roll, legend + "</g>\n</svg>\n");
}

}  // namespace wrkroll
