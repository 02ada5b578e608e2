/*
 * Gathers a song into a Survey in one pass: readRecords hands each body to the reader that
 * kReaders holds for its ID. The readers share a SurveyPass, whose flags tell whether one track
 * events record directly follows another, which is what joins records into one TrackRow. The
 * song's note totals are made from the rows only after the last record. TrackCursor later replays
 * the same grouping from the rows' record counts alone.
 */
#include "workfile/survey.hpp"

#include <algorithm>

#include "workfile/read.hpp"

namespace workfile {

namespace {

struct SurveyPass {
    Survey& survey;
    EventCuts cuts;
    NoteTallies tallies;
    bool afterTrackEvents = false;  // the record before was a track events record
    bool sawTrackEvents = false;    // the record just read was one
};

void takeTrackStats(SurveyPass& pass, RecordBody& body)
{
    TrackStats track = readTrackStatsBody(body);
    pass.survey.names[track.tnum] = {std::move(track.name1), std::move(track.name2)};
}

void takeNote(TrackRow& row, const st_event_20& event)
{
    std::uint8_t channel = event.stat & kChannelMask;
    // Tests the count before this note, so the first note sets the channel: channels 2, 2, 5 give
    // firstChannel 2 and notesOffChannel 1.
    if (row.notes++ == 0)
        row.firstChannel = channel;
    else if (channel != row.firstChannel)
        ++row.notesOffChannel;
    std::uint8_t key = event.data[0];
    // The data byte can be 128 or more, for which set would throw; such a key still counts in
    // lowKey and highKey.
    if (key < row.keys.size())
        row.keys.set(key);
    row.lowKey = std::min(row.lowKey, key);
    row.highKey = std::max(row.highKey, key);
    // The last note to start need not end last: 480 ticks from 0 outlast 120 from 240.
    row.endTick = std::max(row.endTick, event.time + event.dur);
    row.lastStart = std::max(row.lastStart, event.time);
}

void takeEvent(TrackRow& row, const st_event_20& event)
{
    if (isNote(event.stat))
        takeNote(row, event);
    else if ((event.stat & kKindMask) == kProgramKind && row.firstProgram == kNoProgram)
        row.firstProgram = event.data[0];
}

// The song's notes from those of its tracks.
void addUpNotes(Survey& survey)
{
    for (const TrackRow& row : survey.tracks) {
        survey.notes += row.notes;
        if (row.notes == 0)
            continue;
        survey.lowKey = std::min(survey.lowKey, row.lowKey);
        survey.highKey = std::max(survey.highKey, row.highKey);
        survey.lastStart = std::max(survey.lastStart, row.lastStart);
        survey.endTick = std::max(survey.endTick, row.endTick);
    }
}

// The row of a track events record: the one before when it continues that track.
TrackRow& rowOf(SurveyPass& pass, std::uint16_t tnum)
{
    auto& tracks = pass.survey.tracks;
    // Track 3 twice, a tempo map, then track 3 again make two rows, of 2 records and 1. The
    // reference returned holds until the next row is added.
    if (!pass.afterTrackEvents || tracks.empty() || tracks.back().tnum != tnum) {
        tracks.emplace_back();
        tracks.back().tnum = tnum;
    }
    return tracks.back();
}

void takeTrackEvents(SurveyPass& pass, RecordBody& body)
{
    TrackEventsHead head = pass.cuts == EventCuts::Tell ? readTrackEventsHead(body) : readTrackEventsHeadQuietly(body);
    TrackRow& row = rowOf(pass, head.tnum);
    ++row.records;
    row.events += head.numEvents;
    // Set before the early return, since runs are joined under NoteTallies::Skip too.
    pass.sawTrackEvents = true;
    if (pass.tallies == NoteTallies::Skip)
        return;
    // The row is tallied in a copy of its own, which no store of the loop
    // can reach, so that its fields stay in registers.
    TrackRow tally = row;
    forEachEvent(body, head.numEvents, [&tally](const st_event_20& event) { takeEvent(tally, event); });
    // The copy started from the row's values, so a continued track adds to its earlier records.
    row = tally;
}

void takeVars(SurveyPass& pass, RecordBody& body)
{
    pass.survey.haveVars = true;
    pass.survey.keySig = readVars(body).KeySig;
}

void takeTempoMap(SurveyPass& pass, RecordBody& body)
{
    for (unsigned k = readTempoCount(body); k > 0; --k)
        pass.survey.tempo.push_back(readTempo(body));
}

void takeMeterMap(SurveyPass& pass, RecordBody& body)
{
    for (unsigned k = readMeterCount(body); k > 0; --k)
        pass.survey.meter.push_back(readMeter(body));
}

void takeSysex(SurveyPass& pass, RecordBody& body)
{
    SysexHead head = readSysexHead(body);
    if (head.autosend == 0) {
        ++pass.survey.sysexNotSent;
        return;
    }
    std::string data(head.len, '\0');
    body.read(data.data(), data.size());
    pass.survey.sysexSent.push_back(std::move(data));
}

// Any record but a track events record ends the track before it.
void afterRecord(SurveyPass& pass)
{
    // Moves the flags on by one record; without the reset, a tempo map between two track events
    // records would not part them.
    pass.afterTrackEvents = pass.sawTrackEvents;
    pass.sawTrackEvents = false;
}

// Region memory, comments and track offsets say nothing a survey needs.
constexpr RecordReader<SurveyPass> passOver = workfile::passOver<SurveyPass>;

// Indexed by record ID, so the order must follow RecordId.
constexpr RecordReader<SurveyPass> kReaders[10] = {
    nullptr,      takeTrackStats, takeTrackEvents, takeVars, takeTempoMap,
    takeMeterMap, takeSysex,      passOver,        passOver, passOver,
};

const std::string& nameIn(const Survey& survey, std::uint16_t tnum, std::string TrackNames::*which)
{
    // Static, so that a reference to it outlives the call when the track has no stats record.
    static const std::string kNone;
    auto found = survey.names.find(tnum);
    return found == survey.names.end() ? kNone : found->second.*which;
}

}  // namespace

const std::string& Survey::name1Of(std::uint16_t tnum) const
{
    return nameIn(*this, tnum, &TrackNames::name1);
}

const std::string& Survey::name2Of(std::uint16_t tnum) const
{
    return nameIn(*this, tnum, &TrackNames::name2);
}

// The survey is added to, not cleared, so it must come in fresh. Totals are made even when the
// records end early.
RecordsEnd surveySong(common::InFile& stream, Survey& survey, EventCuts cuts, NoteTallies tallies)
{
    SurveyPass pass{survey, cuts, tallies};
    RecordsEnd end = readRecords(stream, pass, {kReaders, afterRecord});
    addUpNotes(survey);
    return end;
}

bool TrackCursor::next(Step& step)
{
    const auto& tracks = survey_.tracks;
    // The row is left only on the call after its last record. One step is enough, as no row has
    // zero records. Rows of 2 and 1 records give first, last, then first and last at once, then
    // false.
    if (row_ < tracks.size() && done_ == tracks[row_].records) {
        ++row_;
        done_ = 0;
    }
    if (row_ >= tracks.size())
        return false;
    step = {row_, done_ == 0, done_ + 1 == tracks[row_].records};
    ++done_;
    return true;
}

}  // namespace workfile
