/*
 * Words a failure in the program's own message form and writes it to standard error; the variants
 * that do not return then end the run with status 1.
 */
#include "fatal.hpp"

#include "console.hpp"

namespace common {

void fatal(const MessageForm& form, std::string_view what, std::string_view detail)
{
    reportFatal(form, what, detail);
    quit(1);
}

void fatalSentence(const MessageForm& form, std::string_view sentence)
{
    reportFatalSentence(form, sentence);
    quit(1);
}

void reportFatal(const MessageForm& form, std::string_view what, std::string_view detail)
{
    err().print(RunTimeFormat{form.format}, what, detail);
}

void reportFatalSentence(const MessageForm& form, std::string_view sentence)
{
    constexpr std::string_view kSlot = "%s";
    std::size_t first = form.format.find(kSlot);
    std::size_t last = form.format.rfind(kSlot);
    // With "ERROR: %s %s\n" the lead is "ERROR: " and the end is "\n"; a form without %s leaves
    // both empty, so the sentence stands alone.
    std::string_view lead = form.format.substr(0, first == std::string_view::npos ? 0 : first);
    std::string_view end =
        last == std::string_view::npos ? std::string_view() : form.format.substr(last + kSlot.size());
    err().put(lead);
    err().put(sentence);
    err().put(end);
}

}  // namespace common
