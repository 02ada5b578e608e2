// A program of this build run on a pseudo-terminal, as a user at a console
// would run it: what it shows is read from the terminal, keys are typed
// into it, and the terminal's mode can be looked at from outside.
#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace testsupport {

class TerminalRun {
public:
    // Starts the program with the terminal as its standard input, output,
    // error and controlling terminal.
    TerminalRun(const std::string& program, const std::vector<std::string>& args, const std::string& cwd);
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool started() const { return child_ > 0; }

    // Reads what the program shows until `text` appears after the previous
    // match; false when it has not appeared within the timeout.
    bool waitFor(const std::string& text, int timeoutMs = 5000);
    void type(const std::string& keys);
    // Waits for the end of the program: its exit status, 128 + signal
    // number, or -1 after the timeout (the program is then killed).
    int wait(int timeoutMs = 5000);

    // Everything the program has shown so far, as the terminal sent it.
    const std::string& shown() const { return shown_; }
    // The terminal's current mode.
    termios mode() const;

private:
    bool readSome(int timeoutMs);

    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    std::string shown_;
    std::size_t matched_ = 0;
};

}  // namespace testsupport
