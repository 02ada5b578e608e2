// The header chunk and the conductor track: at tick 0 the time signature,
// the key signature and the tempo, then the sysex buffers sent at the start;
// then the later meter and tempo changes in time order, a meter before a
// tempo at one tick.
#include <algorithm>

#include "keysig/keysig.hpp"
#include "workfile/maps.hpp"
#include "wrkmidi/song.hpp"

namespace wrkmidi {

using namespace workfile;
using smf::TrackBody;

namespace {

constexpr std::uint16_t kFormat = 1;
// A Time Signature's metronome click and the 32nds in a quarter note.
constexpr std::uint8_t kClocksPerClick = 24;
constexpr std::uint8_t kThirtySecondsPerQuarter = 8;
constexpr std::uint32_t kMicrosecondsPerMinute = 60'000'000;

// Microseconds per quarter note at `bpm` beats a minute, halves rounded up.
std::uint32_t microsecondsPerQuarter(std::uint16_t bpm)
{
    return (2 * kMicrosecondsPerMinute + bpm) / (2u * bpm);
}

bool withinReach(std::uint64_t tick)
{
    return tick <= smf::kMaxVarLen;
}

void writeMeter(TrackBody& t, const MeterChange& change)
{
    t.timeSignature(static_cast<std::uint32_t>(change.tick()), change.meter.numerator, change.meter.denCode,
                    kClocksPerClick, kThirtySecondsPerQuarter);
}

void writeTempo(TrackBody& t, const st_tempo20& entry)
{
    t.tempo(entry.tick, microsecondsPerQuarter(entry.bpm));
}

void writeKey(Song& song, TrackBody& t)
{
    const Survey& s = song.survey;
    if (!s.haveVars)
        return;
    if (s.keySig >= keysig::kKeyCount)
        return song.losses.add(Loss::KeyAbove11);
    t.keySignature(0, keysig::signatureOfKey(s.keySig), false);
}

// Data that begins with F0 is a sysex message, closed by F7; any other goes
// out as an escape, byte for byte. A buffer without data is left out.
void writeSysex(Song& song, TrackBody& t, const std::string& data)
{
    if (data.empty())
        return song.losses.add(Loss::SysexEmpty);
    if (static_cast<std::uint8_t>(data.front()) != smf::kSysex)
        return t.sysex(0, smf::kSysexEscape, data);
    std::string message = data.substr(1);
    if (static_cast<std::uint8_t>(data.back()) != smf::kSysexEscape)
        message.push_back(static_cast<char>(smf::kSysexEscape));
    t.sysex(0, smf::kSysex, message);
}

// The meter changes within reach, the others counted.
std::vector<MeterChange> metersWithin(Song& song, const MeasureMap& measures)
{
    std::vector<MeterChange> kept;
    for (const MeterChange& change : measures.changes()) {
        if (withinReach(change.tick()))
            kept.push_back(change);
        else
            song.losses.add(Loss::MeterBeyondReach);
    }
    return kept;
}

std::vector<st_tempo20> temposWithin(Song& song, const TempoMap& tempos)
{
    std::vector<st_tempo20> kept;
    for (const st_tempo20& entry : tempos.changes) {
        if (withinReach(entry.tick))
            kept.push_back(entry);
        else
            song.losses.add(Loss::TempoBeyondReach);
    }
    return kept;
}

}  // namespace

void writeConductor(Song& song)
{
    const Survey& survey = song.survey;
    MeasureMap measures(survey.meter, song.division);
    TempoMap tempoMap(survey.tempo);
    song.losses.add(Loss::SysexNotSent, survey.sysexNotSent);
    song.losses.add(Loss::NotAMeter, measures.leftOut());
    song.losses.add(Loss::TempoOfBpm0, tempoMap.leftOut);
    std::vector<MeterChange> meters = metersWithin(song, measures);
    std::vector<st_tempo20> tempos = temposWithin(song, tempoMap);

    std::size_t tracks = std::min<std::size_t>(survey.tracks.size(), kMaxTrackChunks - 1) + 1;
    smf::Bytes header;
    smf::putHeaderChunk(header, kFormat, static_cast<std::uint16_t>(tracks), song.division);
    song.fMidi.write(header.data(), header.size());

    TrackBody t;
    std::size_t m = 0, k = 0;
    for (; m < meters.size() && meters[m].tick() == 0; ++m)
        writeMeter(t, meters[m]);
    writeKey(song, t);
    for (; k < tempos.size() && tempos[k].tick == 0; ++k)
        writeTempo(t, tempos[k]);
    for (const std::string& data : survey.sysexSent)
        writeSysex(song, t, data);
    while (m < meters.size() || k < tempos.size()) {
        if (k == tempos.size() || (m < meters.size() && meters[m].tick() <= tempos[k].tick))
            writeMeter(t, meters[m++]);
        else
            writeTempo(t, tempos[k++]);
    }
    t.endOfTrack(t.lastTick());
    writeTrackChunk(song, t);
}

}  // namespace wrkmidi
