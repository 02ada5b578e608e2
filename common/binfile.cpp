/*
 * Moves bytes between file descriptors and fixed buffers for the inline calls of InFile and
 * OutFile, which come here when the buffer cannot serve them. Reading goes through refill(), and
 * writing through drain() and writeAll(). Both classes close only a descriptor they own, and both
 * keep failures as state for the caller to ask about. On the writing side flushed_ plus fill_ is
 * the current position, on which tell() and patch() rest.
 */
#include "binfile.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

bool InFile::open(const std::string& path)
{
    close();
    attach(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Set after attach(), which marks each descriptor as someone else's.
    ownsFd_ = fd_ >= 0;
    return fd_ >= 0;
}

void InFile::attach(int fd)
{
    close();
    fd_ = fd;
    ownsFd_ = false;
    eof_ = error_ = false;
    pos_ = fill_ = 0;
}

bool InFile::openReadable(const std::string& path)
{
    struct stat info;
    if (!open(path))
        return false;
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
        close();
        return false;
    }
    return true;
}

void InFile::close()
{
    if (fd_ >= 0 && ownsFd_)
        ::close(fd_);
    fd_ = -1;
    ownsFd_ = false;
}

// Called when the buffered bytes are used up, since it discards the buffer. A read error sets eof_
// as well, so a loop that tests only for the end still stops; error() tells the two apart.
bool InFile::refill()
{
    pos_ = fill_ = 0;
    if (eof_ || error_ || fd_ < 0) {
        eof_ = true;
        return false;
    }
    for (;;) {
        ssize_t n = ::read(fd_, buffer_, kBufferSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error_ = true;
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        fill_ = static_cast<std::size_t>(n);
        return true;
    }
}

// Serves reads larger than what is buffered: with 10 bytes left and 100 asked for, it copies 10,
// refills and copies 90. A result below n means the end or an error.
std::size_t InFile::readThrough(void* into, std::size_t n)
{
    auto* out = static_cast<unsigned char*>(into);
    std::size_t done = 0;
    while (done < n) {
        if (pos_ == fill_ && !refill())
            break;
        std::size_t take = std::min(n - done, fill_ - pos_);
        std::memcpy(out + done, buffer_ + pos_, take);
        pos_ += take;
        done += take;
    }
    return done;
}

void InFile::skip(std::uint64_t n)
{
    std::size_t inBuffer = fill_ - pos_;
    if (n <= inBuffer) {
        pos_ += static_cast<std::size_t>(n);
        return;
    }
    // The descriptor already stands past the buffered bytes, so these come off first: with 100
    // left in the buffer, skipping 5,000 seeks 4,900.
    n -= inBuffer;
    pos_ = fill_ = 0;
    if (eof_ || error_ || fd_ < 0)
        return;
    // A regular file moves by seeking; a pipe is read through.
    if (n <= static_cast<std::uint64_t>(INT64_MAX) && ::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) >= 0)
        return;
    while (n > 0 && refill()) {
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, fill_));
        // Leaves the rest of the last block in the buffer for the next read.
        pos_ = take;
        n -= take;
    }
}

bool OutFile::open(const std::string& path)
{
    attach(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    ownsFd_ = fd_ >= 0;
    return fd_ >= 0;
}

void OutFile::attach(int fd)
{
    close();
    fd_ = fd;
    ownsFd_ = false;
    failed_ = false;
    flushed_ = 0;
    fill_ = 0;
}

bool OutFile::close()
{
    // A second close, such as the destructor's, repeats the earlier result.
    if (fd_ < 0)
        return !failed_;
    drain();
    // The system may report a failed write only on closing, so this result counts too.
    if (ownsFd_ && ::close(fd_) != 0)
        failed_ = true;
    fd_ = -1;
    ownsFd_ = false;
    return !failed_;
}

// Fills the buffer and sends it, as often as the bytes need.
void OutFile::writeThrough(const void* bytes, std::size_t n)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    while (n > 0) {
        // Drains only when another byte needs the room, so a buffer filled exactly stays full
        // until the next write.
        if (fill_ == kBufferSize)
            drain();
        std::size_t take = std::min(n, kBufferSize - fill_);
        std::memcpy(buffer_ + fill_, in, take);
        fill_ += take;
        in += take;
        n -= take;
    }
}

// Writes at the descriptor's own position when at is negative, and otherwise at that offset with
// pwrite, which leaves the position alone so later output continues at the end. A short write
// carries on from done.
static bool writeAll(int fd, const unsigned char* bytes, std::size_t n, std::int64_t at)
{
    std::size_t done = 0;
    while (done < n) {
        ssize_t w =
            at < 0 ? ::write(fd, bytes + done, n - done)
                   : ::pwrite(fd, bytes + done, n - done, static_cast<off_t>(at + static_cast<std::int64_t>(done)));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

int openUnnamedTemporary()
{
    const char* dir = std::getenv("TMPDIR");
    // O_TMPFILE takes a folder, not a file name, and fails on file systems that do not support it.
    return ::open(dir && *dir ? dir : "/tmp", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
}

namespace {

// A copy of everything the descriptor gives, in a temporary file that has no
// name, to be read from its start; -1 when it cannot be made.
int spoolToTemporary(int fd)
{
    int copy = openUnnamedTemporary();
    if (copy < 0)
        return -1;
    bool ok = true;
    unsigned char block[1 << 16];
    for (ssize_t n; ok && (n = ::read(fd, block, sizeof block)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        // A read error or a failed write clears ok and ends the loop; the end of the input ends it
        // with ok still true.
        ok = n > 0 && writeAll(copy, block, static_cast<std::size_t>(n), -1);
    }
    if (!ok || ::lseek(copy, 0, SEEK_SET) != 0) {
        ::close(copy);
        return -1;
    }
    return copy;
}

}  // namespace

bool InFile::makeRewindable()
{
    // Seeking by 0 moves nothing and only asks whether the input can seek; one that can is kept as
    // it is.
    if (fd_ < 0 || ::lseek(fd_, 0, SEEK_CUR) >= 0)
        return fd_ >= 0;
    int copy = spoolToTemporary(fd_);
    if (copy < 0)
        return false;
    if (ownsFd_)
        ::close(fd_);
    fd_ = copy;
    // The copy is this object's to close even when the input it replaces was attached, which stays
    // open.
    ownsFd_ = true;
    return true;
}

bool InFile::rewind()
{
    if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        return false;
    // Without this, refill() would refuse to read again after a first pass that reached the end.
    eof_ = error_ = false;
    pos_ = fill_ = 0;
    return true;
}

void OutFile::drain()
{
    if (fill_ > 0 && !failed_ && !writeAll(fd_, buffer_, fill_, -1))
        failed_ = true;
    // Counted even after a failure, so positions stay consistent and the buffer has room again;
    // failed_ carries the loss.
    flushed_ += fill_;
    fill_ = 0;
}

bool OutFile::flush()
{
    drain();
    return !failed_;
}

// With 65,536 bytes sent, patching 4 bytes at 65,534 writes two to the file and puts two in
// buffer_[0] and buffer_[1].
void OutFile::patch(std::uint64_t at, const void* bytes, std::size_t n)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    // The part already sent goes to the file in place; the part still buffered is patched there.
    std::size_t sent = at >= flushed_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, flushed_ - at));
    if (sent > 0 && !failed_ && !writeAll(fd_, in, sent, static_cast<std::int64_t>(at)))
        failed_ = true;
    for (std::size_t k = sent; k < n; ++k) {
        std::uint64_t where = at + k;
        // Bytes beyond the current position are dropped, so a patch does not lengthen the output.
        if (where < flushed_ + fill_)
            buffer_[where - flushed_] = in[k];
    }
}

}  // namespace common
