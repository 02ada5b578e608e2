// Questions about files on disk that the converters ask before and after writing.
#pragma once

#include <string>

namespace common {

// True when both names lead to one existing file (same device and inode).
bool sameFile(const std::string& a, const std::string& b);
// True when the open file and the name are one existing file.
bool sameFile(int fd, const std::string& path);

// True when a file of that name exists (a link counts when it leads somewhere).
bool fileExists(const std::string& path);

// True when the name leads to an existing file that is neither a regular
// file nor a folder: a device, a FIFO, a terminal, a socket.
bool isSpecialFile(const std::string& path);

// True when the name leads to an existing folder.
bool isFolder(const std::string& path);

}  // namespace common
