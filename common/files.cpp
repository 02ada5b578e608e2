/*
 * Answers each question with a fresh stat call, which follows links, and gives false whenever that
 * call fails, whatever the cause.
 */
#include "files.hpp"

#include <sys/stat.h>

namespace common {

namespace {

bool sameInode(const struct stat& a, const struct stat& b)
{
    // Inode numbers are unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    // The comparison comes last because a failed call leaves its structure unfilled.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sameInode(sa, sb);
}

bool sameFile(int fd, const std::string& path)
{
    struct stat sa, sb;
    return ::fstat(fd, &sa) == 0 && ::stat(path.c_str(), &sb) == 0 && sameInode(sa, sb);
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool isSpecialFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace common
