// The record loop of a work-file reader: record IDs are read one after
// another up to the end record, and each record goes to the reader its ID
// names; a record of a type without a reader is skipped by its length.
#pragma once

#include <span>
#include <string_view>

#include "common/binfile.hpp"

namespace workfile {

// Standard output, with the record ID, when a record of no known type is skipped.
inline constexpr const char* kUnknownRecord = "Unknown record type %d, skipping...\n";

// Standard output, without a final line end, when the next record ID cannot be read.
inline constexpr std::string_view kTruncatedFile = "Unexpected end-of-file or read error!\n Aborted.";

using RecordReader = void (*)();

struct RecordLoop {
    std::span<const RecordReader> readers;  // by record ID; an empty slot is an unknown type
    void (*truncated)();                     // the next ID cannot be read; never returns
    void (*afterRecord)() = nullptr;         // called after every record but the end record
};

void readRecords(common::InFile& stream, const RecordLoop& loop);

}  // namespace workfile
