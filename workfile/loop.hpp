// The record loop of a work-file reader: record IDs are read one after
// another up to the end record, and each record's body goes to the reader its
// ID names, bounded by the record's length, so that a body of an unexpected
// size never throws the reading out of step; a record of a type without a
// reader is skipped by its length. Readers take the reading's own state.
// The loop tells its caller how the records ended; the caller decides what
// a work file cut short ends.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "common/binfile.hpp"
#include "workfile/read.hpp"

namespace workfile {

// Standard output, with the record ID, when a record of no known type is skipped.
inline constexpr const char* kUnknownRecord = "Unknown record type %d, skipping...\n";

// Standard output, without a final line end, when the next record ID cannot be read.
inline constexpr std::string_view kTruncatedFile = "Unexpected end-of-file or read error!\n Aborted.";

// The failures of a work-file reader, worded in each converter's form.
inline constexpr std::string_view kCannotOpenWorkFile = "Cannot open Quimbala file";
inline constexpr std::string_view kNotAWorkFile = "Not a Quimbala 2.0 file";

template <typename Context>
using RecordReader = void (*)(Context& context, RecordBody& body);

template <typename Context>
struct RecordLoop {
    std::span<const RecordReader<Context>> readers;   // by record ID; an empty slot is an unknown type
    void (*afterRecord)(Context& context) = nullptr;  // after every record but the end record
};

// How the records ended: at the end record, or with a file cut short
// (the next record ID could not be read).
enum class RecordsEnd { EndRecord, Truncated };

// The next record ID, or -1 when the file has ended (or cannot be read) before it.
int nextRecordID(common::InFile& stream);
void unknownRecord(int id);

// The reader of a record type that a reading has no use for.
template <typename Context>
void passOver(Context&, RecordBody&)
{
}

template <typename Context>
[[nodiscard]] RecordsEnd readRecords(common::InFile& stream, Context& context, const RecordLoop<Context>& loop)
{
    for (;;) {
        int id = nextRecordID(stream);
        if (id < 0)
            return RecordsEnd::Truncated;
        if (id == kEndRecord)
            return RecordsEnd::EndRecord;
        RecordBody body(stream, suckUpLength(stream));
        auto slot = static_cast<std::size_t>(id);
        if (slot < loop.readers.size() && loop.readers[slot])
            loop.readers[slot](context, body);
        else
            unknownRecord(id);
        body.skipRest();
        if (loop.afterRecord)
            loop.afterRecord(context);
    }
}

// A second pass: the records again from the first after the header; a
// stream that cannot go back to them reads as a file cut short.
template <typename Context>
[[nodiscard]] RecordsEnd readRecordsAgain(common::InFile& stream, Context& context, const RecordLoop<Context>& loop)
{
    if (!stream.rewind() || readQuimbalaHeader(stream) == 0)
        return RecordsEnd::Truncated;
    return readRecords(stream, context, loop);
}

}  // namespace workfile
