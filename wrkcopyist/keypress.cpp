#include "wrkcopyist/keypress.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

#include "common/console.hpp"
#include "common/signals.hpp"

namespace wrkcopyist {

namespace {

// Ctrl-D, which a terminal in key mode hands over as a byte: the end of the input.
constexpr int kEndOfTransmission = 0x04;

// The terminal's mode while no key is awaited, for the exit and the ending
// signals to restore: process-wide, as the terminal is.
termios savedMode;
volatile std::sig_atomic_t keyMode = 0;  // the terminal is in key mode, savedMode restores it
bool guardsInstalled = false;
// Where the keys come from: standard input, or the terminal when the work file does.
std::FILE* keys = stdin;
volatile std::sig_atomic_t keyFd = STDIN_FILENO;

void restoreTerminal()
{
    if (keyMode) {
        ::tcsetattr(keyFd, TCSANOW, &savedMode);
        keyMode = 0;
    }
}

// Once per run: the terminal is restored at exit and on the ending signals.
void installGuards()
{
    if (guardsInstalled)
        return;
    guardsInstalled = true;
    std::atexit(restoreTerminal);
    common::onEndingSignal(restoreTerminal);
}

// Non-canonical input without echo, one byte at a time; false when standard
// input is no terminal.
bool enterKeyMode()
{
    termios mode;
    if (!::isatty(keyFd) || ::tcgetattr(keyFd, &mode) != 0)
        return false;
    installGuards();
    savedMode = mode;
    keyMode = 1;
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (::tcsetattr(keyFd, TCSANOW, &mode) != 0)
        keyMode = 0;
    return true;
}

}  // namespace

bool keysFromTerminal()
{
    std::FILE* terminal = std::fopen("/dev/tty", "r");
    if (!terminal)
        return false;
    keys = terminal;
    keyFd = ::fileno(terminal);
    return true;
}

int readKeyPress()
{
    bool terminal = enterKeyMode();
    common::out().flush();
    int key = std::getc(keys);
    if (terminal)
        restoreTerminal();
    if (key == EOF || (terminal && key == kEndOfTransmission))
        return -1;
    common::out().put(static_cast<char>(key));
    common::out().flush();
    return key;
}

}  // namespace wrkcopyist
