// Reading primitives of the work file. None of them checks what it reads: at
// the end of the file they give 0 and the stream's end-of-file state is set,
// which the record loops test after every record ID.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/binfile.hpp"
#include "workfile/records.hpp"

namespace workfile {

// The open work file of a reading program.
extern common::InFile fQuimbala;

std::uint8_t readByte(common::InFile& stream);
std::uint16_t readWord(common::InFile& stream);
std::uint32_t readDword(common::InFile& stream);
int readID(common::InFile& stream);
std::uint8_t getLstringLen(common::InFile& stream);
// Reads len bytes into buffer (which holds len + 1), terminates them, returns the count read.
std::size_t readLstring(common::InFile& stream, char* buffer, std::size_t len);
// Reads a record length and discards it.
void suckUpLength(common::InFile& stream);
// Reads a record length and moves past that many bytes.
void readPastRecord(common::InFile& stream);

// The version word of a valid header at the start of the stream, or 0.
std::uint16_t readQuimbalaHeader(common::InFile& stream = fQuimbala);

// Inline, so that the event is not packed into registers and unpacked again
// through memory on its way out: one read of eight bytes, and bytes past the
// end of the file are 0, as readByte gives them.
inline st_event_20 readEvent(common::InFile& stream)
{
    unsigned char bytes[kEventSize] = {};
    stream.read(bytes, sizeof bytes);
    st_event_20 event;
    event.time = (bytes[0] | bytes[1] << 8 | static_cast<std::uint32_t>(bytes[2]) << 16) & kTimeMask;
    event.stat = bytes[3];
    event.data[0] = bytes[4];
    event.data[1] = bytes[5];
    event.dur = static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8);
    return event;
}
st_meter20 readMeter(common::InFile& stream);
st_tempo20 readTempo(common::InFile& stream);
st_varsA readVars(common::InFile& stream);

}  // namespace workfile
