/*
 * Runs programs as child processes for the tests and collects what they leave behind, with helpers
 * for the files and text involved. Static initialisation first puts a special exit status into the
 * sanitizers' options in the environment, which children inherit; run() later takes that status
 * together with the text on standard error as the reason to fail a test. Each run has its own
 * temporary folder, so everything needed from it is read into the result before run() returns.
 */
#include "support/run.hpp"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// Adds the sanitizer's exit status to the options already given, which a later option overrides.
bool giveSanitizerStatus(const char* variable)
{
    const char* given = std::getenv(variable);
    // A given verbosity=1 becomes verbosity=1:exitcode=86; an unset or empty variable gets the
    // exit code alone, without a leading colon.
    std::string options = given && *given ? std::string(given) + ":" : "";
    options += "exitcode=" + std::to_string(kSanitizerStatus);
    return ::setenv(variable, options.c_str(), 1) == 0;
}

// Set before any test starts, so that children, shells and the programs they start all inherit it.
[[maybe_unused]] const bool sanitizerStatusGiven =
    giveSanitizerStatus("ASAN_OPTIONS") && giveSanitizerStatus("UBSAN_OPTIONS");

}  // namespace

std::string programPath(const std::string& name)
{
    return std::string(QTOOLS_BIN_DIR) + "/" + name;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qtools-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable string.
    char* made = ::mkdtemp(pattern.data());
    path_ = made ? made : "";
}

TempDir::~TempDir()
{
    // With an error_code remove_all reports file-system errors there instead of throwing, as an
    // exception leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool fileExists(const std::string& path)
{
    // access follows symbolic links, so a link whose target is gone counts as missing.
    return ::access(path.c_str(), F_OK) == 0;
}

std::string linkTarget(const std::string& path)
{
    struct stat link;
    // lstat looks at the link itself, where stat would follow it and report the target.
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return "";
    std::string target(static_cast<std::size_t>(link.st_size) + 1, '\0');
    // readlink adds no terminating zero, so the count it returns sets the length of the result.
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    return n < 0 ? "" : target.substr(0, static_cast<std::size_t>(n));
}

namespace {

// In the child: standard input, output and error on the given files, the
// folder and the file-size limit set, then the program.
[[noreturn]] void startProgram(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                               const TempDir& io, const std::string& outPath, const RunOptions& options)
{
    int in = ::open((io / "in").c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // This comes after the opens, so a relative output path counts from the test's folder, while a
    // relative program path is looked up from cwd.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
        ::_exit(126);
    // The signal as a shell leaves it: the programs themselves make a write
    // past the limit fail, as on a full disk.
    std::signal(SIGXFSZ, SIG_DFL);
    if (options.fileLimit != RLIM_INFINITY) {
        rlimit size{options.fileLimit, options.fileLimit};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
            ::_exit(126);
    }
    // The pointers refer to strings that path and args own, which stay in place until execv
    // replaces the process.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
              const std::string& cwd, const RunOptions& options)
{
    TempDir io;
    writeFile(io / "in", input);
    std::string path = program.find('/') == std::string::npos ? programPath(program) : program;
    std::string outPath = options.stdoutPath.empty() ? io / "out" : options.stdoutPath;
    pid_t child = ::fork();
    // The child never comes back from this call; otherwise a second copy of the test would carry
    // on.
    if (child == 0)
        startProgram(path, args, cwd, io, outPath, options);
    int status = 0;
    ::waitpid(child, &status, 0);
    RunResult result;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A program killed by signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + result.signal;
    result.out = options.stdoutPath.empty() ? readFile(io / "out") : "";
    result.err = readFile(io / "err");
    // scorecomp may end with any status as a line number, so the report decides.
    if (result.status == kSanitizerStatus && sanitizerReported(result.err))
        ADD_FAILURE() << path << " ended with a sanitizer report:\n" << result.err;
    return result;
}

bool sanitizerReported(const std::string& err)
{
    // AddressSanitizer's reports carry the first phrase, the single-line messages of
    // UndefinedBehaviorSanitizer the second.
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos;
}

}  // namespace testsupport

namespace testsupport {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final LF adds no empty line: "a\nb\n" and "a\nb" both give two lines. A CR before the LF
    // stays in the line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // A CR already there is not noticed, so the text must have plain LF ends or it gets two.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string projectVersion()
{
    std::string text = readFile(std::string(QTOOLS_SOURCE_DIR) + "/CMakeLists.txt");
    // Searching from "project(" passes over an earlier VERSION, such as the one in
    // cmake_minimum_required. Without a "project(" the second search finds nothing either.
    std::size_t at = text.find(" VERSION ", text.find("project("));
    if (at == std::string::npos)
        return "";
    // Skips the nine characters of " VERSION ", so " VERSION 1.4.2 LANGUAGES" gives 1.4.2.
    at += 9;
    return text.substr(at, text.find_first_not_of("0123456789.", at) - at);
}

}  // namespace testsupport
