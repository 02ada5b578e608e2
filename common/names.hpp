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
};

struct FileNames {
    std::string source;
    std::string target;
};

// Nothing when the source answer is empty (the program then ends with status 1).
std::optional<FileNames> takeFileNames(int argc, char** argv, const NamePrompts& prompts);

// The start of every converter's run: --help and --version answered, then
// the banner (an empty line, the title line, the notices) on standard output,
// then the two names; an empty source answer ends the program with status 1.
FileNames startConverter(int argc, char** argv, const About& about, std::string_view notices,
                         const NamePrompts& prompts);

}  // namespace common
