#include "scorecomp/output.hpp"

#include <cstddef>

#include "asciifile/tables.hpp"
#include "common/console.hpp"

namespace scorecomp {

namespace {

constexpr auto kNamedTrackLine = common::format<"%d \"%s\" \"\" 1 0 0 0 0 0 *\n">;
constexpr auto kUnnamedTrackLine = common::format<"%d \"vco%d\" \"\" 1 0 0 0 0 0 *\n">;
constexpr auto kNoteLine = common::format<"%d %ld N %d %d %d\n">;
constexpr auto kControllerLine = common::format<"%d %ld C %d %d \n">;
constexpr auto kProgramLine = common::format<"%d %ld P %d \n">;
constexpr auto kWheelLine = common::format<"%d %ld W %d %d\n">;
// Key and channel pressure as wrkexport writes them.
constexpr auto kKeyPressureLine = common::format<"%d %lu K %d %d\n">;
constexpr auto kChannelPressureLine = common::format<"%d %lu M %d\n">;
constexpr auto kTempoLine = common::format<"%lu %u\n">;
constexpr auto kMeterLine = common::format<"%u %u/%u\n">;

void writeHeader(std::string_view header)
{
    common::out().put(header);
    common::out().put('\n');
}

// A note's length is written one tick shorter, as a signed 16-bit number;
// a length of 0 stays 0.
std::int16_t writtenLength(std::uint16_t dur)
{
    return static_cast<std::int16_t>(dur == 0 ? 0 : static_cast<std::uint16_t>(dur - 1));
}

void writeEvent(common::TextOut& out, const VoiceEvent& e)
{
    auto tick = static_cast<std::uint32_t>(e.time);
    switch (e.kind) {
    case kNoteEvent:
        out.print(kNoteLine, e.chan, e.time, e.data1, e.data2, writtenLength(e.dur));
        break;
    case kControllerEvent:
        out.print(kControllerLine, e.chan, e.time, e.data1, e.data2);
        break;
    case kProgramEvent:
        out.print(kProgramLine, e.chan, e.time, e.data1);
        break;
    case kWheelEvent:
        out.print(kWheelLine, e.chan, e.time, e.data1, e.data2);
        break;
    case kKeyPressureEvent:
        out.print(kKeyPressureLine, e.chan, tick, e.data1, e.data2);
        break;
    case kChannelPressureEvent:
        out.print(kChannelPressureLine, e.chan, tick, e.data1);
        break;
    default:
        break;
    }
}

// The [VARS] key of the vars record's KeySig field.
std::string_view keySigName()
{
    for (const asciifile::VarsKey& key : asciifile::varsKeys())
        if (key.offset == offsetof(workfile::st_varsA, KeySig))
            return key.key;
    return {};
}

template <typename Mark>
void writeCount(const std::vector<Mark>& marks)
{
    common::out().print("%u\n", static_cast<std::uint32_t>(marks.size()));
}

}  // namespace

void writeBanner() { common::out().print("; %s\n", kBanner); }

void writeTrackHeader(std::int16_t track, std::optional<std::string_view> name)
{
    writeHeader(asciifile::kTrackHeader);
    if (name)
        common::out().print(kNamedTrackLine, track, *name);
    else
        common::out().print(kUnnamedTrackLine, track, track);
    writeHeader(asciifile::kStreamHeader);
}

void writeStream(std::int16_t track, const EventList& list)
{
    common::out().print("%d\n", track);
    common::out().print("%ld\n", static_cast<std::uint32_t>(list.events.size()));
    common::TextOut& out = common::out();
    for (const VoiceEvent& e : list.events)
        writeEvent(out, e);
}

void writeMaps(SongMaps& song, std::int16_t scale)
{
    common::TextOut& out = common::out();
    if (song.keySig >= 0) {
        writeHeader(asciifile::kVarsHeader);
        out.print("%s=%d\n", keySigName(), song.keySig);
    }
    if (!song.tempos.empty()) {
        orderTempos(song.tempos);
        writeHeader(asciifile::kTempoMapHeader);
        writeCount(song.tempos);
        for (const TempoMark& t : song.tempos)
            out.print(kTempoLine, t.tick, t.bpm);
    }
    numberMeasures(song.meters, scale);
    if (!song.meters.empty()) {
        writeHeader(asciifile::kMeterMapHeader);
        writeCount(song.meters);
        for (const MeterMark& m : song.meters)
            out.print(kMeterLine, m.meas, m.beats, m.noteValue);
    }
}

void writeEnd() { writeHeader(asciifile::kEndHeader); }

}  // namespace scorecomp
