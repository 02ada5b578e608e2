// What the test process itself writes on standard error (file descriptor 2)
// while a capture is running, for code under test that reports there.
#pragma once

#include <string>

namespace testsupport {

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture and gives what was written; flush buffered streams first.
    std::string finish();

private:
    int saved_ = -1;
    std::string path_;
};

}  // namespace testsupport
