/*
 * Creates the two console streams on first use and shares them through out() and err(). Both ways
 * of ending a program meet in quit(), which flushes output before error.
 */
#include "console.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace common {

TextOut& out()
{
    static TextOut stream(STDOUT_FILENO, TextOut::LineEnd::Lf);
    return stream;
}

TextOut& err()
{
    static TextOut& stream = []() -> TextOut& {
        // Standard output is made first, so that it is destroyed after the
        // error stream, whose last flush flushes it.
        TextOut& tied = out();
        static TextOut e(STDERR_FILENO, TextOut::LineEnd::Lf);
        e.tie(&tied);
        e.setAutoFlush(true);
        return e;
    }();
    return stream;
}

void sendOutputToError()
{
    out().attach(STDERR_FILENO, TextOut::LineEnd::Lf);
}

std::optional<std::string> readAnswer()
{
    std::string line;
    int c = std::getchar();
    // Only the end of input gives nothing; a bare line end gives an empty string.
    if (c == EOF)
        return std::nullopt;
    for (; c != EOF && c != '\n'; c = std::getchar())
        line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> ask(std::string_view prompt)
{
    err().put(prompt);
    return readAnswer();
}

void finish(int status)
{
    // A lost product outweighs the caller's status.
    if (!out().flush()) {
        err().put("cannot write standard output\n");
        quit(1);
    }
    quit(status);
}

void quit(int status)
{
    out().flush();
    err().flush();
    // std::exit destroys static objects but not the locals of calling functions, so files held
    // there must be closed beforehand.
    std::exit(status);
}

}  // namespace common
