// The file a converter writes, from its creation to the end of the run: made
// the result when the conversion is complete, or abandoned after a failure,
// a partial file then kept or removed as the failure asks.
#pragma once

#include <string>

namespace common {

enum class Partial { Keep, Remove };

class Target {
public:
    Target() = default;
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Creates or truncates the file; false when it cannot be.
    bool create(const std::string& path);
    int fd() const { return fd_; }

    // The conversion is complete; false when the file could not be closed.
    bool commit();
    // The conversion failed. Only a regular file is removed: a device, or a
    // link to one, is left alone.
    void abandon(Partial partial);

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace common
