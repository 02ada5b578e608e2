// The sections of an ASCII file, each turned into the value of one work-file
// record and handed to a RecordSink as soon as it is complete, in file order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/binfile.hpp"
#include "workfile/records.hpp"
#include "wrkimport/lines.hpp"

namespace wrkimport {

// A counted section keeps at most this many entries: the work file's uint16 counts.
inline constexpr std::uint32_t kMaxEntries = 65535;

// Where the records go: one operation a record type, called once per section.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void writeVars(const workfile::st_varsA& vars) = 0;
    virtual void writeTrackStats(const workfile::TrackStats& track) = 0;
    virtual void writeTrackEvents(std::uint16_t tnum, std::span<const workfile::st_event_20> events) = 0;
    virtual void writeMeterMap(std::span<const workfile::st_meter20> entries) = 0;
    virtual void writeTempoMap(std::span<const workfile::st_tempo20> entries) = 0;
    // head.len is the number of bytes in data.
    virtual void writeSysxBuffer(const workfile::SysexHead& head, std::span<const std::uint8_t> data) = 0;
    virtual void writeEndRecord() = 0;
};

// The reading of one ASCII file: its lines, where its records go, and the
// entries of the section being read (reused, so memory is one section at a time).
struct AsciiReader {
    AsciiReader(common::InFile& input, RecordSink& s) : lines(input), sink(s) {}

    LineReader lines;
    RecordSink& sink;
    std::vector<workfile::st_event_20> events;
    std::vector<workfile::st_meter20> meters;
    std::vector<workfile::st_tempo20> tempos;
    std::vector<std::uint8_t> sysexData;
    workfile::TrackStats track;
    workfile::SysexHead sysex;
};

// Reads the whole input and hands every record to the sink; returns at the
// end of the input, and not at all after a fatal error.
void readSections(AsciiReader& reader);

// The section readers: each finds its header in the current line and leaves
// the next significant line there.
void readVarsSection(AsciiReader& reader);
void readTrackSection(AsciiReader& reader);
void readStreamSection(AsciiReader& reader);
void readMeterMapSection(AsciiReader& reader);
void readTempoMapSection(AsciiReader& reader);
void readSysxSection(AsciiReader& reader);
void readEndSection(AsciiReader& reader);

}  // namespace wrkimport
