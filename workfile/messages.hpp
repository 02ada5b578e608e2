// The two console lines of a work file's record loop, shared by every reader
// of work files so that each tells its user the same thing.
#pragma once

#include <string_view>

namespace workfile {

// Standard output, with the record ID, when a record of no known type is skipped.
inline constexpr const char* kUnknownRecord = "Unknown record type %d, skipping...\n";

// Standard output, without a final line end, when the next record ID cannot be read.
inline constexpr std::string_view kTruncatedFile = "Unexpected end-of-file or read error!\n Aborted.";

}  // namespace workfile
