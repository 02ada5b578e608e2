// The three passes over the work file. The second and third gather each
// track's notes from the records it is made of and take it whole at its last.
#include <algorithm>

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

// The notes of a part's record; on the last record of the track, true.
bool gatherPart(Score& score, RecordBody& body, bool counting)
{
    TrackCursor::Step step;
    if (!score.cursor.next(step) || !score.isPart[step.row])
        return false;
    TrackEventsHead head = readTrackEventsHeadQuietly(body);
    if (step.first) {
        score.part.events.clear();
        score.part.row = step.row;
    }
    readEvents(body, head.numEvents, [&](std::span<const st_event_20> events) {
        for (const st_event_20& e : events) {
            if (!isNote(e.stat))
                continue;
            if (!writable(e.data[0])) {
                score.losses.add(Loss::KeyAbove127, counting);
            } else {
                score.part.events.push_back(e);
            }
        }
    });
    return step.last;
}

void reachOfTrack(Score& score, RecordBody& body)
{
    if (!gatherPart(score, body, false))
        return;
    Bars bars = barsOf(score);
    quantizePart(score, bars, score.part);
    for (const Note& note : score.part.notes)
        score.endDiv = std::max(score.endDiv, note.end);
}

void writeTrack(Score& score, RecordBody& body)
{
    if (!gatherPart(score, body, true))
        return;
    Bars bars = barsOf(score);
    quantizePart(score, bars, score.part);
    score.part.drums = isDrumRow(score.survey.tracks[score.part.row]);
    arrangePart(score, score.part);
    writePart(score, bars, score.part);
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
}

void measureScore(Score& score)
{
    readAgain(score, {kTrackReaders<reachOfTrack>});
    score.lastMeasure = score.endDiv == 0 ? 1 : barsOf(score).holdingDiv(score.endDiv - 1).number;
}

void writeScore(Score& score)
{
    writeHead(score);
    readAgain(score, {kTrackReaders<writeTrack>, checkWritten});
    score.pending += "</score-partwise>\n";
    flush(score, true);
}

int keyIndexOf(const Score& score)
{
    return score.survey.haveVars && score.survey.keySig < keysig::kKeyCount ? score.survey.keySig : 0;
}

}  // namespace wrkxml
