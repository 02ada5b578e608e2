/*
 * Answers a lone question about the program from the texts its caller supplies, then ends the run
 * through finish(), so an answer that could not be written gives status 1. Programs call it before
 * their own argument handling, which any other command line goes on to.
 */
#include "about.hpp"

#include "console.hpp"
#include "options.hpp"

#ifndef QTOOLS_VERSION
#error "QTOOLS_VERSION is set by the build from the project's version"
#endif

namespace common {

namespace {

constexpr std::string_view kSuite = "Quimbala song tools";

}  // namespace

std::string_view version()
{
    return QTOOLS_VERSION;
}

void answerAbout(int argc, char** argv, const About& about, ShortHelp shortHelp)
{
    // argc counts the program's name too, so 2 means exactly one argument.
    if (argc != 2)
        return;
    const std::string_view arg = argv[1];
    if (arg == "--help" || (shortHelp == ShortHelp::Yes && arg == kShortHelp)) {
        out().put(about.usage);
        out().put('\n');
        out().put(about.description);
        finish(0);
    }
    if (arg == "--version") {
        // The version proper comes after the last blank of the first line.
        out().print("%s (%s) %s\n", about.program, kSuite, version());
        out().print("%s\n", about.title);
        finish(0);
    }
}

}  // namespace common
