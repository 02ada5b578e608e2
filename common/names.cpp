/*
 * Settles a converter's two file names and opens its source. One or two words on the command line
 * are taken as names, otherwise prompts ask, and a name without an extension is completed. The
 * source is settled first, since the target's default is built from it. Messages move to standard
 * error once the target is known to be standard output, so they cannot mix with the converted
 * data.
 */
#include "names.hpp"

#include <unistd.h>

#include "console.hpp"
#include "files.hpp"
#include "paths.hpp"

namespace common {

namespace {

std::string lowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A name that is used as it is: a standard stream, a device, a FIFO.
bool keepsItsName(const std::string& name)
{
    return name == kStandardStream || isSpecialFile(name);
}

// The source's name with its default extension, as the files on disk have it;
// the name alone when only that is a file.
std::string withSourceExt(const std::string& name, const std::string& ext)
{
    PathParts source = splitPath(name);
    if (!source.ext.empty() || keepsItsName(name))
        return name;
    // For "tune" and ".ASC" the order is "tune.ASC", "tune.asc", then "tune" itself; when none
    // exists the upper-case name is the result.
    std::string upper = joinPath(source, ext);
    std::string lower = joinPath(source, lowerCase(ext));
    if (fileExists(upper))
        return upper;
    if (fileExists(lower))
        return lower;
    return fileExists(name) && !isFolder(name) ? name : upper;
}

std::string withTargetExt(const std::string& name, const std::string& ext)
{
    return keepsItsName(name) ? name : withDefaultExt(name, ext);
}

}  // namespace

bool openSourceFile(InFile& in, const std::string& name)
{
    if (name != kStandardStream)
        return in.openReadable(name);
    in.attach(STDIN_FILENO);
    return true;
}

bool targetIsStandardOutput(int argc, char** argv)
{
    // A count of 3 is the program and exactly two names, the only case in which the target comes
    // from the command line.
    return argc == 3 && argv[2] == kStandardStream;
}

std::optional<FileNames> takeFileNames(int argc, char** argv, std::string_view program, const NamePrompts& prompts,
                                       FileKind writes)
{
    const int given = argc - 1;
    // No words, or more than two, lead to the prompts; extra words are not read.
    const bool fromCommandLine = given == 1 || given == 2;

    FileNames names;
    if (fromCommandLine) {
        names.source = argv[1];
    } else {
        std::optional<std::string> answer = ask(prompts.source);
        if (!answer) {
            err().print("\n%s: no %s named; give it on the command line\n", program, prompts.sourceKind);
            return std::nullopt;
        }
        if (answer->empty())
            return std::nullopt;
        names.source = *answer;
    }

    // Split before the extension is completed, so the target's default uses the name as given:
    // "music/tune.wrk" leads to "music/tune" plus the target's extension.
    PathParts source = splitPath(names.source);
    names.source = withSourceExt(names.source, prompts.sourceExt);
    // The answers come from standard input, which the source then is.
    if (names.source == kStandardStream && given != 2) {
        err().print("%s: no %s file named; give it on the command line\n", program, kindName(writes));
        return std::nullopt;
    }

    if (given == 2) {
        names.target = argv[2];
    } else {
        std::string fallback = joinPath(source, prompts.targetExt);
        bool showsPath = prompts.shows == NamePrompts::Shows::DefaultPath;
        err().print(RunTimeFormat{prompts.target}, showsPath ? fallback : source.base);
        // Input that ends here counts as an empty answer and takes the default, unlike at the
        // source prompt, where it ends the run.
        names.target = readAnswer().value_or("");
        if (names.target.empty())
            names.target = fallback;
        // The banner and prompts are already out by now; only what follows can be redirected.
        if (names.target == kStandardStream)
            sendOutputToError();
    }
    names.target = withTargetExt(names.target, prompts.targetExt);
    return names;
}

FileNames startConverter(int argc, char** argv, const About& about, std::string_view notices,
                         const NamePrompts& prompts, FileKind writes)
{
    answerAbout(argc, argv, about);
    // Must come before the banner, which would otherwise be the first bytes of the target.
    if (targetIsStandardOutput(argc, argv))
        sendOutputToError();
    out().print("\n%s\n%s", about.title, notices);
    auto names = takeFileNames(argc, argv, about.program, prompts, writes);
    if (!names)
        quit(1);
    return *names;
}

}  // namespace common
