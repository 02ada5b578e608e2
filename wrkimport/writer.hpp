// The import's record sink: each record goes to the work file at once, and
// what a fatal error makes of the work file follows what was written: a file
// that holds a finished record is kept, one that holds none or whose writing
// failed is not. A failed write ends the program.
#pragma once

#include "common/converter.hpp"
#include "workfile/sink.hpp"

namespace wrkimport {

class ImportSink : public workfile::RecordSink {
public:
    // The conversion's onFailure learns what a fatal error is to make of the work file.
    ImportSink(common::OutFile& stream, common::Conversion& conversion) : writer_(stream), conversion_(conversion) {}

    bool writeVars(const workfile::st_varsA& vars) override { return written(writer_.writeVars(vars)); }
    bool writeTrackStats(const workfile::TrackStats& track) override { return written(writer_.writeTrackStats(track)); }
    bool writeTrackEvents(std::uint16_t tnum, std::span<const workfile::st_event_20> events) override
    {
        return written(writer_.writeTrackEvents(tnum, events));
    }
    bool writeMeterMap(std::span<const workfile::st_meter20> entries) override
    {
        return written(writer_.writeMeterMap(entries));
    }
    bool writeTempoMap(std::span<const workfile::st_tempo20> entries) override
    {
        return written(writer_.writeTempoMap(entries));
    }
    bool writeSysxBuffer(const workfile::SysexHead& head, std::span<const std::uint8_t> data) override
    {
        return written(writer_.writeSysxBuffer(head, data));
    }
    bool writeEndRecord() override { return written(writer_.writeEndRecord()); }

    // Flushes and closes the work file.
    void close() { written(writer_.close()); }

private:
    bool written(bool ok);

    workfile::WorkFileWriter writer_;
    common::Conversion& conversion_;
};

}  // namespace wrkimport
