/*
 * Puts a fresh temporary file in the place of descriptor 2 while a capture runs, with a duplicate
 * of the old descriptor kept both for restoring it and as the sign that a capture is active.
 */
#include "support/capture.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "support/run.hpp"

namespace testsupport {

StderrCapture::StderrCapture()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qtools-err-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return;
    path_ = pattern;
    saved_ = ::dup(2);
    ::dup2(fd, 2);
    ::close(fd);
}

StderrCapture::~StderrCapture()
{
    finish();
}

std::string StderrCapture::finish()
{
    if (saved_ < 0)
        return "";
    ::dup2(saved_, 2);
    ::close(saved_);
    // A later call, such as the destructor's, now returns at once.
    saved_ = -1;
    std::string text = readFile(path_);
    ::unlink(path_.c_str());
    return text;
}

}  // namespace testsupport
