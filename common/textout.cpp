/*
 * Collects output in a fixed buffer and sends it to a descriptor. Text and numbers go in through a
 * short-lived Cursor, which stores its position in next_ when it ends, so a flush must come after
 * that. Once a write fails, output is dropped until open or attach clears failed_.
 */
#include "textout.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace common {

TextOut::TextOut(int fd, LineEnd lineEnd) : fd_(fd), lineEnd_(lineEnd) {}

TextOut::~TextOut()
{
    if (ownsFd_)
        close();
    else
        flush();
}

bool TextOut::open(const std::string& path, LineEnd lineEnd)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    fd_ = fd;
    ownsFd_ = true;
    failed_ = false;
    next_ = buffer_;
    lineEnd_ = lineEnd;
    return true;
}

void TextOut::attach(int fd, LineEnd lineEnd)
{
    // Sends what is still buffered to the old descriptor before fd_ changes.
    close();
    fd_ = fd;
    ownsFd_ = false;
    failed_ = false;
    next_ = buffer_;
    lineEnd_ = lineEnd;
}

bool TextOut::close()
{
    bool ok = flush();
    if (ownsFd_) {
        if (::close(fd_) != 0)
            failed_ = true, ok = false;
        ownsFd_ = false;
        fd_ = -1;
    }
    return ok;
}

// drain measures the fill from next_, which lags behind while a cursor writes, so the cursor's
// position goes in first.
char* TextOut::spill(char* at)
{
    next_ = at;
    drain();
    return next_;
}

void TextOut::put(std::string_view text)
{
    Cursor(*this).text(text);
    if (autoFlush_)
        flush();
}

void TextOut::putSigned(std::int64_t v)
{
    Cursor(*this).putSigned(v);
}

void TextOut::putUnsigned(std::uint64_t v)
{
    Cursor(*this).putUnsigned(v);
}

void TextOut::printList(std::string_view format, const FormatArg* args, std::size_t count)
{
    {
        Cursor cursor(*this);
        // Arguments are taken in order; a conversion beyond them gets the 0 after the last.
        std::size_t next = 0;
        for (std::size_t k = 0; k < format.size();) {
            char c = format[k];
            if (c != '%') {
                cursor.text(c);
                ++k;
                continue;
            }
            FormatStep step = readFormatStep(format, k);
            bool takes = step.kind == FormatStep::Kind::Conversion && next < count;
            cursor.step(format, step, args[takes ? next++ : count]);
        }
    }
    if (autoFlush_)
        flush();
}

void TextOut::drain()
{
    if (tied_)
        tied_->flush();
    const auto fill = static_cast<std::size_t>(next_ - buffer_);
    std::size_t done = 0;
    // A write may take only part: 60 of 100 bytes leaves done at 60, and the next sends 40.
    while (!failed_ && done < fill) {
        ssize_t n = ::write(fd_, buffer_ + done, fill - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failed_ = true;
        else
            done += static_cast<std::size_t>(n);
    }
    // Emptied after a failure too, so that a writer finds room again.
    next_ = buffer_;
}

bool TextOut::flush()
{
    // An empty buffer still drains when tied, as the other stream may hold bytes.
    if (next_ != buffer_ || tied_)
        drain();
    return !failed_;
}

}  // namespace common
