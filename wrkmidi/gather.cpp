// The first pass: the records that the conductor track and the track names
// need, read wherever they stand; the events are passed over.
#include "workfile/loop.hpp"
#include "wrkmidi/song.hpp"

namespace wrkmidi {

using namespace workfile;

namespace {

void takeTrackStats(Song& song, RecordBody& body)
{
    TrackStats track = readTrackStatsBody(body);
    song.names[track.tnum] = {std::move(track.name1), std::move(track.name2)};
}

void countTrack(Song& song, RecordBody&)
{
    ++song.trackRecords;
}

void takeVars(Song& song, RecordBody& body)
{
    song.conductor.haveVars = true;
    song.conductor.keySig = readVars(body).KeySig;
}

void takeTempoMap(Song& song, RecordBody& body)
{
    for (unsigned k = readTempoCount(body); k > 0; --k)
        song.conductor.tempos.push_back(readTempo(body));
}

void takeMeterMap(Song& song, RecordBody& body)
{
    for (unsigned k = readMeterCount(body); k > 0; --k)
        song.conductor.meters.push_back(readMeter(body));
}

// A buffer is sent at the start of the song only when its autosend is set.
void takeSysex(Song& song, RecordBody& body)
{
    SysexHead head = readSysexHead(body);
    if (head.autosend == 0)
        return song.losses.add(Loss::SysexNotSent);
    if (head.len == 0)
        return song.losses.add(Loss::SysexEmpty);
    std::string data(head.len, '\0');
    body.read(data.data(), data.size());
    song.conductor.sysex.push_back(std::move(data));
}

// Region memory, comments and track offsets have no MIDI meaning.
constexpr RecordReader<Song> passOver = workfile::passOver<Song>;

constexpr RecordReader<Song> kReaders[10] = {
    nullptr,      takeTrackStats, countTrack, takeVars, takeTempoMap,
    takeMeterMap, takeSysex,      passOver,   passOver, passOver,
};

}  // namespace

void gatherSong(Song& song)
{
    if (readRecords(song.conversion.source, song, {kReaders}) == RecordsEnd::Truncated)
        common::sourceEndedEarly(song.conversion, kTruncatedFile);
}

}  // namespace wrkmidi
