// Questions about files on disk that the converters ask before and after writing.
#pragma once

#include <string>

namespace common {

// True when both names lead to one existing file (same device and inode).
bool sameFile(const std::string& a, const std::string& b);

// Removes a partly written output file; a device or anything else that is
// not a regular file (a link to /dev/full, /dev/null itself) is left alone.
void removeOutput(const std::string& path);

}  // namespace common
