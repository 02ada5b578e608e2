// The life every converter shares: its banner and the two names, the source
// opened, a target that is the source itself refused before anything is
// truncated, the target created; then one of three ends: the target
// finished, a source that ends too early, or a failure in the converter's
// own words. Each converter gives what it says as data (ConverterForm).
#pragma once

#include <string_view>

#include "about.hpp"
#include "binfile.hpp"
#include "fatal.hpp"
#include "kinds.hpp"
#include "names.hpp"
#include "target.hpp"

namespace common {

struct ConverterForm {
    About about;
    std::string_view notices;  // the banner's lines after the title
    NamePrompts prompts;
    MessageForm fatalForm;               // how its fatal messages are worded
    std::string_view cannotOpenSource;   // e.g. "Cannot open Quimbala file"
    std::string_view cannotOpenTarget;   // e.g. "Cannot open ASCII file"
    std::string_view cannotWriteTarget;  // e.g. "Cannot write ASCII file"
    FileKind writes;                     // a target named as a file of another kind is refused
    // The line that tells that a partial target was kept, its %s the
    // target's name; empty for a converter whose failures keep nothing.
    std::string_view partialKept = {};
};

struct Conversion {
    explicit Conversion(const ConverterForm& f) : form(f) {}
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    const ConverterForm& form;
    FileNames names;
    InFile source;
    Target target;
    // What the converter writes the target through, once it does.
    Flushable* writer = nullptr;
    // What becomes of the partial target when the run ends before finishConversion.
    Partial onFailure = Partial::Remove;
};

// --help and --version, the banner, the names, and both files open ("-"
// standard input and output). A target named as a file of another kind than
// the form writes is refused before anything is opened. From here on the
// run ends through one of the ends below or finishConversion, which close
// the conversion's files first; a partial result is kept only where no file
// was before. A write past the file-size limit fails as on a full disk.
void startConversion(Conversion& c, int argc, char** argv);

// For a converter that reads its source twice, before it reads: the source
// made readable twice (a pipe is copied to an unnamed temporary file); a
// source that cannot be is one that cannot be opened.
void readSourceTwice(Conversion& c);

// Ends the run with "what" and "detail" in the converter's form, status 1,
// the target as onFailure says.
[[noreturn]] void abortConversion(Conversion& c, std::string_view what, std::string_view detail);
// Ends the run with "what" and "detail" in the converter's form, status 1,
// the target as it was.
[[noreturn]] void failConversion(Conversion& c, std::string_view what, std::string_view detail);
// Ends the run with one sentence in the converter's form, status 1, the target as it was.
[[noreturn]] void refuseConversion(Conversion& c, std::string_view sentence);
// The target could not be written: "Cannot write ... <target>", the target as it was.
[[noreturn]] void targetWriteFailed(Conversion& c);
// The source ended before its end: `message` on standard output, the target
// as it was, status 1.
[[noreturn]] void sourceEndedEarly(Conversion& c, std::string_view message);

// The conversion is complete: the writer flushed, the target made the result;
// a write that failed on the way ends the run as targetWriteFailed.
void finishConversion(Conversion& c);

}  // namespace common
