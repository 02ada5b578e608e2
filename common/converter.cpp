#include "converter.hpp"

#include "console.hpp"
#include "files.hpp"

namespace common {

namespace {

// The conversion under way, which the end of the program closes.
Conversion* running = nullptr;

// Sends the writer's bytes on and says whether every write succeeded.
bool flushWriter(Conversion& c)
{
    return c.writer == nullptr || c.writer->flush();
}

void closeAll(Conversion& c, Partial partial)
{
    flushWriter(c);
    c.source.close();
    c.target.abandon(partial);
}

void closeRunning(int)
{
    if (Conversion* c = running) {
        running = nullptr;
        closeAll(*c, c->onFailure);
    }
}

}  // namespace

void startConversion(Conversion& c, int argc, char** argv)
{
    c.names = startConverter(argc, argv, c.form.about, c.form.notices, c.form.prompts);
    if (!c.source.openReadable(c.names.source))
        fatal(c.form.fatalForm, c.form.cannotOpenSource, c.names.source);
    // Creating the target truncates it, so a target that is the source is refused first.
    if (sameFile(c.names.source, c.names.target) || !c.target.create(c.names.target)) {
        c.source.close();
        fatal(c.form.fatalForm, c.form.cannotOpenTarget, c.names.target);
    }
    running = &c;
    atQuit(closeRunning);
}

void readSourceTwice(Conversion& c)
{
    if (!c.source.makeRewindable())
        failConversion(c, c.form.cannotOpenSource, c.names.source);
}

void failConversion(Conversion& c, std::string_view what, std::string_view detail)
{
    c.onFailure = Partial::Remove;
    fatal(c.form.fatalForm, what, detail);
}

void targetWriteFailed(Conversion& c)
{
    failConversion(c, c.form.cannotWriteTarget, c.names.target);
}

void sourceEndedEarly(Conversion& c, std::string_view message)
{
    out().put(message);
    c.onFailure = Partial::Remove;
    quit(1);
}

void finishConversion(Conversion& c)
{
    bool written = flushWriter(c);
    c.source.close();
    if (!written || !c.target.commit())
        targetWriteFailed(c);
    running = nullptr;
}

}  // namespace common
