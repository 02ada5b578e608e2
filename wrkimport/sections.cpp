#include "wrkimport/sections.hpp"

#include <algorithm>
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

// The entries of the section being read; reused, so memory is one section at a time.
std::vector<st_event_20> events;
std::vector<st_meter20> meters;
std::vector<st_tempo20> tempos;
std::vector<std::uint8_t> sysexData;
TrackStats track;
SysexHead sysex;

using SectionReader = void (*)(RecordSink&);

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

void announceSection()
{
    common::err().print("Section '%s'\n", currentLine);
}

// Skips lines up to the next header or the end of the input.
void skipToHeader()
{
    while (nextLine() && !isHeaderLine(currentLine)) {
    }
}

// A name as the work file keeps it: at most the 255 characters of an Lstring.
std::string_view takeName(std::string_view name)
{
    if (name.size() > kMaxLstring)
        syntaxError("Name too long", name);
    return name.substr(0, kMaxLstring);
}

// The count line of a counted section; a count the work file cannot hold is
// reported, and its lines are still read so that nothing after them is misread.
std::uint32_t readCount()
{
    nextLine();
    std::uint32_t count = leadingNumber(currentLine);
    if (count > kMaxEntries)
        syntaxError("Count exceeds 65535", currentLine);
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
void readVarsLine(st_varsA& vars)
{
    std::string_view text = currentLine;
    std::string_view key = takeToken(text);
    std::string_view value = takeToken(text);
    if (key.empty())
        return syntaxError("Bad syntax", "(null)");
    if (value.empty())
        return syntaxError("Bad syntax", key);
    const asciifile::VarsKey* field = asciifile::findVarsKey(key);
    if (!field)
        return syntaxError("Unknown [VARS] variable", key);
    std::uint32_t number = 0;
    if (ItemScan(value).number(number).count() != 1)
        return syntaxError("Bad syntax", key);
    asciifile::setVar(vars, *field, number);
}

// An event line: channel, time, kind letter and the kind's data numbers. A line
// without a known letter takes the kind of the section's previous event.
st_event_20 readEventLine(const asciifile::EventKind*& kind)
{
    std::uint16_t chan = 0, first = 0, second = 0, third = 0;
    std::uint32_t time = 0;
    char letter = 0;
    int items = ItemScan(currentLine)
                    .number(chan)
                    .number(time)
                    .character(letter)
                    .number(first)
                    .number(second)
                    .number(third)
                    .count();
    if (items >= 3) {
        if (const asciifile::EventKind* found = asciifile::kindOfLetter(letter))
            kind = found;
        else
            syntaxError("Unknown event type", currentLine);
    }
    if (items != 3 + kind->dataCount)
        syntaxError("Bad number of data parameters in [STREAM]", currentLine);

    st_event_20 event{};
    event.time = time & kTimeMask;
    // Only the channel's low four bits, so that no channel number changes the kind.
    event.stat = static_cast<std::uint8_t>(kind->statusBase | (chan & 0x0F));
    event.data[0] = low8(first);
    event.data[1] = kind->dataCount >= 2 ? low8(second) : 0;
    event.dur = kind->dataCount == 3 ? third : 0;
    return event;
}

st_meter20 readMeterLine()
{
    std::uint16_t meas = 0, beats = 0, noteValue = 0;
    if (ItemScan(currentLine).number(meas).number(beats).literal('/').number(noteValue).count() != 3)
        syntaxError("Wrong number of [METERMAP] parameters", currentLine);
    st_meter20 entry{};
    entry.meas = meas;
    entry.bpm = low8(beats);
    entry.den = asciifile::denCode(static_cast<std::int16_t>(noteValue));
    return entry;
}

st_tempo20 readTempoLine()
{
    std::uint32_t tick = 0;
    std::uint16_t bpm = 0;
    if (ItemScan(currentLine).number(tick).number(bpm).count() != 2)
        syntaxError("Wrong number of [TEMPOMAP] parameters", currentLine);
    st_tempo20 entry{};
    entry.tick = tick;
    entry.bpm = bpm;
    entry.res2 = 0.0;
    return entry;
}

// A [TRACK] line whose names cannot be found ends the program.
[[noreturn]] void badTrackNames(std::string_view detail)
{
    syntaxError("Wrong number of [TRACK] parameters", detail);
    fatalError("", "");
}

}  // namespace

void readSections(common::InFile& input, RecordSink& sink)
{
    startInput(input);
    if (!nextLine())
        return;
    for (;;) {
        if (!isHeaderLine(currentLine)) {
            // Lines outside a section are passed over without a word.
            if (!nextLine())
                return;
        } else if (SectionReader read = findSection(currentLine)) {
            read(sink);
        } else {
            common::err().print("Unknown record type '%s' - skipping.\n", currentLine);
            skipToHeader();
        }
    }
}

void readVarsSection(RecordSink& sink)
{
    announceSection();
    st_varsA vars = asciifile::defaultVars();
    while (nextLine() && !isHeaderLine(currentLine))
        readVarsLine(vars);
    sink.writeVars(vars);
}

void readTrackSection(RecordSink& sink)
{
    announceSection();
    nextLine();
    std::string_view text = currentLine;
    std::size_t open1 = text.find('"');
    if (open1 == npos)
        badTrackNames(text);
    std::size_t close1 = text.find('"', open1 + 1);
    std::size_t open2 = close1 == npos ? npos : text.find('"', close1 + 1);
    std::size_t close2 = open2 == npos ? npos : text.find('"', open2 + 1);
    if (close2 == npos)
        badTrackNames(text.substr(0, open1));

    track.tnum = low16(leadingNumber(text.substr(0, open1)));
    track.name1 = takeName(trimSpaces(text.substr(open1 + 1, close1 - open1 - 1)));
    track.name2 = takeName(trimSpaces(text.substr(open2 + 1, close2 - open2 - 1)));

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
        syntaxError("Wrong number of [TRACK] parameters", rest);
    track.keyt = low8(keyt);
    track.velt = low8(velt);
    track.port = low8(port);
    track.chan = low8(chan);
    track.flags = static_cast<std::uint8_t>((flag1 == 0 ? kTrackFlag2 : 0) | (flag2 != 0 ? kTrackFlag4 : 0) |
                                            (items == 7 ? kTrackSelected : 0));
    sink.writeTrackStats(track);
    nextLine();
}

void readStreamSection(RecordSink& sink)
{
    announceSection();
    nextLine();
    std::uint16_t tnum = low16(leadingNumber(currentLine));
    std::uint32_t count = readCount();
    startEntries(events, count);
    const asciifile::EventKind* kind = asciifile::kindOfLetter('N');
    // Every counted line becomes an event, faulty or not, so the record holds its count.
    for (std::uint32_t k = 0; k < count; ++k) {
        nextLine();
        keepEntry(events, readEventLine(kind));
    }
    sink.writeTrackEvents(tnum, events);
    nextLine();
}

void readMeterMapSection(RecordSink& sink)
{
    announceSection();
    std::uint32_t count = readCount();
    startEntries(meters, count);
    for (std::uint32_t k = 0; k < count; ++k) {
        nextLine();
        keepEntry(meters, readMeterLine());
    }
    sink.writeMeterMap(meters);
    nextLine();
}

void readTempoMapSection(RecordSink& sink)
{
    announceSection();
    std::uint32_t count = readCount();
    startEntries(tempos, count);
    for (std::uint32_t k = 0; k < count; ++k) {
        nextLine();
        keepEntry(tempos, readTempoLine());
    }
    sink.writeTempoMap(tempos);
    nextLine();
}

void readSysxSection(RecordSink& sink)
{
    announceSection();
    nextLine();
    std::string_view text = currentLine;
    std::size_t open = text.find('"');
    std::size_t close = open == npos ? npos : text.find('"', open + 1);
    sysex.slot = low8(leadingNumber(text.substr(0, open)));

    // Without its name or numbers the buffer gets an empty name, 0 and no data lines.
    std::uint16_t autosend = 0;
    std::uint32_t count = 0;
    if (close == npos) {
        sysex.name.clear();
        syntaxError("Wrong number of [SYSX] parameters", text);
    } else {
        sysex.name = takeName(text.substr(open + 1, close - open - 1));
        std::string_view rest = text.substr(close + 1);
        if (ItemScan(rest).number(autosend).number(count).count() != 2)
            syntaxError("Wrong number of [SYSX] parameters", rest);
        else if (count > kMaxEntries)
            syntaxError("Count exceeds 65535", text);
    }
    sysex.autosend = low8(autosend);

    startEntries(sysexData, count);
    for (std::uint32_t k = 0; k < count && nextLine(); ++k)
        keepEntry(sysexData, low8(leadingNumber(currentLine)));
    // Lines missing at the end of the input give the byte 0.
    sysexData.resize(std::min(count, kMaxEntries), 0);
    sysex.len = static_cast<std::uint16_t>(sysexData.size());
    sink.writeSysxBuffer(sysex, sysexData);
    nextLine();
}

void readEndSection(RecordSink& sink)
{
    announceSection();
    sink.writeEndRecord();
    nextLine();
}

}  // namespace wrkimport
