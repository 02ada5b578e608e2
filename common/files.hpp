// Questions about files on disk that the converters ask before and after writing.
#pragma once

#include <string>

namespace common {

// True when both names lead to one existing file (same device and inode).
bool sameFile(const std::string& a, const std::string& b);

// True when a file of that name exists (a link counts when it leads somewhere).
bool fileExists(const std::string& path);

}  // namespace common
