// Running the programs as a user would: arguments, text typed on standard
// input, and what comes back on standard output, standard error and as
// status; and under conditions a user's machine may impose: standard output
// on a given file (a full device), a limit on the size of the files a program
// writes (a disk that fills up).
#pragma once

#include <string>
#include <sys/resource.h>
#include <vector>

namespace testsupport {

struct RunOptions {
    std::string stdoutPath;  // standard output goes here; captured when empty
    rlim_t fileLimit = RLIM_INFINITY;
};

// The signal tells a death by signal apart from an exit, since a status may be any number up to 255.
struct RunResult {
    int status = -1;  // exit status, or 128 + signal number
    int signal = 0;   // the signal that ended the program, or 0 when it exited
    std::string out;  // empty when standard output went to a file
    std::string err;
};

// Path of a program of this build.
std::string programPath(const std::string& name);

// Runs a program of this build (or the program at a path with a '/') in cwd,
// the current folder when empty, with `input` as its standard input.
RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& input = "",
              const std::string& cwd = "", const RunOptions& options = {});

// True when standard error holds a report of AddressSanitizer or UndefinedBehaviorSanitizer.
bool sanitizerReported(const std::string& err);

// The exit status of a program that a sanitizer ended, which no program gives
// for a fatal error of its own. Every program a test starts, by any means,
// inherits it from the test's environment; run() fails the test on it.
constexpr int kSanitizerStatus = 86;

// A fresh folder that is removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// Where a symbolic link points, or "" when the path is no symbolic link.
std::string linkTarget(const std::string& path);

}  // namespace testsupport

namespace testsupport {

// Text written with LF line ends as the programs write it, with CR LF.
std::string crlf(const std::string& text);

// The text's lines, without their LF.
std::vector<std::string> linesOf(const std::string& text);

// The version that the project's CMakeLists.txt declares.
std::string projectVersion();

}  // namespace testsupport
