/*
 * Turns each call of the sink into one framed record: the ID and an empty length go out first,
 * then the body through the primitives of write.hpp, and finishRecord patches the length in once
 * the body's end is known. The position from beginRecord is all that links these steps, so nothing
 * but the body may be written in between. No method here writes the file header.
 */
#include "workfile/sink.hpp"

#include "workfile/write.hpp"

namespace workfile {

bool WorkFileWriter::finishRecord(std::uint64_t lengthAt)
{
    endRecord(stream_, lengthAt);
    return !stream_.failed();
}

bool WorkFileWriter::writeVars(const st_varsA& vars)
{
    std::uint64_t at = beginRecord(stream_, kVars);
    // Qualified, because the member of the same name hides the free function.
    workfile::writeVars(stream_, vars);
    return finishRecord(at);
}

bool WorkFileWriter::writeTrackStats(const TrackStats& track)
{
    std::uint64_t at = beginRecord(stream_, kTrackStats);
    writeTrackStatsBody(stream_, track);
    return finishRecord(at);
}

bool WorkFileWriter::writeTrackEvents(std::uint16_t tnum, std::span<const st_event_20> events)
{
    std::uint64_t at = beginRecord(stream_, kTrackEvents);
    writeWord(stream_, tnum);
    // The count field is 16 bits wide, so a call may bring at most kMaxEventsPerRecord events; a
    // longer track takes several calls with the same tnum.
    writeWord(stream_, static_cast<std::uint32_t>(events.size()));
    writeEvents(stream_, events);
    return finishRecord(at);
}

bool WorkFileWriter::writeMeterMap(std::span<const st_meter20> entries)
{
    std::uint64_t at = beginRecord(stream_, kMeterMap);
    writeWord(stream_, static_cast<std::uint32_t>(entries.size()));
    for (const st_meter20& entry : entries)
        writeMeter(stream_, entry);
    return finishRecord(at);
}

bool WorkFileWriter::writeTempoMap(std::span<const st_tempo20> entries)
{
    std::uint64_t at = beginRecord(stream_, kTempoMap);
    writeWord(stream_, static_cast<std::uint32_t>(entries.size()));
    for (const st_tempo20& entry : entries)
        writeTempo(stream_, entry);
    return finishRecord(at);
}

bool WorkFileWriter::writeSysxBuffer(const SysexHead& head, std::span<const std::uint8_t> data)
{
    std::uint64_t at = beginRecord(stream_, kSysexBuffer);
    writeByte(stream_, head.slot);
    // The count is that of the bytes written, so the record is always framed right.
    writeWord(stream_, static_cast<std::uint32_t>(data.size()));
    writeByte(stream_, head.autosend);
    writeLstring(stream_, head.name);
    stream_.write(data.data(), data.size());
    return finishRecord(at);
}

bool WorkFileWriter::writeEndRecord()
{
    writeByte(stream_, kEndRecord);
    return !stream_.failed();
}

bool WorkFileWriter::close()
{
    return stream_.close();
}

}  // namespace workfile
