// The signals that end a program from outside (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT): what it must undo first, such as removing a temporary file or
// putting the terminal back, runs before the program ends with the signal's
// usual status. Each task must be safe inside a signal handler.
#pragma once

#include <signal.h>

namespace common {

// Adds a task, once, for every later ending signal; at most a few per run.
// Signals the program was started with ignored stay ignored.
void onEndingSignal(void (*task)());

// From here on a write past the file-size limit fails (as on a full disk)
// instead of ending the program with SIGXFSZ.
void ignoreFileSizeSignal();

// While one lives, the ending signals wait: for a step that a signal must not
// cut in two, such as making a file and noting it for removal.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t saved_;
};

}  // namespace common
