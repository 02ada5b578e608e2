// Running the programs as a user would: arguments, text typed on standard
// input, and what comes back on standard output, standard error and as status.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Path of a program of this build.
std::string programPath(const std::string& name);

// Runs a program of this build in cwd (the current folder when empty) with
// `input` as its standard input.
RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& input = "",
              const std::string& cwd = "");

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

}  // namespace testsupport

namespace testsupport {

// Text written with LF line ends as the programs write it, with CR LF.
std::string crlf(const std::string& text);

// The version that the project's CMakeLists.txt declares.
std::string projectVersion();

}  // namespace testsupport
