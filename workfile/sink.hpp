// Where a song's records go as they are made (RecordSink), and the sink that
// writes each one to a work file at once, framed by beginRecord and endRecord
// (WorkFileWriter). Every operation says whether all that the stream has been
// given so far was written; the caller decides what a failed write ends.
#pragma once

#include <cstdint>
#include <span>

#include "common/binfile.hpp"
#include "workfile/records.hpp"

namespace workfile {

// One operation a record type, called once per record, in file order.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual bool writeVars(const st_varsA& vars) = 0;
    virtual bool writeTrackStats(const TrackStats& track) = 0;
    virtual bool writeTrackEvents(std::uint16_t tnum, std::span<const st_event_20> events) = 0;
    virtual bool writeMeterMap(std::span<const st_meter20> entries) = 0;
    virtual bool writeTempoMap(std::span<const st_tempo20> entries) = 0;
    // head.len is the number of bytes in data.
    virtual bool writeSysxBuffer(const SysexHead& head, std::span<const std::uint8_t> data) = 0;
    virtual bool writeEndRecord() = 0;
};

class WorkFileWriter : public RecordSink {
public:
    explicit WorkFileWriter(common::OutFile& stream) : stream_(stream) {}

    bool writeVars(const st_varsA& vars) override;
    bool writeTrackStats(const TrackStats& track) override;
    bool writeTrackEvents(std::uint16_t tnum, std::span<const st_event_20> events) override;
    bool writeMeterMap(std::span<const st_meter20> entries) override;
    bool writeTempoMap(std::span<const st_tempo20> entries) override;
    bool writeSysxBuffer(const SysexHead& head, std::span<const std::uint8_t> data) override;
    bool writeEndRecord() override;

    // Flushes and closes the work file; false when a write failed.
    bool close();

private:
    // Fills in the record length.
    bool finishRecord(std::uint64_t lengthAt);

    common::OutFile& stream_;
};

}  // namespace workfile
