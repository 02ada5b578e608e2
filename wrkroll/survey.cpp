/*
 * Gathers in one pass over the records what the picture's size, legend and maps depend on.
 * readRecords picks a reader from kReaders by record ID, and the readers add to the one Survey
 * they reach through SurveyPass. A track events record yields both a row of its own and, note by
 * note, the key range and the last tick.
 */
#include "wrkroll/survey.hpp"

#include <algorithm>

#include "workfile/loop.hpp"
#include "workfile/read.hpp"

namespace wrkroll {

using namespace workfile;

namespace {

constexpr std::uint8_t kNoteKind = 0x90;

struct SurveyPass {
    common::Conversion& conversion;
    Survey& survey;
};

void takeTrackStats(SurveyPass& pass, RecordBody& body)
{
    TrackStats track = readTrackStatsBody(body);
    pass.survey.names[track.tnum] = std::move(track.name1);
}

void takeNote(Survey& survey, const st_event_20& event)
{
    ++survey.notes;
    // lowKey starts at 255 and highKey at 0, so a first note of key 60 sets both to 60. Without
    // notes they stay crossed, so check the note count before using them.
    survey.lowKey = std::min(survey.lowKey, event.data[0]);
    survey.highKey = std::max(survey.highKey, event.data[0]);
    survey.lastStart = std::max(survey.lastStart, event.time);
    // The note that starts last need not end last: one at tick 0 lasting 960 outlasts one at 480
    // lasting 120.
    survey.endTick = std::max(survey.endTick, event.time + event.dur);
}

void takeTrackEvents(SurveyPass& pass, RecordBody& body)
{
    TrackEventsHead head = readTrackEventsHead(body);
    TrackRow row{head.tnum, head.numEvents, 0};
    readEvents(body, head.numEvents, [&](std::span<const st_event_20> events) {
        for (const st_event_20& event : events) {
            if (isNote(event.stat)) {
                ++row.notes;
                takeNote(pass.survey, event);
            }
        }
    });
    // Added once all events are counted, and even when none is a note, so rows match the records
    // one to one.
    pass.survey.tracks.push_back(row);
}

void takeTempoMap(SurveyPass& pass, RecordBody& body)
{
    std::uint16_t count = readTempoCount(body);
    for (unsigned k = 0; k < count; ++k)
        pass.survey.tempo.push_back(readTempo(body));
}

void takeMeterMap(SurveyPass& pass, RecordBody& body)
{
    std::uint16_t count = readMeterCount(body);
    for (unsigned k = 0; k < count; ++k)
        pass.survey.meter.push_back(readMeter(body));
}

// The settings, sysex buffers, regions, comments and track offsets have no
// place in the picture.
constexpr RecordReader<SurveyPass> passOver = workfile::passOver<SurveyPass>;

// Readers by record ID; IDs without a reader are unknown.
constexpr RecordReader<SurveyPass> kReaders[10] = {
    nullptr,  takeTrackStats, takeTrackEvents, passOver, takeTempoMap,
    takeMeterMap, passOver,   passOver,        passOver, passOver,
};

}  // namespace

bool isNote(std::uint8_t stat)
{
    // The low four bits play no part: 0x93 is a note just as 0x90 is.
    return (stat & 0xF0) == kNoteKind;
}

const std::string& Survey::nameOf(std::uint16_t tnum) const
{
    // Static because a reference to it is returned and must stay valid after the call.
    static const std::string kNone;
    auto found = names.find(tnum);
    return found == names.end() ? kNone : found->second;
}

void surveyRecords(common::Conversion& c, Survey& survey)
{
    SurveyPass pass{c, survey};
    if (readRecords(c.source, pass, {kReaders}) == RecordsEnd::Truncated)
        common::sourceEndedEarly(c, kTruncatedFile);
}

}  // namespace wrkroll
