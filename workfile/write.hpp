// Writing primitives of the work file, the mirror of read.hpp. A record is
// bracketed by beginRecord, which leaves room for its length, and endRecord,
// which fills in the number of body bytes written in between.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/binfile.hpp"
#include "workfile/records.hpp"

namespace workfile {

void writeByte(common::OutFile& stream, std::uint32_t value);
void writeWord(common::OutFile& stream, std::uint32_t value);
void writeDword(common::OutFile& stream, std::uint32_t value);
// One length byte and the characters; text beyond 255 characters is not written.
void writeLstring(common::OutFile& stream, std::string_view text);
// Writes the ID and a placeholder length; returns where the length stands.
std::uint64_t beginRecord(common::OutFile& stream, int id);
void endRecord(common::OutFile& stream, std::uint64_t lengthAt);
void writeQuimbalaHeader(common::OutFile& stream);

void writeEvent(common::OutFile& stream, const st_event_20& event);
// The events one after another, as writeEvent writes each.
void writeEvents(common::OutFile& stream, std::span<const st_event_20> events);
void writeMeter(common::OutFile& stream, const st_meter20& entry);
void writeTempo(common::OutFile& stream, const st_tempo20& entry);
void writeVars(common::OutFile& stream, const st_varsA& vars);
void writeTrackStatsBody(common::OutFile& stream, const TrackStats& track);

}  // namespace workfile
