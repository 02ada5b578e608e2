/*
 * Runs a program in a forked child with its standard streams on files and a file-size limit set,
 * then gathers how it ended and what it wrote. The input and the captured output live in a
 * temporary folder that is removed on return, so the text is read into the outcome before that.
 */
#include "support/outcome.hpp"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

Outcome runWith(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                const std::string& input, const RunOptions& options)
{
    TempDir io;
    writeFile(io / "in", input);
    std::string path = programPath(program);
    std::string outPath = options.stdoutPath.empty() ? io / "out" : options.stdoutPath;
    pid_t child = ::fork();
    if (child == 0) {
        // The files are opened before the change of folder, so a relative stdoutPath counts from
        // the caller's folder, not from cwd.
        int in = ::open((io / "in").c_str(), O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        rlimit size{options.fileLimit, options.fileLimit};
        // Past the limit a write fails, as on a full disk, instead of ending the program.
        std::signal(SIGXFSZ, SIG_IGN);
        // Status 126 means that the setup failed, 127 that the program could not be started.
        if (::chdir(cwd.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0)
            ::_exit(126);
        std::vector<char*> argv{path.data()};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome outcome;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Death by signal 11 gives status 139 and signal 11; a plain exit with 139 leaves signal at 0.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + outcome.signal;
    outcome.out = options.stdoutPath.empty() ? readFile(io / "out") : "";
    outcome.err = readFile(io / "err");
    return outcome;
}

bool sanitizerReported(const std::string& err)
{
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos;
}

}  // namespace testsupport
