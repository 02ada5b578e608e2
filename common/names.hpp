// The converters' rule for their two file names: from the command line when
// it gives one or two, otherwise from prompts, each completed with its
// default extension; an empty target answer lies beside the source.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "about.hpp"

namespace common {

struct NamePrompts {
    const char* source;     // prompt for the source, e.g. "SOURCE Work File [.WRK]: "
    const char* sourceExt;  // e.g. ".WRK"
    const char* target;     // prompt for the target; its %s is filled in
    const char* targetExt;  // e.g. ".ASC"
    // What fills the %s of the target prompt: the source's base name, or
    // the whole default target path.
    enum class Shows { BaseName, DefaultPath } shows;
    // What the source is, for the line that tells the input ended at its
    // prompt: "wrkimport: no ASCII file named; give it on the command line".
    const char* sourceKind;
};

struct FileNames {
    std::string source;
    std::string target;
};

// A source name without an extension gets the default one, in upper case; in
// lower case when only a file of that name exists ("tune" finds "tune.asc").
// Nothing when the source answer is empty, or the input ends at its prompt
// (which is told on standard error as `program` tells it); the program then
// ends with status 1.
std::optional<FileNames> takeFileNames(int argc, char** argv, std::string_view program,
                                       const NamePrompts& prompts);

// The start of every converter's run: --help and --version answered, then
// the banner (an empty line, the title line, the notices) on standard output,
// then the two names; no source name ends the program with status 1.
FileNames startConverter(int argc, char** argv, const About& about, std::string_view notices,
                         const NamePrompts& prompts);

}  // namespace common
