// The record sink of the import: every record it is handed is written to the
// work file at once, framed by beginRecord and endRecord.
#pragma once

#include <string>
#include <utility>

#include "common/binfile.hpp"
#include "common/target.hpp"
#include "wrkimport/sections.hpp"

namespace wrkimport {

class WorkFileWriter : public RecordSink {
public:
    // `name` is the work file's name for the message of a failing write.
    // When given, `onFailure` learns what a fatal error is to make of the
    // work file: a file that holds a record is kept, one that holds none or
    // whose writing failed is not.
    WorkFileWriter(common::OutFile& stream, std::string name, common::Partial* onFailure = nullptr)
        : stream_(stream), name_(std::move(name)), onFailure_(onFailure)
    {
    }

    void writeVars(const workfile::st_varsA& vars) override;
    void writeTrackStats(const workfile::TrackStats& track) override;
    void writeTrackEvents(std::uint16_t tnum, std::span<const workfile::st_event_20> events) override;
    void writeMeterMap(std::span<const workfile::st_meter20> entries) override;
    void writeTempoMap(std::span<const workfile::st_tempo20> entries) override;
    void writeSysxBuffer(const workfile::SysexHead& head, std::span<const std::uint8_t> data) override;
    void writeEndRecord() override;

    // Flushes and closes the work file; a write that failed ends the program.
    void close();

private:
    // Fills in the record length; a write that failed ends the program.
    void finishRecord(std::uint64_t lengthAt);
    void checkWrites();

    void keepOnFailure(common::Partial partial);

    common::OutFile& stream_;
    std::string name_;
    common::Partial* onFailure_;
};

}  // namespace wrkimport
