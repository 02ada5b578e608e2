// The one way a program ends on a failure: a message in the program's own
// form on standard error, then the status. Each program words its messages
// differently, so the form is data: a format whose first %s is what failed
// and whose second (when it has one) is the detail, a path or a line.
#pragma once

#include <string_view>

namespace common {

struct MessageForm {
    std::string_view format;
};

[[noreturn]] void fatal(const MessageForm& form, std::string_view what, std::string_view detail = {});

// A message that is one sentence, between what the form writes before its
// first %s and after its last ("ERROR: " and "\a\n").
[[noreturn]] void fatalSentence(const MessageForm& form, std::string_view sentence);

// The messages alone, for a program that has files to close before it ends.
void reportFatal(const MessageForm& form, std::string_view what, std::string_view detail = {});
void reportFatalSentence(const MessageForm& form, std::string_view sentence);

}  // namespace common
