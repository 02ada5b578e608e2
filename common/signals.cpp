/*
 * Runs registered tasks when an ending signal arrives, then lets that signal end the process. The
 * first registration installs the handlers, which read the same task list that normal code fills.
 * A scoped guard holds the signals back around steps that must stay whole.
 */
#include "signals.hpp"

#include <csignal>

namespace common {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kMaxTasks = 4;

// Process-wide, as signals are: the tasks every ending signal runs.
void (*tasks[kMaxTasks])() = {};
volatile std::sig_atomic_t taskCount = 0;
bool handlersInstalled = false;

void runTasksAndEnd(int signal)
{
    for (int k = 0; k < taskCount; ++k)
        tasks[k]();
    // The signal is blocked while its handler runs, so the raised one waits until the return and
    // then takes its default action, giving the usual exit status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installHandlers()
{
    handlersInstalled = true;
    for (int signal : kEndingSignals) {
        struct sigaction current {};
        // Only signals still at their default are taken over, so ignored ones and existing
        // handlers stay.
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_handler = runTasksAndEnd;
        sigemptyset(&handler.sa_mask);
        for (int other : kEndingSignals)
            sigaddset(&handler.sa_mask, other);
        ::sigaction(signal, &handler, nullptr);
    }
}

}  // namespace

void onEndingSignal(void (*task)())
{
    for (int k = 0; k < taskCount; ++k)
        if (tasks[k] == task)
            return;
    if (taskCount == kMaxTasks)
        return;
    // The slot is filled before the count grows, as the handler calls every slot below the count.
    tasks[taskCount] = task;
    taskCount = taskCount + 1;
    if (!handlersInstalled)
        installHandlers();
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

EndingSignalsHeld::EndingSignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndingSignals)
        sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &saved_);
}

// Restores the earlier mask instead of unblocking, so an inner guard does not release what an
// outer one holds.
EndingSignalsHeld::~EndingSignalsHeld()
{
    ::sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace common
