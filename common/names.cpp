#include "names.hpp"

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

// The source's name with its default extension, as the files on disk have it.
std::string withSourceExt(const PathParts& source, const std::string& ext)
{
    std::string upper = joinPath(source, ext);
    std::string lower = joinPath(source, lowerCase(ext));
    return !fileExists(upper) && fileExists(lower) ? lower : upper;
}

}  // namespace

std::optional<FileNames> takeFileNames(int argc, char** argv, std::string_view program,
                                       const NamePrompts& prompts)
{
    const int given = argc - 1;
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

    PathParts source = splitPath(names.source);
    if (source.ext.empty())
        names.source = withSourceExt(source, prompts.sourceExt);

    if (given == 2) {
        names.target = argv[2];
    } else {
        std::string fallback = joinPath(source, prompts.targetExt);
        bool showsPath = prompts.shows == NamePrompts::Shows::DefaultPath;
        err().print(RunTimeFormat{prompts.target}, showsPath ? fallback : source.base);
        names.target = readAnswer().value_or("");
        if (names.target.empty())
            names.target = fallback;
    }
    names.target = withDefaultExt(names.target, prompts.targetExt);
    return names;
}

FileNames startConverter(int argc, char** argv, const About& about, std::string_view notices,
                         const NamePrompts& prompts)
{
    answerAbout(argc, argv, about);
    out().print("\n%s\n%s", about.title, notices);
    auto names = takeFileNames(argc, argv, about.program, prompts);
    if (!names)
        quit(1);
    return *names;
}

}  // namespace common
