#include "names.hpp"

#include "console.hpp"
#include "paths.hpp"

namespace common {

std::optional<FileNames> takeFileNames(int argc, char** argv, const NamePrompts& prompts)
{
    const int given = argc - 1;
    const bool fromCommandLine = given == 1 || given == 2;

    FileNames names;
    names.source = fromCommandLine ? std::string(argv[1]) : ask(prompts.source);
    if (!fromCommandLine && names.source.empty())
        return std::nullopt;

    PathParts source = splitPath(names.source);
    if (source.ext.empty())
        names.source = joinPath(source, prompts.sourceExt);

    if (given == 2) {
        names.target = argv[2];
    } else {
        std::string fallback = joinPath(source, prompts.targetExt);
        bool showsPath = prompts.shows == NamePrompts::Shows::DefaultPath;
        err().print(prompts.target, showsPath ? fallback : source.base);
        names.target = readAnswer();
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
    auto names = takeFileNames(argc, argv, prompts);
    if (!names)
        quit(1);
    return *names;
}

}  // namespace common
