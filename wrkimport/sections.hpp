// The sections of an ASCII file, each turned into the value of one work-file
// record and handed to a RecordSink as soon as it is complete, in file order.
#pragma once

#include <cstdint>
#include <span>

#include "common/binfile.hpp"
#include "workfile/records.hpp"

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

// Reads the whole input and hands every record to the sink; returns at the
// end of the input, and not at all after a fatal error.
void readSections(common::InFile& input, RecordSink& sink);

// The section readers: each finds its header in currentLine and leaves the
// next significant line there.
void readVarsSection(RecordSink& sink);
void readTrackSection(RecordSink& sink);
void readStreamSection(RecordSink& sink);
void readMeterMapSection(RecordSink& sink);
void readTempoMapSection(RecordSink& sink);
void readSysxSection(RecordSink& sink);
void readEndSection(RecordSink& sink);

}  // namespace wrkimport
