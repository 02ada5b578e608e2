// File names split into directory, base name and extension, as this
// platform has them (no drive part), and joined again with a default extension.
#pragma once

#include <string>

namespace common {

struct PathParts {
    std::string drive;  // always empty here; kept so that names are rebuilt the one way
    std::string dir;    // everything up to and including the last '/'
    std::string base;   // the file name without its extension
    std::string ext;    // the extension with its dot, or empty
};

// A leading dot starts no extension (".profile" has none); "." and ".." have none.
PathParts splitPath(const std::string& path);
std::string joinPath(const PathParts& parts, const std::string& ext);

// The name as given, or with the default extension when it has none.
std::string withDefaultExt(const std::string& path, const std::string& ext);

}  // namespace common
