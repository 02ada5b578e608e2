// The record loop of a work-file reader: record IDs are read one after
// another up to the end record, and each record's body goes to the reader its
// ID names, bounded by the record's length, so that a body of an unexpected
// size never throws the reading out of step; a record of a type without a
// reader is skipped by its length. Readers take the reading's own state.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "common/binfile.hpp"
#include "common/converter.hpp"
#include "workfile/read.hpp"

namespace workfile {

// Standard output, with the record ID, when a record of no known type is skipped.
inline constexpr const char* kUnknownRecord = "Unknown record type %d, skipping...\n";

// Standard output, without a final line end, when the next record ID cannot be read.
inline constexpr std::string_view kTruncatedFile = "Unexpected end-of-file or read error!\n Aborted.";

// The failures of a work-file reader, worded in each converter's form.
inline constexpr std::string_view kCannotOpenWorkFile = "Cannot open Quimbala file";
inline constexpr std::string_view kNotAWorkFile = "Not a Quimbala 2.0 file";

// Checks the header of the conversion's source; a file that is no work file
// ends the run with kNotAWorkFile, the target left as it was.
void checkWorkHeader(common::Conversion& c);

// The end of a reader's run when the next record ID cannot be read.
[[noreturn]] void truncatedWorkFile(common::Conversion& c);

// For a reader of two passes, before it reads: the source made readable
// twice (a pipe is copied to an unnamed temporary file); a source that cannot
// be is one that cannot be opened.
void readableTwice(common::Conversion& c);

template <typename Context>
using RecordReader = void (*)(Context& context, RecordBody& body);

template <typename Context>
struct RecordLoop {
    std::span<const RecordReader<Context>> readers;  // by record ID; an empty slot is an unknown type
    void (*truncated)(Context& context);              // the next ID cannot be read; never returns
    void (*afterRecord)(Context& context) = nullptr;  // after every record but the end record
};

// The next record ID, or -1 when the file has ended (or cannot be read) before it.
int nextRecordID(common::InFile& stream);
void unknownRecord(int id);

// The reader of a record type that a reading has no use for.
template <typename Context>
void passOver(Context&, RecordBody&)
{
}

// The truncated-file end of a reading whose state holds its conversion.
template <typename Context>
void truncatedRun(Context& context)
{
    truncatedWorkFile(context.conversion);
}

template <typename Context>
void readRecords(common::InFile& stream, Context& context, const RecordLoop<Context>& loop)
{
    for (;;) {
        int id = nextRecordID(stream);
        if (id < 0)
            loop.truncated(context);
        if (id == kEndRecord)
            return;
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

// A second pass: the records again from the first after the header.
template <typename Context>
void readRecordsAgain(common::Conversion& c, Context& context, const RecordLoop<Context>& loop)
{
    if (!c.source.rewind() || readQuimbalaHeader(c.source) == 0)
        truncatedWorkFile(c);
    readRecords(c.source, context, loop);
}

}  // namespace workfile
