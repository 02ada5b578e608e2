// The file a converter writes. A target that is a regular file, or none yet,
// is written as a new temporary file in its folder (beside the file a link
// names), which replaces it only when the run gives a result: a failure, or
// an ending signal, removes the temporary file and leaves the target exactly
// as it was. A replaced file keeps its permission bits; a new one gets 0666
// less the umask. A target that is not a regular file (a device, a FIFO, a
// terminal) is written in place, and "-" is standard output.
#pragma once

#include <string>

namespace common {

// What a failed run makes of what it wrote: nothing (the target stays as it
// was), or the result all the same (a partial result that counts).
enum class Partial { Keep, Remove };

class Target {
public:
    Target() = default;
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // False when the file cannot be written: its folder takes no new file,
    // or the target is there and may not be written.
    bool create(const std::string& path);
    int fd() const { return fd_; }
    // True when a file was there that a result would replace.
    bool replaces() const { return replaces_; }

    // The conversion is complete; false when the file could not be completed.
    bool commit();
    // The conversion failed; a partial result replaces the target only when
    // kept. True when a kept result is complete.
    bool abandon(Partial partial);

private:
    void removeTemporary();

    std::string final_;  // the file that the result replaces, links followed
    std::string temp_;   // the temporary file; empty when written in place
    int fd_ = -1;
    bool replaces_ = false;
};

}  // namespace common
