/*
 * Runs a program on a pseudo-terminal whose master end stands in for the user's keyboard and
 * screen. Keys are written to that end, and both kinds of waiting read from it, adding what the
 * program shows to one growing text. Once the program's status has been collected, child_ is set
 * to -1, which tells later calls and the destructor that there is no process left to wait for or
 * kill.
 */
#include "support/terminal.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/run.hpp"

namespace testsupport {

TerminalRun::TerminalRun(const std::string& program, const std::vector<std::string>& args, const std::string& cwd)
{
    // O_NOCTTY keeps the test process from taking this terminal as its own controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return;
    std::string slaveName = ::ptsname(master_);
    // Held open here so that the terminal's mode can be read while the program runs and after it ends.
    slave_ = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        return;

    std::string path = programPath(program);
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    child_ = ::fork();
    if (child_ == 0) {
        // A program started from a terminal has the default reactions to its signals.
        for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        ::setsid();
        // This depends on the setsid() before it, since only a session leader without a terminal
        // can gain one this way. Keys such as Ctrl-C can then reach the program as signals.
        int tty = ::open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
        if (tty < 0 || ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
        ::close(tty);
        ::close(master_);
        ::close(slave_);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
}

TerminalRun::~TerminalRun()
{
    // The test also covers a failed fork: kill with -1 would signal every process that the user
    // may signal.
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

bool TerminalRun::readSome(int timeoutMs)
{
    pollfd p{master_, POLLIN, 0};
    // A timeout, an error and a hang-up without data all count as nothing read.
    if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
        return false;
    char bytes[512];
    ssize_t n = ::read(master_, bytes, sizeof bytes);
    if (n <= 0)
        return false;
    shown_.append(bytes, static_cast<std::size_t>(n));
    return true;
}

bool TerminalRun::waitFor(const std::string& text, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The search starts after the previous match, so waiting twice for the same prompt needs
        // it shown twice. Searching the gathered text also finds a match split over two reads.
        std::size_t at = shown_.find(text, matched_);
        if (at != std::string::npos) {
            matched_ = at + text.size();
            return true;
        }
        // Each read gets only the time left, so a program that keeps writing cannot stretch the
        // timeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readSome(static_cast<int>(left.count())))
            return false;
    }
}

void TerminalRun::type(const std::string& keys)
{
    std::size_t done = 0;
    while (master_ >= 0 && done < keys.size()) {
        ssize_t n = ::write(master_, keys.data() + done, keys.size() - done);
        if (n <= 0)
            return;
        // A write may take only some of the keys; the loop goes on with the rest.
        done += static_cast<std::size_t>(n);
    }
}

int TerminalRun::wait(int timeoutMs)
{
    if (child_ <= 0)
        return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // Output is read while waiting, because a program blocked on a full terminal buffer would
    // never end.
    while (::waitpid(child_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
            return -1;
        }
        if (!readSome(10))
            ::usleep(1000);
    }
    child_ = -1;
    // What the program wrote last may reach this side of the terminal a moment later.
    while (readSome(50)) {
    }
    // Standard error goes to the terminal too, so a sanitizer's report is looked for in the shown
    // text.
    int ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (ended == kSanitizerStatus && sanitizerReported(shown_))
        ADD_FAILURE() << "a program on the terminal ended with a sanitizer report:\n" << shown_;
    return ended;
}

termios TerminalRun::mode() const
{
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
}

}  // namespace testsupport
