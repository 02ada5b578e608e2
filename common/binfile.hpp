// Buffered binary files on file descriptors, with the end-of-file and error
// state that the record readers test, and in-place patching for writers that
// fill in a length after the body (record lengths, the stream header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace common {

// A writer whose buffered bytes can be sent on: converters flush the writer
// of their target before the run ends, however it ends.
class Flushable {
public:
    // Sends what is buffered; false once any write has failed.
    virtual bool flush() = 0;

protected:
    ~Flushable() = default;
};

class InFile {
public:
    InFile() = default;
    ~InFile() { close(); }
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    bool open(const std::string& path);
    // Opens a file to read as open does, but refuses a folder, which opens
    // yet cannot be read as a file.
    bool openReadable(const std::string& path);
    // Reads a descriptor that stays another's to close (standard input).
    void attach(int fd);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // The next byte 0-255, or -1 at the end of the file or after a read error.
    int get()
    {
        if (pos_ == fill_ && !refill())
            return -1;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    // Reads up to n bytes; returns how many were read.
    std::size_t read(void* into, std::size_t n)
    {
        // Small reads are mostly served by the buffer alone. Nothing to read
        // may come with no storage, which memcpy may not be given.
        if (n == 0)
            return 0;
        if (fill_ - pos_ < n)
            return readThrough(into, n);
        std::memcpy(into, buffer_ + pos_, n);
        pos_ += n;
        return n;
    }
    // Moves forward n bytes; past the end the file simply reports its end.
    void skip(std::uint64_t n);
    // For a reader that takes two passes, before it reads anything: an input
    // that cannot seek (a pipe) is copied whole into an unnamed temporary
    // file and read from there. False when that copy cannot be made.
    bool makeRewindable();
    // Starts again at the first byte; false when the input cannot seek.
    bool rewind();
    // The bytes read ahead and not yet taken, read from the file first when
    // none are left: empty only at the end of the file or after a read error.
    // A reader that scans them takes what it used with skip(n).
    std::string_view buffered()
    {
        if (pos_ == fill_ && !refill())
            return {};
        return {reinterpret_cast<const char*>(buffer_ + pos_), fill_ - pos_};
    }

    bool eof() const { return eof_; }
    bool error() const { return error_; }
    int fd() const { return fd_; }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;
    bool refill();
    std::size_t readThrough(void* into, std::size_t n);

    int fd_ = -1;
    bool ownsFd_ = false;
    bool eof_ = false;
    bool error_ = false;
    std::size_t pos_ = 0;
    std::size_t fill_ = 0;
    unsigned char buffer_[kBufferSize];
};

class OutFile : public Flushable {
public:
    OutFile() = default;
    ~OutFile() { close(); }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Creates or truncates the file.
    bool open(const std::string& path);
    // Writes to a descriptor that stays another's to close.
    void attach(int fd);
    // Flushes and closes (an attached descriptor is only let go); false when any write failed.
    bool close();
    bool isOpen() const { return fd_ >= 0; }

    void put(std::uint8_t byte)
    {
        if (fill_ == kBufferSize)
            drain();
        buffer_[fill_++] = byte;
    }
    void write(const void* bytes, std::size_t n)
    {
        // Nothing to write may come with no storage (an empty vector's data()).
        if (n == 0)
            return;
        if (kBufferSize - fill_ < n)
            return writeThrough(bytes, n);
        std::memcpy(buffer_ + fill_, bytes, n);
        fill_ += n;
    }
    // Room for n bytes (at most the buffer's size) to be written in place at
    // the pointer returned; advance() then counts those written.
    unsigned char* room(std::size_t n)
    {
        if (kBufferSize - fill_ < n)
            drain();
        return buffer_ + fill_;
    }
    void advance(std::size_t n) { fill_ += n; }
    // The end of the buffer, for a writer that keeps its place in a register
    // between room() and advance(): room for n bytes is there while the place
    // is at least n before it.
    const unsigned char* bufferEnd() const { return buffer_ + kBufferSize; }
    // Position of the next byte written, counted from the start of the file.
    std::uint64_t tell() const { return flushed_ + fill_; }
    // Overwrites n bytes at an earlier position and keeps writing where it was.
    void patch(std::uint64_t at, const void* bytes, std::size_t n);

    bool flush() override;
    bool failed() const { return failed_; }

    static constexpr std::size_t kBufferSize = 1 << 16;

private:
    void drain();
    void writeThrough(const void* bytes, std::size_t n);

    int fd_ = -1;
    bool ownsFd_ = false;
    bool failed_ = false;
    std::uint64_t flushed_ = 0;
    std::size_t fill_ = 0;
    unsigned char buffer_[kBufferSize];
};

// An unnamed temporary file, open for reading and writing, in the folder
// that TMPDIR names or else /tmp; it goes when it is closed. -1 when none
// can be made.
int openUnnamedTemporary();

}  // namespace common
