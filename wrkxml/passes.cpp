// The three passes over the work file. The second and third gather each
// track's notes from the records it is made of and take it whole at its last.
#include <algorithm>
#include <string>

#include "keysig/keysig.hpp"
#include "workfile/loop.hpp"
#include "wrkxml/score.hpp"

namespace wrkxml {

using namespace workfile;

namespace {

// MusicXML spells octaves 0 to 9: keys 12 (C0) to 127 (G9).
constexpr std::uint8_t kLowestKey = 12;
constexpr std::uint8_t kHighestKey = 127;

bool writable(std::uint8_t key)
{
    return key >= kLowestKey && key <= kHighestKey;
}

bool isPartNote(const st_event_20& e)
{
    return isNote(e.stat) && writable(e.data[0]);
}

bool allWritable(const TrackRow& row)
{
    return writable(row.lowKey) && writable(row.highKey);
}

// Whether a track events record is one of a part's, the part begun at its
// track's first record (the pass that writes it makes room for all its notes).
bool isPartRecord(Score& score, bool writing, TrackCursor::Step& step)
{
    if (!score.cursor.next(step) || !score.isPart[step.row])
        return false;
    Part& part = score.part;
    if (step.first) {
        part.events.clear();
        part.row = step.row;
        // Where the part may write every note of its track, the survey found its latest end.
        const TrackRow& row = score.survey.tracks[step.row];
        part.latestEnd = allWritable(row) ? row.endTick : 0;
        part.pruneAt = 0;
        part.firstStart = UINT64_MAX, part.lastEnd = 0;
        if (writing)
            part.events.reserve(row.notes);
    }
    return true;
}

// Quarters before a track's latest note end beyond which no note can end the
// score: a point moves less than a quarter, a note too short for its grid
// gains less than one, and a quarter's grid comes from its own points.
constexpr std::uint64_t kReachQuarters = 8;

// Whether a track cannot end the score: its notes all end, as the survey
// found (with those it cannot write), more than the reach before the latest
// end of a track whose notes are all writable, so each of them ends,
// quantized, before that track's last.
bool endsTooEarly(const Score& score, std::size_t row, std::uint64_t reach)
{
    return score.survey.tracks[row].endTick + reach < score.songEnd;
}

// Where the track's notes end, quantized: only those that end near its latest
// end count. As its records are read, a note is kept only if it ends near the
// latest end so far (from the first, the track's, where the survey knows it),
// and the kept notes are cut back to those whenever they have doubled: the
// latest end so far is never later than the track's, so they hold every note
// near that, and the last cut leaves those alone.
void reachOfTrack(Score& score, RecordBody& body)
{
    TrackCursor::Step step;
    if (!isPartRecord(score, false, step))
        return;
    Part& part = score.part;
    const std::uint64_t reach = kReachQuarters * score.settings.division;
    if (endsTooEarly(score, step.row, reach))
        return;
    auto endOf = [](const st_event_20& e) { return std::uint64_t{e.time} + e.dur; };
    std::uint64_t latest = part.latestEnd;
    forEachEvent(body, readTrackEventsHeadQuietly(body).numEvents, [&](const st_event_20& e) {
        if (!isPartNote(e))
            return;
        latest = std::max(latest, endOf(e));
        if (endOf(e) + reach >= latest)
            part.events.push_back(e);
    });
    part.latestEnd = latest;
    auto cut = [&] { std::erase_if(part.events, [&](const st_event_20& e) { return endOf(e) + reach < latest; }); };
    if (part.events.size() > part.pruneAt) {
        cut();
        part.pruneAt = 2 * part.events.size() + kEventBatch;
    }
    if (!step.last)
        return;
    cut();
    for (const st_event_20& e : part.events) {  // those kept
        part.firstStart = std::min<std::uint64_t>(part.firstStart, e.time);
        part.lastEnd = std::max(part.lastEnd, endOf(e));
    }
    Bars bars = barsOf(score);
    quantizePart(score, bars, part);
    for (const Note& note : part.notes)
        score.endDiv = std::max(score.endDiv, note.end);
}

void writeTrack(Score& score, RecordBody& body)
{
    TrackCursor::Step step;
    if (!isPartRecord(score, true, step))
        return;
    std::vector<st_event_20>& events = score.part.events;
    std::uint64_t unwritable = 0;
    std::uint64_t first = score.part.firstStart, last = score.part.lastEnd;
    forEachEvent(body, readTrackEventsHeadQuietly(body).numEvents, [&](const st_event_20& e) {
        if (!isNote(e.stat))
            return;
        if (writable(e.data[0])) {
            events.push_back(e);
            first = std::min<std::uint64_t>(first, e.time);
            last = std::max(last, std::uint64_t{e.time} + e.dur);
        } else
            ++unwritable;
    });
    score.part.firstStart = first, score.part.lastEnd = last;
    score.losses.add(Loss::KeyAbove127, unwritable);
    if (!step.last)
        return;
    Bars bars = barsOf(score);
    quantizePart(score, bars, score.part);
    sortNotes(score.part);
    score.part.drums = isDrumRow(score.survey.tracks[score.part.row]);
    arrangePart(score, score.part);
    writePart(score, bars, score.part);
}

// The part of a song without notes: a treble staff resting through measure 1.
void writeSilentPart(Score& score)
{
    score.part = Part{};
    arrangePart(score, score.part);
    writePart(score, barsOf(score), score.part);
}

void checkWritten(Score& score)
{
    if (score.out.failed())
        common::targetWriteFailed(score.conversion);
}

template <RecordReader<Score> reader>
constexpr auto kTrackReaders = [] {
    std::array<RecordReader<Score>, kEndRecord> readers{};
    readers.fill(passOver<Score>);
    readers[kTrackEvents] = reader;
    return readers;
}();

void readAgain(Score& score, const RecordLoop<Score>& loop)
{
    score.cursor.rewind();
    if (readRecordsAgain(score.conversion.source, score, loop) == RecordsEnd::Truncated)
        common::sourceEndedEarly(score.conversion, kTruncatedFile);
}

// The latest end of the tracks whose notes are all writable.
std::uint64_t songEndOf(const Score& score)
{
    std::uint64_t end = 0;
    for (std::size_t row = 0; row < score.survey.tracks.size(); ++row)
        if (score.isPart[row] && allWritable(score.survey.tracks[row]))
            end = std::max<std::uint64_t>(end, score.survey.tracks[row].endTick);
    return end;
}

}  // namespace

void surveyScore(Score& score)
{
    if (surveySong(score.conversion.source, score.survey, EventCuts::Tell) == RecordsEnd::Truncated)
        common::sourceEndedEarly(score.conversion, kTruncatedFile);
    for (const TrackRow& row : score.survey.tracks) {
        score.isPart.push_back(row.notes > 0);
        score.losses.add(Loss::NotANote, row.events - row.notes);
    }
    if (score.survey.haveVars && score.survey.keySig >= keysig::kKeyCount)
        score.losses.add(Loss::KeyAbove11);
    makeTexts(score);
}

void measureScore(Score& score)
{
    score.songEnd = songEndOf(score);
    readAgain(score, {kTrackReaders<reachOfTrack>});
    score.lastMeasure = score.endDiv == 0 ? 1 : barsOf(score).holdingDiv(score.endDiv - 1).number;
    if (score.lastMeasure > kMostMeasures)
        common::refuseConversion(score.conversion, "The score of " + score.conversion.names.source + " would take " +
                                                       std::to_string(score.lastMeasure) + " measures; it may take " +
                                                       std::to_string(kMostMeasures));
}

void writeScore(Score& score)
{
    writeHead(score);
    readAgain(score, {kTrackReaders<writeTrack>, checkWritten});
    if (score.partsWritten == 0)
        writeSilentPart(score);
    put(score.out, "</score-partwise>\n");
}

int keyIndexOf(const Score& score)
{
    return score.survey.haveVars && score.survey.keySig < keysig::kKeyCount ? score.survey.keySig : 0;
}

}  // namespace wrkxml
