// Running a program under conditions a user's machine may impose: standard
// output on a given file (a full device), and a limit on the size of the
// files it writes (a disk that fills up). The outcome tells an exit status
// apart from a death by signal, since a status may be any number up to 255.
#pragma once

#include <string>
#include <sys/resource.h>
#include <vector>

#include "support/run.hpp"

namespace testsupport {

struct RunOptions {
    std::string stdoutPath;  // standard output goes here; captured when empty
    rlim_t fileLimit = RLIM_INFINITY;
};

struct Outcome : RunResult {
    int signal = 0;  // the signal that ended the program, or 0 when it exited
};

// Runs a program of this build in cwd (which must be given) with `input` on standard input.
Outcome runWith(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                const std::string& input, const RunOptions& options = {});

// True when standard error holds a report of AddressSanitizer or UndefinedBehaviorSanitizer.
bool sanitizerReported(const std::string& err);

}  // namespace testsupport
