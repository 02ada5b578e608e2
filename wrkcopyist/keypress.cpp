#include "wrkcopyist/keypress.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

#include "common/console.hpp"

namespace wrkcopyist {

namespace {

termios savedMode;
volatile std::sig_atomic_t keyMode = 0;  // the terminal is in key mode, savedMode restores it
bool guardsInstalled = false;

// Signals that end the program while it waits; each one puts the terminal back first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restoreTerminal()
{
    if (keyMode) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
        keyMode = 0;
    }
}

void restoreAndDie(int signal)
{
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Once per run: the terminal is restored at exit and on the ending signals
// that the program does not ignore.
void installGuards()
{
    if (guardsInstalled)
        return;
    guardsInstalled = true;
    std::atexit(restoreTerminal);
    for (int signal : kEndingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL)
            continue;
        struct sigaction guard {};
        guard.sa_handler = restoreAndDie;
        sigemptyset(&guard.sa_mask);
        ::sigaction(signal, &guard, nullptr);
    }
}

// Non-canonical input without echo, one byte at a time; false when standard
// input is no terminal.
bool enterKeyMode()
{
    termios mode;
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &mode) != 0)
        return false;
    installGuards();
    savedMode = mode;
    keyMode = 1;
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0)
        keyMode = 0;
    return true;
}

}  // namespace

int readKeyPress()
{
    bool terminal = enterKeyMode();
    common::out().flush();
    int key = std::getchar();
    if (terminal)
        restoreTerminal();
    if (key == EOF)
        return -1;
    common::out().put(static_cast<char>(key));
    common::out().flush();
    return key;
}

}  // namespace wrkcopyist
