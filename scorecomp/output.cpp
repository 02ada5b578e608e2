/*
 * Writes the compiler's results to standard output as the sections of an ASCII file. Each section
 * starts with a header line, and those that hold a list give its count before the entries. A track
 * takes two calls in order: writeTrackHeader ends with the stream header, and writeStream
 * continues directly under it with the track number, the event count and the events. writeMaps
 * settles the marks' order and measures before it prints them, so it changes the song it is given.
 */
#include "scorecomp/output.hpp"

#include <cstddef>
#include <string>

#include "asciifile/lines.hpp"
#include "asciifile/tables.hpp"
#include "common/console.hpp"
#include "score/language.hpp"

namespace scorecomp {

namespace {

using namespace asciifile;
// Event lines whose layout comes from the shared ASCII-file tables, with the kind fixed at compile
// time; the arguments start with channel and time, followed by the data values.
constexpr auto kNoteLine = kEventLine<kThreeDataLayout, workfile::kNoteKind>;
constexpr auto kWheelLine = kEventLine<kTwoDataLayout, workfile::kPitchWheelKind>;
constexpr auto kKeyPressureLine = kEventLine<kTwoDataLayout, workfile::kKeyPressureKind>;
constexpr auto kChannelPressureLine = kEventLine<kOneDataLayout, workfile::kChannelPressureKind>;
// The compiler's own controller and program lines end in a blank before the line end.
constexpr auto kControllerLine = common::format<"%d %ld C %d %d \n">;
constexpr auto kProgramLine = common::format<"%d %ld P %d \n">;

// A voice's track: selected, its other settings 0, no second name.
void writeTrackLine(std::int16_t track, std::string_view name)
{
    // The empty text is the second name, and the 1 after it marks the track as selected.
    common::out().print(kTrackLine, track, name, "", 1, 0, 0, 0, 0, 0, '*');
}

void writeHeader(std::string_view header)
{
    common::out().put(header);
    common::out().put('\n');
}

// A note's length is written one tick shorter, as a signed 16-bit number;
// a length of 0 stays 0.
std::int16_t writtenLength(std::uint16_t dur)
{
    // Without the test for 0 the subtraction would wrap to 65535 and be written as -1. A length of
    // 1 gives 0, and 40000 gives 39999, written as -25537.
    return static_cast<std::int16_t>(dur == 0 ? 0 : static_cast<std::uint16_t>(dur - 1));
}

void writeEvent(common::TextOut& out, const VoiceEvent& e)
{
    // The two pressure lines take the time as an unsigned 32-bit number; the other kinds pass it
    // as the event holds it.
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
    // The key is looked up by the field's offset in the record, so its spelling stays in the table
    // alone. Without a match the result is empty.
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

void writeBanner()
{
    common::out().print("; %s\n", kBanner);
}

// Without a name the track gets the VCO keyword followed by its number. A name that is present but
// empty is written as it is.
void writeTrackHeader(std::int16_t track, std::optional<std::string_view> name)
{
    writeHeader(asciifile::kTrackHeader);
    if (name)
        writeTrackLine(track, *name);
    else
        writeTrackLine(track, std::string(score::keywordText(score::Keyword::Vco)) + std::to_string(track));
    writeHeader(asciifile::kStreamHeader);
}

void writeStream(std::int16_t track, const EventList& list)
{
    common::out().print("%d\n", track);
    // The count is taken from the whole list and must come before the first event line.
    common::out().print("%ld\n", static_cast<std::uint32_t>(list.events.size()));
    common::TextOut& out = common::out();
    for (const VoiceEvent& e : list.events)
        writeEvent(out, e);
}

void writeMaps(SongMaps& song, std::int16_t scale)
{
    common::TextOut& out = common::out();
    // Key index 0 is a real key and gets its section; only a negative index, meaning no KEY
    // statement, leaves it out.
    if (song.keySig >= 0) {
        writeHeader(asciifile::kVarsHeader);
        out.print("%s=%d\n", keySigName(), song.keySig);
    }
    // A song without tempo marks gets no section at all, not one with a count of 0.
    if (!song.tempos.empty()) {
        orderTempos(song.tempos);
        writeHeader(asciifile::kTempoMapHeader);
        writeCount(song.tempos);
        for (const TempoMark& t : song.tempos)
            out.print(kTempoLine, t.tick, t.bpm);
    }
    // Must run before the test for an empty list and before the count, because it can drop marks:
    // two on one measure become one, and if all lie beyond the last measure the section
    // disappears.
    numberMeasures(song.meters, scale);
    if (!song.meters.empty()) {
        writeHeader(asciifile::kMeterMapHeader);
        writeCount(song.meters);
        for (const MeterMark& m : song.meters)
            out.print(kMeterLine, m.meas, m.beats, m.noteValue);
    }
}

void writeEnd()
{
    writeHeader(asciifile::kEndHeader);
}

}  // namespace scorecomp
