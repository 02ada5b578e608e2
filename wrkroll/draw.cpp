/*
 * Draws a surveyed song as an SVG picture, one rectangle per note. planRoll comes first: it
 * settles the title, the layout and two tables of ready-made text, one by key and one by velocity.
 * drawHead then opens the svg element and draws the grid, drawTracks reads the records again and
 * joins the ready pieces with each note's position and width, and drawLegend lists the tracks and
 * closes the element. All of them work on one Roll, whose survey must be complete before planning.
 */
#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/console.hpp"
#include "workfile/loop.hpp"
#include "workfile/read.hpp"
#include "wrkroll/grid.hpp"
#include "wrkroll/roll.hpp"
#include "wrkroll/svg.hpp"
#include "xml/text.hpp"

namespace wrkroll {

using namespace workfile;
using xml::appendLatin1;
using xml::appendUtf8;
using xml::shownLength;

namespace {

// The colours of the tracks, in file order, repeating.
constexpr std::string_view kPalette[] = {
    "#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4", "#42d4f4", "#f032e6", "#469990",
    "#9a6324", "#800000", "#808000", "#000075", "#808080", "#ffe119", "#bfef45", "#000000",
};
constexpr std::size_t kColours = std::size(kPalette);

constexpr std::uint64_t kTitleBaseline = 22 * kPixel;
constexpr std::uint64_t kNoNotesBaseline = 72 * kPixel;
constexpr std::uint64_t kSwatch = 12 * kPixel;
constexpr std::uint64_t kLegendBaseline = 10 * kPixel;  // below the top of its row

// Opacity grows linearly with velocity: 0.25 at 1, 1 at 127; 0 counts as 1, above 127 as 127.
std::string opacityOf(unsigned velocity)
{
    // Counted in thousandths, the 63 rounding to the nearest: velocity 64 gives (31500 + 47250 +
    // 63) / 126 = 625.
    unsigned thousandths = (250 * 126 + 750 * (std::max(velocity, 1u) - 1) + 63) / 126;
    if (thousandths == 1000)
        return "1";
    std::string text = "0.";
    // Takes the hundreds digit, then shifts the rest up, and stops when nothing is left, so no
    // trailing zeros appear: 250 writes 2, becomes 500, writes 5, becomes 0, which makes 0.25.
    for (unsigned digits = thousandths; digits != 0; digits = digits % 100 * 10)
        text += static_cast<char>('0' + digits / 100);
    return text;
}

std::string_view colourOf(std::size_t row)
{
    // Row 16 starts again with the colour of row 0. Notes and legend both ask here by row, which
    // keeps a swatch in the colour of its track.
    return kPalette[row % kColours];
}

std::string legendLine(const Survey& survey, const TrackRow& track)
{
    // Gives for instance "Track 3: Bass (1 note)", or "Track 3 (0 notes)" without a name. planRoll
    // measures the same text that drawLegend writes, so a change here reaches the layout too.
    std::string text = "Track " + std::to_string(track.tnum);
    const std::string& name = survey.name1Of(track.tnum);
    if (!name.empty()) {
        text += ": ";
        appendLatin1(text, name);
    }
    text += " (" + std::to_string(track.notes) + (track.notes == 1 ? " note)" : " notes)");
    return text;
}

char* copy(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* paste(char* at, const Piece& piece)
{
    // Copies the full fixed size, which needs no length at run time, but moves on by the length
    // only; the next piece overwrites the surplus. The target must therefore have Piece::kSize
    // bytes free, however short the text.
    std::memcpy(at, piece.text, Piece::kSize);
    return at + piece.length;
}

Piece pieceOf(std::string_view text)
{
    Piece piece;
    // Text beyond Piece::kSize is cut off without a word, so the strings planRoll builds have to
    // fit.
    piece.length = std::min(text.size(), Piece::kSize);
    std::memcpy(piece.text, text.data(), piece.length);
    return piece;
}

constexpr std::string_view kNoteStart = "<rect x=\"";
// The room a note's text takes at most, its pieces copied whole.
constexpr std::size_t kNoteRoom = kNoteStart.size() + 2 * kLongestLength + 2 * Piece::kSize;

// One note's rectangle, written straight into the batch of the notes being
// drawn: the song's millions of notes are most of the picture.
char* drawNote(char* p, const Roll& roll, const st_event_20& note)
{
    const Scale& scale = roll.layout.scale;
    p = copy(p, kNoteStart);
    p = putLength(p, kRollLeft + scale.length(note.time));
    p = paste(p, roll.rowOfKey[note.data[0]]);
    // At least one pixel wide, so that a note of length 0 can still be seen.
    p = putLength(p, std::max(scale.length(note.dur), kPixel));
    return paste(p, roll.restOfVelocity[std::min<std::uint8_t>(note.data[1], 127)]);
}

// The notes' text gathered and sent on a few kilobytes at a time, a size
// that the C library still copies into the file's buffer in vector moves.
class NoteBatch {
public:
    explicit NoteBatch(Roll& roll) : roll_(roll) {}

    void draw(const st_event_20& note)
    {
        // Checked before the note is drawn, as drawNote itself knows no bounds. kNoteRoom counts
        // both pieces at full size because paste writes them so.
        if (static_cast<std::size_t>(std::end(text_) - end_) < kNoteRoom)
            flush();
        end_ = drawNote(end_, roll_, note);
    }
    void flush()
    {
        roll_.svg.write(text_, static_cast<std::size_t>(end_ - text_));
        end_ = text_;
    }

private:
    Roll& roll_;
    char text_[1 << 12];
    char* end_ = text_;
};

void drawTrack(Roll& roll, RecordBody& body)
{
    // The survey has told a record that holds fewer events than it announces.
    TrackEventsHead head = readTrackEventsHeadQuietly(body);
    TrackCursor::Step step;
    // Only the row is used of the step, so a track made of several records gets a group for each,
    // all in one colour.
    if (!roll.cursor.next(step))
        return;
    put(roll, "<g class=\"track\" fill=\"");
    put(roll, colourOf(step.row));
    put(roll, "\">\n");
    NoteBatch batch(roll);
    forEachEvent(body, head.numEvents, [&batch](const st_event_20& event) {
        if (isNote(event.stat))
            batch.draw(event);
    });
    // NoteBatch does not flush when it is destroyed: without this call the last notes would be
    // lost, and after the closing tag they would stand outside their group.
    batch.flush();
    put(roll, "</g>\n");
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
    readers.fill(passOver<Roll>);
    readers[kTrackEvents] = drawTrack;
    return readers;
}();

void tellReducedScale(const Roll& roll)
{
    const Layout& l = roll.layout;
    std::string asked, drawn;
    appendLength(asked, l.asked.length(roll.survey.endTick));
    // The scale is in pixels per tick, so the division makes it pixels per quarter note, and
    // kPixel brings it to the unit appendLength takes.
    appendLength(drawn, l.scale.num * roll.settings.division * kPixel / l.scale.den);
    common::err().print(
        "wrkroll: the roll would be %s pixels wide, more than %u: drawn at %s pixels per quarter note\n", asked,
        kWidestRoll / kPixel, drawn);
}

}  // namespace

void planRoll(Roll& roll)
{
    appendUtf8(roll.title, roll.conversion.names.source);
    std::size_t longest = 0;
    for (const TrackRow& track : roll.survey.tracks)
        longest = std::max(longest, shownLength(legendLine(roll.survey, track)));
    roll.layout = planPicture(roll.survey, shownLength(roll.title), longest, roll.settings);
    if (roll.layout.reduced)
        tellReducedScale(roll);
    // A stored key is a whole byte, so the table has 256 entries and drawNote can index it
    // unchecked. Keys outside the rows shown fall on the lowest or the highest row.
    for (int key = 0; key < 256; ++key) {
        // Begins by closing the x value and ends by opening the width value, as drawNote puts a
        // number on either side; the velocity's piece closes the width in the same way.
        std::string row = "\" y=\"";
        appendLength(row, roll.layout.rowTop(std::clamp(key, roll.layout.lowRow, roll.layout.highRow)));
        row += "\" width=\"";
        roll.rowOfKey[static_cast<std::size_t>(key)] = pieceOf(row);
    }
    for (unsigned velocity = 0; velocity < 128; ++velocity) {
        std::string rest = "\" height=\"";
        appendLength(rest, kRowHeight);
        rest += "\" opacity=\"";
        rest += opacityOf(velocity);
        rest += "\"/>\n";
        roll.restOfVelocity[velocity] = pieceOf(rest);
    }
}

void drawHead(Roll& roll)
{
    const Layout& l = roll.layout;
    std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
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
    // Without a roll there is no grid to draw; the svg element stays open here too, for drawLegend
    // to close.
    if (!l.hasRoll) {
        head += "<text class=\"no-notes\"";
        attribute(head, "x", kTextLeft);
        attribute(head, "y", kNoNotesBaseline);
        head += " font-size=\"14\">no notes</text>\n";
        put(roll, head);
        return;
    }
    put(roll, head);
    drawGrid(roll);
}

void drawTracks(Roll& roll)
{
    if (readRecordsAgain(roll.conversion.source, roll, {kDrawReaders, checkWritten}) == RecordsEnd::Truncated)
        common::sourceEndedEarly(roll.conversion, kTruncatedFile);
}

void drawLegend(Roll& roll)
{
    const Layout& l = roll.layout;
    std::string legend = "<g class=\"legend\" font-size=\"11\">\n";
    // Goes by the survey's tracks, so a track without notes has its line as well.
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
