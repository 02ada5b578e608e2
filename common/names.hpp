// The converters' rule for their two file names: from the command line when
// it gives one or two, otherwise from prompts, each completed with its
// default extension; an empty target answer lies beside the source.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "about.hpp"
#include "binfile.hpp"
#include "kinds.hpp"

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

// The name that stands for standard input as the source, standard output as the target.
inline constexpr std::string_view kStandardStream = "-";

struct FileNames {
    std::string source;
    std::string target;
};

// A source name without an extension gets the default one, in upper case; in
// lower case when only a file of that name exists ("tune" finds "tune.asc");
// none when only the name itself is a file. "-" and a name of a device or a
// FIFO stay as they are. Nothing when the source answer is empty, or the
// input ends at its prompt, or the source is standard input and the target
// (of kind `writes`) was not given with it (which is told on standard error
// as `program` tells it); the program then ends with status 1.
std::optional<FileNames> takeFileNames(int argc, char** argv, std::string_view program, const NamePrompts& prompts,
                                       FileKind writes);

// Opens a source to read as InFile::openReadable does; "-" is standard input.
bool openSourceFile(InFile& in, const std::string& name);

// True when the command line gives standard output as the target.
bool targetIsStandardOutput(int argc, char** argv);

// The start of every converter's run: --help and --version answered, then
// the banner (an empty line, the title line, the notices) on standard output,
// then the two names; no source name ends the program with status 1. When
// the target is standard output, what the program says goes to standard
// error from the banner on (from the answer on, when the answer names it).
FileNames startConverter(int argc, char** argv, const About& about, std::string_view notices,
                         const NamePrompts& prompts, FileKind writes);

}  // namespace common
