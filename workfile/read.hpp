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

st_event_20 readEvent(common::InFile& stream);
st_meter20 readMeter(common::InFile& stream);
st_tempo20 readTempo(common::InFile& stream);
st_varsA readVars(common::InFile& stream);

}  // namespace workfile
