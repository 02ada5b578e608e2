#include "target.hpp"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "names.hpp"
#include "signals.hpp"

namespace common {

namespace {

constexpr int kMostLinks = 40;
constexpr mode_t kNewFileMode = 0666;

// The temporary file of the run, for an ending signal to remove: process-wide,
// as signals are, and kept in plain storage that a signal handler may read.
char pendingTemp[PATH_MAX + 1];
volatile std::sig_atomic_t tempPending = 0;

void removePendingTemp()
{
    if (tempPending)
        ::unlink(pendingTemp);
}

void setPending(const std::string& path)
{
    if (path.size() > PATH_MAX)
        return;
    tempPending = 0;
    std::memcpy(pendingTemp, path.c_str(), path.size() + 1);
    tempPending = 1;
    onEndingSignal(removePendingTemp);
}

std::string folderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that a name leads to once its links are followed (a link that
// leads nowhere gives the name it leads to).
std::string followLinks(std::string path)
{
    for (int hops = 0; hops < kMostLinks; ++hops) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char to[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), to, sizeof to);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof to)
            return path;
        std::string next(to, static_cast<std::size_t>(n));
        path = next[0] == '/' ? next : folderOf(path) + next;
    }
    return path;
}

mode_t currentUmask()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

Target::~Target()
{
    if (fd_ >= 0)
        ::close(fd_);
    removeTemporary();
}

bool Target::create(const std::string& path)
{
    if (path == kStandardStream) {
        fd_ = ::dup(STDOUT_FILENO);
        replaces_ = true;
        return fd_ >= 0;
    }
    final_ = followLinks(path);
    struct stat info;
    bool exists = ::stat(final_.c_str(), &info) == 0;
    replaces_ = exists;
    if (exists && !S_ISREG(info.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
        return fd_ >= 0;
    }
    // A file that may not be written is not replaced either.
    if (exists && ::access(final_.c_str(), W_OK) != 0)
        return false;
    std::string name = final_.substr(folderOf(final_).size());
    std::string temp = folderOf(final_) + "." + name + ".XXXXXX";
    {
        // A signal between making the file and noting it would leave it behind.
        EndingSignalsHeld held;
        fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd_ < 0)
            return false;
        temp_ = temp;
        setPending(temp_);
    }
    mode_t mode = exists ? info.st_mode & 07777 : kNewFileMode & ~currentUmask();
    if (::fchmod(fd_, mode) != 0) {
        abandon(Partial::Remove);
        return false;
    }
    return true;
}

bool Target::commit()
{
    bool ok = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    if (temp_.empty())
        return ok;
    ok = ok && std::rename(temp_.c_str(), final_.c_str()) == 0;
    if (ok) {
        tempPending = 0;
        temp_.clear();
    }
    removeTemporary();
    return ok;
}

bool Target::abandon(Partial partial)
{
    if (partial == Partial::Keep)
        return commit();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    removeTemporary();
    return false;
}

void Target::removeTemporary()
{
    if (temp_.empty())
        return;
    tempPending = 0;
    ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace common
