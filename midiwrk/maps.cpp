// The records before the tracks: the vars (the key), the tempo map, the
// meter map (each time signature at the measure where it takes effect) and
// the sysex buffers, from what the survey found.
#include <algorithm>

#include "asciifile/tables.hpp"
#include "keysig/keysig.hpp"
#include "midiwrk/song.hpp"
#include "workfile/maps.hpp"
#include "workfile/write.hpp"

namespace midiwrk {

using namespace workfile;

namespace {

constexpr std::uint16_t kStartTempo = 120;          // a MIDI file plays at 120 until its first Set Tempo
constexpr std::uint64_t kTwoMinutes = 120'000'000;  // microseconds
constexpr std::uint64_t kLargestBpm = 65535;
constexpr std::uint8_t kLargestDenPower = 5;  // 32nds
constexpr std::uint64_t kThirtySeconds = 32;  // a measure map counts in 32nds of a tick

template <typename Timed>
void sortByTick(std::vector<Timed>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
}

// The entries of a map, after `first` when it is needed.
template <typename Entry>
std::vector<Entry> after(const Entry& first, bool needed, const std::vector<Entry>& entries)
{
    std::vector<Entry> map;
    map.reserve(entries.size() + 1);
    if (needed)
        map.push_back(first);
    for (const Entry& e : entries)
        map.push_back(e);
    return map;
}

// 60,000,000 / microseconds, halves up, 1 to 65,535; a tempo that is no such whole number is counted.
std::uint16_t bpmOf(Song& song, std::uint32_t microseconds)
{
    std::uint64_t bpm =
        microseconds == 0 ? kLargestBpm + 1 : (kTwoMinutes + microseconds) / (2 * std::uint64_t{microseconds});
    std::uint64_t held = std::clamp<std::uint64_t>(bpm, 1, kLargestBpm);
    if (held != bpm || kTwoMinutes / 2 % microseconds != 0)
        song.losses.add(Loss::TempoRounded);
    return static_cast<std::uint16_t>(held);
}

std::vector<st_tempo20> tempoMap(Song& song)
{
    std::vector<TimedTempo>& tempos = song.survey.tempos;
    sortByTick(tempos);
    std::vector<st_tempo20> map;
    for (const TimedTempo& t : tempos) {
        std::uint64_t tick = song.scale.ticks(t.tick);
        if (tick > kTimeMask) {
            song.losses.add(Loss::EventBeyondReach);
            continue;
        }
        map.push_back({static_cast<std::uint32_t>(tick), 0, bpmOf(song, t.microseconds), 0.0});
    }
    return after({0, 0, kStartTempo, 0.0}, map.empty() || map.front().tick != 0, map);
}

// Where the meters stand so far: the measure of the last change and where it begins.
struct Barlines {
    Meter meter;
    std::uint64_t measure = 1;
    std::uint64_t start32 = 0;
};

// The measure at whose barline a change at `tick` takes effect: its own when
// it falls on a barline, the next one when it falls inside a measure.
std::uint64_t measureOf(Song& song, const Barlines& bars, const MeasureMap& counting, std::uint64_t tick)
{
    std::uint64_t at32 = tick * kThirtySeconds;
    if (at32 < bars.start32) {
        song.losses.add(Loss::MeterMoved);
        return bars.measure;
    }
    std::uint64_t length = counting.measureLength32(bars.meter);
    std::uint64_t measures = (at32 - bars.start32) / length;
    if ((at32 - bars.start32) % length != 0) {
        song.losses.add(Loss::MeterMoved);
        ++measures;
    }
    return bars.measure + measures;
}

std::vector<st_meter20> meterMap(Song& song)
{
    std::vector<TimedMeter>& meters = song.survey.meters;
    sortByTick(meters);
    const MeasureMap counting({}, song.division);
    Barlines bars;
    std::vector<st_meter20> map;
    for (const TimedMeter& m : meters) {
        if (m.numerator == 0 || m.denPower > kLargestDenPower) {
            song.losses.add(Loss::NotAMeter);
            continue;
        }
        std::uint64_t tick = song.scale.ticks(m.tick);
        if (tick > kTimeMask) {
            song.losses.add(Loss::EventBeyondReach);
            continue;
        }
        std::uint64_t measure = measureOf(song, bars, counting, tick);
        if (measure > kMaxMeasure) {
            song.losses.add(Loss::MeterBeyondReach);
            continue;
        }
        bars.start32 += (measure - bars.measure) * counting.measureLength32(bars.meter);
        bars.measure = measure;
        bars.meter = {m.numerator, m.denPower};
        map.push_back({0, static_cast<std::uint16_t>(measure), m.numerator, m.denPower, 0, 0});
    }
    return after({0, 1, 4, 2, 0, 0}, map.empty() || map.front().meas != 1, map);
}

st_varsA vars(const Song& song)
{
    st_varsA v = asciifile::defaultVars();
    if (song.survey.haveKey)
        v.KeySig = static_cast<std::uint8_t>(keysig::keyOfSignature(song.survey.keySharps));
    return v;
}

// Only a message at the start can be sent by the work file: one later is kept, not sent.
void writeSysex(Song& song)
{
    std::uint32_t slot = 0;
    for (const TimedSysex& s : song.survey.sysex) {
        SysexHead head;
        head.slot = static_cast<std::uint8_t>(slot++);
        head.len = static_cast<std::uint16_t>(s.data.size());
        head.autosend = s.tick == 0 ? 1 : 0;
        if (s.tick != 0)
            song.losses.add(Loss::SysexNotSent);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data.data());
        written(song, song.writer.writeSysxBuffer(head, {bytes, s.data.size()}));
    }
}

}  // namespace

void writeSongRecords(Song& song)
{
    writeQuimbalaHeader(song.fWrk);
    written(song, song.writer.writeVars(vars(song)));
    written(song, song.writer.writeTempoMap(tempoMap(song)));
    written(song, song.writer.writeMeterMap(meterMap(song)));
    writeSysex(song);
}

}  // namespace midiwrk
