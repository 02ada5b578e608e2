/*
 * Keeps one table that ties each kind of file to its words and extensions, and answers lookups
 * from it in either direction.
 */
#include "kinds.hpp"

#include <array>

#include "paths.hpp"

namespace common {

namespace {

struct KindEntry {
    FileKind kind;
    std::string_view article;
    std::string_view name;
    std::array<std::string_view, 2> extensions;  // lower case; an empty one stands for none
};

// A kind with a single extension leaves its second slot empty, which kindNamed skips.
constexpr KindEntry kKinds[] = {
    {FileKind::Work, "a", "work", {".wrk"}},          {FileKind::Ascii, "an", "ASCII", {".asc"}},
    {FileKind::Midi, "a", "MIDI", {".mid", ".midi"}}, {FileKind::Stream, "a", "stream", {".str"}},
    {FileKind::Svg, "an", "SVG", {".svg"}},           {FileKind::MusicXml, "a", "MusicXML", {".musicxml"}},
    {FileKind::Score, "a", "score", {".sc", ".sco"}},
};

const KindEntry& entryOf(FileKind kind)
{
    for (const KindEntry& entry : kKinds)
        if (entry.kind == kind)
            return entry;
    // Reached only for a kind without a row; the first row keeps the returned reference valid.
    return kKinds[0];
}

bool sameLetters(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Only A to Z are folded, whatever the locale, so ".MID" matches ".mid"; the table's side
        // is compared as it stands and must be lower case.
        char c = text[k] >= 'A' && text[k] <= 'Z' ? static_cast<char>(text[k] - 'A' + 'a') : text[k];
        if (c != lower[k])
            return false;
    }
    return true;
}

}  // namespace

std::string_view kindName(FileKind kind)
{
    return entryOf(kind).name;
}

std::string_view kindArticle(FileKind kind)
{
    return entryOf(kind).article;
}

std::optional<FileKind> kindNamed(const std::string& path)
{
    std::string ext = splitPath(path).ext;
    if (ext.empty())
        return std::nullopt;
    for (const KindEntry& entry : kKinds)
        for (std::string_view known : entry.extensions)
            if (!known.empty() && sameLetters(ext, known))
                return entry.kind;
    return std::nullopt;
}

}  // namespace common
