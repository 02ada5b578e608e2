// The kinds of file the toolkit reads or writes, each known by its
// extensions, and the words that name a kind in messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

enum class FileKind { Work, Ascii, Midi, Stream, Svg, MusicXml, Score };

// The kind's name as messages use it, e.g. "MIDI" in "a MIDI file".
std::string_view kindName(FileKind kind);
// The article that goes before the kind's name: "a" or "an".
std::string_view kindArticle(FileKind kind);

// The kind that a name's extension (any case) stands for; nothing for an
// extension of no kind, or none at all.
std::optional<FileKind> kindNamed(const std::string& path);

}  // namespace common
