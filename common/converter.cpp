#include "converter.hpp"

#include "console.hpp"
#include "files.hpp"
#include "signals.hpp"

#include <string>
#include <unistd.h>

namespace common {

namespace {

// Sends the writer's bytes on and says whether every write succeeded.
bool flushWriter(Conversion& c)
{
    return c.writer == nullptr || c.writer->flush();
}

void closeAll(Conversion& c, Partial partial)
{
    flushWriter(c);
    c.source.close();
    // A partial result never replaces a file that was there.
    bool keep = partial == Partial::Keep && !c.target.replaces();
    if (c.target.abandon(keep ? Partial::Keep : Partial::Remove) && keep && !c.form.partialKept.empty())
        err().print(RunTimeFormat{c.form.partialKept}, c.names.target);
}

// The end of a run that failed: its files closed, the target as `partial` says.
[[noreturn]] void endRun(Conversion& c, Partial partial)
{
    closeAll(c, partial);
    quit(1);
}

// A target whose extension names another kind of file than the converter writes.
void refuseOtherKind(const Conversion& c)
{
    std::optional<FileKind> named = kindNamed(c.names.target);
    if (!named || *named == c.form.writes)
        return;
    std::string sentence = c.names.target + " is named as " + std::string(kindArticle(*named)) + " " +
                           std::string(kindName(*named)) + " file; " + std::string(kindArticle(c.form.writes)) + " " +
                           std::string(kindName(c.form.writes)) + " file is not written there";
    fatalSentence(c.form.fatalForm, sentence);
}

bool targetIsSource(const Conversion& c)
{
    return c.names.target != kStandardStream && sameFile(c.source.fd(), c.names.target);
}

}  // namespace

void startConversion(Conversion& c, int argc, char** argv)
{
    ignoreFileSizeSignal();
    c.names = startConverter(argc, argv, c.form.about, c.form.notices, c.form.prompts, c.form.writes);
    refuseOtherKind(c);
    if (!openSourceFile(c.source, c.names.source))
        fatal(c.form.fatalForm, c.form.cannotOpenSource, c.names.source);
    // Creating the target truncates it, so a target that is the source is refused first.
    if (targetIsSource(c) || !c.target.create(c.names.target)) {
        c.source.close();
        fatal(c.form.fatalForm, c.form.cannotOpenTarget, c.names.target);
    }
}

void readSourceTwice(Conversion& c)
{
    if (!c.source.makeRewindable())
        failConversion(c, c.form.cannotOpenSource, c.names.source);
}

void abortConversion(Conversion& c, std::string_view what, std::string_view detail)
{
    reportFatal(c.form.fatalForm, what, detail);
    endRun(c, c.onFailure);
}

void failConversion(Conversion& c, std::string_view what, std::string_view detail)
{
    reportFatal(c.form.fatalForm, what, detail);
    endRun(c, Partial::Remove);
}

void refuseConversion(Conversion& c, std::string_view sentence)
{
    reportFatalSentence(c.form.fatalForm, sentence);
    endRun(c, Partial::Remove);
}

void targetWriteFailed(Conversion& c)
{
    failConversion(c, c.form.cannotWriteTarget, c.names.target);
}

void sourceEndedEarly(Conversion& c, std::string_view message)
{
    out().put(message);
    endRun(c, Partial::Remove);
}

void finishConversion(Conversion& c)
{
    bool written = flushWriter(c);
    c.source.close();
    if (!written || !c.target.commit())
        targetWriteFailed(c);
}

}  // namespace common
