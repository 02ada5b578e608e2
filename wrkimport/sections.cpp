#include "wrkimport/sections.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "asciifile/tables.hpp"
#include "common/console.hpp"
#include "wrkimport/lines.hpp"
#include "wrkimport/scan.hpp"

namespace wrkimport {

using namespace workfile;

namespace {

constexpr std::size_t npos = std::string_view::npos;

using SectionReader = void (*)(AsciiReader&);

struct Section {
    std::string_view header;
    SectionReader read;
};

constexpr Section kSections[] = {
    {asciifile::kVarsHeader, readVarsSection},         {asciifile::kTrackHeader, readTrackSection},
    {asciifile::kStreamHeader, readStreamSection},     {asciifile::kMeterMapHeader, readMeterMapSection},
    {asciifile::kTempoMapHeader, readTempoMapSection}, {asciifile::kSysxHeader, readSysxSection},
    {asciifile::kEndHeader, readEndSection},
};

bool isHeaderLine(std::string_view text)
{
    return !text.empty() && text[0] == '[';
}

SectionReader findSection(std::string_view header)
{
    for (const Section& section : kSections)
        if (section.header == header)
            return section.read;
    return nullptr;
}

void announceSection(AsciiReader& r)
{
    common::err().print("Section '%s'\n", r.lines.currentLine);
}

// Skips lines up to the next header or the end of the input.
void skipToHeader(AsciiReader& r)
{
    while (nextLine(r.lines) && !isHeaderLine(r.lines.currentLine)) {
    }
}

// A name as the work file keeps it: at most the 255 characters of an Lstring.
std::string_view takeName(AsciiReader& r, std::string_view name)
{
    if (name.size() > kMaxLstring)
        syntaxError(r.lines, "Name too long", name);
    return name.substr(0, kMaxLstring);
}

// The count line of a counted section; a count the work file cannot hold is
// reported, and its lines are still read so that nothing after them is misread.
std::uint32_t readCount(AsciiReader& r)
{
    nextLine(r.lines);
    std::uint32_t count = leadingNumber(r.lines.currentLine);
    if (count > kMaxEntries)
        syntaxError(r.lines, "Count exceeds 65535", r.lines.currentLine);
    return count;
}

template <typename Entry>
void startEntries(std::vector<Entry>& entries, std::uint32_t count)
{
    entries.clear();
    entries.reserve(std::min(count, kMaxEntries));
}

template <typename Entry>
void keepEntry(std::vector<Entry>& entries, const Entry& entry)
{
    if (entries.size() < kMaxEntries)
        entries.push_back(entry);
}

// The next token of a [VARS] line, where runs of spaces and '=' separate tokens.
std::string_view takeToken(std::string_view& text)
{
    std::size_t start = std::min(text.find_first_not_of(" ="), text.size());
    std::size_t end = std::min(text.find_first_of(" =", start), text.size());
    std::string_view token = text.substr(start, end - start);
    text.remove_prefix(end);
    return token;
}

// One key and its value; the rest of the line is ignored.
void readVarsLine(AsciiReader& r, st_varsA& vars)
{
    std::string_view text = r.lines.currentLine;
    std::string_view key = takeToken(text);
    std::string_view value = takeToken(text);
    if (key.empty())
        return syntaxError(r.lines, "Bad syntax", "(null)");
    if (value.empty())
        return syntaxError(r.lines, "Bad syntax", key);
    const asciifile::VarsKey* field = asciifile::findVarsKey(key);
    if (!field)
        return syntaxError(r.lines, "Unknown [VARS] variable", key);
    std::uint32_t number = 0;
    if (ItemScan(value).number(number).count() != 1)
        return syntaxError(r.lines, "Bad syntax", key);
    asciifile::setVar(vars, *field, number);
}

// A note length as the work file's uint16 holds it: a longer one is cut to the
// longest, with a warning, rather than wrapped. A negative one (its 32 bits
// from 2^31 on) keeps its low 16 bits, as the compiler's negative lengths do.
std::uint16_t noteLength(AsciiReader& r, std::uint32_t length)
{
    constexpr std::uint32_t kLongest = workfile::kMaxDuration;
    constexpr std::uint32_t kFirstNegative = 0x80000000u;
    if (length <= kLongest || length >= kFirstNegative)
        return low16(length);
    warning(r.lines, "Note length " + std::to_string(length) + " written as " + std::to_string(kLongest));
    return static_cast<std::uint16_t>(kLongest);
}

// The kind of every letter, looked up once for a section.
using KindsByLetter = std::array<const asciifile::EventKind*, 256>;

KindsByLetter kindsByLetter()
{
    KindsByLetter kinds;
    for (std::size_t c = 0; c < kinds.size(); ++c)
        kinds[c] = asciifile::kindOfLetter(static_cast<char>(c));
    return kinds;
}

// An event line: channel, time, kind letter and the kind's data numbers. A line
// without a known letter takes the kind of the section's previous event. Read
// into its place, so that the event is not copied on its way there.
void readEventLine(AsciiReader& r, const KindsByLetter& kinds, const asciifile::EventKind*& kind, st_event_20& event)
{
    std::uint16_t chan = 0, first = 0, second = 0;
    std::uint32_t third = 0;
    std::uint32_t time = 0;
    char letter = 0;
    int items = ItemScan(r.lines.currentLine)
                    .number(chan)
                    .number(time)
                    .character(letter)
                    .number(first)
                    .number(second)
                    .number(third)
                    .count();
    if (items >= 3) {
        if (const asciifile::EventKind* found = kinds[static_cast<unsigned char>(letter)])
            kind = found;
        else
            syntaxError(r.lines, "Unknown event type", r.lines.currentLine);
    }
    const int dataCount = kind->dataCount;
    if (items != 3 + dataCount)
        syntaxError(r.lines, "Bad number of data parameters in [STREAM]", r.lines.currentLine);

    event.time = time & kTimeMask;
    // Only the channel's low four bits, so that no channel number changes the kind.
    event.stat = static_cast<std::uint8_t>(kind->statusBase | (chan & 0x0F));
    event.data[0] = low8(first);
    event.data[1] = dataCount >= 2 ? low8(second) : 0;
    event.dur = dataCount == 3 ? noteLength(r, third) : 0;
}

st_meter20 readMeterLine(AsciiReader& r)
{
    std::uint16_t meas = 0, beats = 0, noteValue = 0;
    if (ItemScan(r.lines.currentLine).number(meas).number(beats).literal('/').number(noteValue).count() != 3)
        syntaxError(r.lines, "Wrong number of [METERMAP] parameters", r.lines.currentLine);
    st_meter20 entry{};
    entry.meas = meas;
    entry.bpm = low8(beats);
    entry.den = asciifile::denCode(static_cast<std::int16_t>(noteValue));
    return entry;
}

st_tempo20 readTempoLine(AsciiReader& r)
{
    std::uint32_t tick = 0;
    std::uint16_t bpm = 0;
    if (ItemScan(r.lines.currentLine).number(tick).number(bpm).count() != 2)
        syntaxError(r.lines, "Wrong number of [TEMPOMAP] parameters", r.lines.currentLine);
    st_tempo20 entry{};
    entry.tick = tick;
    entry.bpm = bpm;
    entry.res2 = 0.0;
    return entry;
}

// A [TRACK] line whose names cannot be found ends the program.
[[noreturn]] void badTrackNames(AsciiReader& r, std::string_view detail)
{
    syntaxError(r.lines, "Wrong number of [TRACK] parameters", detail);
    fatalError(r.lines, "", "");
}

}  // namespace

void readSections(AsciiReader& r)
{
    if (!nextLine(r.lines))
        return;
    for (;;) {
        if (!isHeaderLine(r.lines.currentLine)) {
            // Lines outside a section are passed over without a word.
            if (!nextLine(r.lines))
                return;
        } else if (SectionReader read = findSection(r.lines.currentLine)) {
            ++r.sectionsRead;
            read(r);
        } else {
            common::err().print("Unknown record type '%s' - skipping.\n", r.lines.currentLine);
            skipToHeader(r);
        }
    }
}

void readVarsSection(AsciiReader& r)
{
    announceSection(r);
    st_varsA vars = asciifile::defaultVars();
    while (nextLine(r.lines) && !isHeaderLine(r.lines.currentLine))
        readVarsLine(r, vars);
    r.sink.writeVars(vars);
}

void readTrackSection(AsciiReader& r)
{
    announceSection(r);
    nextLine(r.lines);
    std::string_view text = r.lines.currentLine;
    std::size_t open1 = text.find('"');
    if (open1 == npos)
        badTrackNames(r, text);
    std::size_t close1 = text.find('"', open1 + 1);
    std::size_t open2 = close1 == npos ? npos : text.find('"', close1 + 1);
    std::size_t close2 = open2 == npos ? npos : text.find('"', open2 + 1);
    if (close2 == npos)
        badTrackNames(r, text.substr(0, open1));

    r.track.tnum = low16(leadingNumber(text.substr(0, open1)));
    r.track.name1 = takeName(r, trimSpaces(text.substr(open1 + 1, close1 - open1 - 1)));
    r.track.name2 = takeName(r, trimSpaces(text.substr(open2 + 1, close2 - open2 - 1)));

    // A missing number leaves its field 0, a missing first flag number its flag clear.
    std::string_view rest = text.substr(close2 + 1);
    std::uint16_t flag1 = 1, flag2 = 0, keyt = 0, velt = 0, port = 0, chan = 0;
    char mark = 0;
    int items = ItemScan(rest)
                    .number(flag1)
                    .number(flag2)
                    .number(keyt)
                    .number(velt)
                    .number(port)
                    .number(chan)
                    .character(mark)
                    .count();
    if (items != 6 && items != 7)
        syntaxError(r.lines, "Wrong number of [TRACK] parameters", rest);
    r.track.keyt = low8(keyt);
    r.track.velt = low8(velt);
    r.track.port = low8(port);
    r.track.chan = low8(chan);
    r.track.flags = static_cast<std::uint8_t>((flag1 == 0 ? kTrackFlag2 : 0) | (flag2 != 0 ? kTrackFlag4 : 0) |
                                              (items == 7 ? kTrackSelected : 0));
    r.sink.writeTrackStats(r.track);
    nextLine(r.lines);
}

void readStreamSection(AsciiReader& r)
{
    announceSection(r);
    nextLine(r.lines);
    std::uint16_t tnum = low16(leadingNumber(r.lines.currentLine));
    std::uint32_t count = readCount(r);
    const KindsByLetter kinds = kindsByLetter();
    const asciifile::EventKind* kind = kinds['N'];
    // Every counted line becomes an event, faulty or not, so the record holds
    // its count; a section header ends the events before it. The events are
    // read into their places, those past the work file's count into a spare.
    const std::uint32_t kept = std::min(count, kMaxEntries);
    r.events.resize(kept);
    st_event_20 spare;
    std::uint32_t k = 0;
    for (; k < count; ++k) {
        nextLine(r.lines);
        if (isHeaderLine(r.lines.currentLine))
            break;
        readEventLine(r, kinds, kind, k < kept ? r.events[k] : spare);
    }
    r.events.resize(std::min(k, kept));
    r.sink.writeTrackEvents(tnum, r.events);
    if (k < count) {
        warning(r.lines, "[STREAM] ends after " + std::to_string(k) + " of its " + std::to_string(count) + " events");
        return;
    }
    nextLine(r.lines);
}

void readMeterMapSection(AsciiReader& r)
{
    announceSection(r);
    std::uint32_t count = readCount(r);
    startEntries(r.meters, count);
    for (std::uint32_t k = 0; k < count; ++k) {
        nextLine(r.lines);
        keepEntry(r.meters, readMeterLine(r));
    }
    r.sink.writeMeterMap(r.meters);
    nextLine(r.lines);
}

void readTempoMapSection(AsciiReader& r)
{
    announceSection(r);
    std::uint32_t count = readCount(r);
    startEntries(r.tempos, count);
    for (std::uint32_t k = 0; k < count; ++k) {
        nextLine(r.lines);
        keepEntry(r.tempos, readTempoLine(r));
    }
    r.sink.writeTempoMap(r.tempos);
    nextLine(r.lines);
}

void readSysxSection(AsciiReader& r)
{
    announceSection(r);
    nextLine(r.lines);
    std::string_view text = r.lines.currentLine;
    std::size_t open = text.find('"');
    std::size_t close = open == npos ? npos : text.find('"', open + 1);
    r.sysex.slot = low8(leadingNumber(text.substr(0, open)));

    // Without its name or numbers the buffer gets an empty name, 0 and no data lines.
    std::uint16_t autosend = 0;
    std::uint32_t count = 0;
    if (close == npos) {
        r.sysex.name.clear();
        syntaxError(r.lines, "Wrong number of [SYSX] parameters", text);
    } else {
        r.sysex.name = takeName(r, text.substr(open + 1, close - open - 1));
        std::string_view rest = text.substr(close + 1);
        if (ItemScan(rest).number(autosend).number(count).count() != 2)
            syntaxError(r.lines, "Wrong number of [SYSX] parameters", rest);
        else if (count > kMaxEntries)
            syntaxError(r.lines, "Count exceeds 65535", text);
    }
    r.sysex.autosend = low8(autosend);

    startEntries(r.sysexData, count);
    for (std::uint32_t k = 0; k < count && nextLine(r.lines); ++k)
        keepEntry(r.sysexData, low8(leadingNumber(r.lines.currentLine)));
    // Lines missing at the end of the input give the byte 0.
    r.sysexData.resize(std::min(count, kMaxEntries), 0);
    r.sysex.len = static_cast<std::uint16_t>(r.sysexData.size());
    r.sink.writeSysxBuffer(r.sysex, r.sysexData);
    nextLine(r.lines);
}

void readEndSection(AsciiReader& r)
{
    announceSection(r);
    r.sink.writeEndRecord();
    nextLine(r.lines);
}

}  // namespace wrkimport
