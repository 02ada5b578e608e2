#include "wrkimport/writer.hpp"

#include "wrkimport/lines.hpp"
#include "workfile/write.hpp"

namespace wrkimport {

using namespace workfile;

void WorkFileWriter::keepOnFailure(common::Partial partial)
{
    if (onFailure_)
        *onFailure_ = partial;
}

void WorkFileWriter::checkWrites()
{
    if (!stream_.failed())
        return;
    keepOnFailure(common::Partial::Remove);
    fatalError("Cannot write .WRK file", name_);
}

// A fatal error from here on keeps the records written so far.
void WorkFileWriter::finishRecord(std::uint64_t lengthAt)
{
    endRecord(stream_, lengthAt);
    checkWrites();
    keepOnFailure(common::Partial::Keep);
}

void WorkFileWriter::writeVars(const st_varsA& vars)
{
    std::uint64_t at = beginRecord(stream_, kVars);
    workfile::writeVars(stream_, vars);
    finishRecord(at);
}

void WorkFileWriter::writeTrackStats(const TrackStats& track)
{
    std::uint64_t at = beginRecord(stream_, kTrackStats);
    writeWord(stream_, track.tnum);
    writeLstring(stream_, track.name1);
    writeLstring(stream_, track.name2);
    writeByte(stream_, track.chan);
    writeByte(stream_, track.keyt);
    writeByte(stream_, track.velt);
    writeByte(stream_, track.port);
    writeByte(stream_, track.flags);
    finishRecord(at);
}

void WorkFileWriter::writeTrackEvents(std::uint16_t tnum, std::span<const st_event_20> events)
{
    std::uint64_t at = beginRecord(stream_, kTrackEvents);
    writeWord(stream_, tnum);
    writeWord(stream_, static_cast<std::uint32_t>(events.size()));
    for (const st_event_20& event : events)
        writeEvent(stream_, event);
    finishRecord(at);
}

void WorkFileWriter::writeMeterMap(std::span<const st_meter20> entries)
{
    std::uint64_t at = beginRecord(stream_, kMeterMap);
    writeWord(stream_, static_cast<std::uint32_t>(entries.size()));
    for (const st_meter20& entry : entries)
        writeMeter(stream_, entry);
    finishRecord(at);
}

void WorkFileWriter::writeTempoMap(std::span<const st_tempo20> entries)
{
    std::uint64_t at = beginRecord(stream_, kTempoMap);
    writeWord(stream_, static_cast<std::uint32_t>(entries.size()));
    for (const st_tempo20& entry : entries)
        writeTempo(stream_, entry);
    finishRecord(at);
}

void WorkFileWriter::writeSysxBuffer(const SysexHead& head, std::span<const std::uint8_t> data)
{
    std::uint64_t at = beginRecord(stream_, kSysexBuffer);
    writeByte(stream_, head.slot);
    // The count is that of the bytes written, so the record is always framed right.
    writeWord(stream_, static_cast<std::uint32_t>(data.size()));
    writeByte(stream_, head.autosend);
    writeLstring(stream_, head.name);
    stream_.write(data.data(), data.size());
    finishRecord(at);
}

void WorkFileWriter::writeEndRecord()
{
    writeByte(stream_, kEndRecord);
    checkWrites();
    keepOnFailure(common::Partial::Keep);
}

void WorkFileWriter::close()
{
    if (!stream_.close())
        checkWrites();
}

}  // namespace wrkimport
