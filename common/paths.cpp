/*
 * Cuts a path into parts that join back to the same text, so that an extension can be added or
 * exchanged.
 */
#include "paths.hpp"

namespace common {

PathParts splitPath(const std::string& path)
{
    PathParts parts;
    std::size_t slash = path.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.dir = path.substr(0, nameStart);
    std::string name = path.substr(nameStart);
    std::size_t dot = name.rfind('.');
    // "x/tune.tar.gz" gives "x/", "tune.tar" and ".gz". The dot test covers "." and ".profile";
    // ".." needs its own, as its last dot is at 1.
    bool hasExt = dot != std::string::npos && dot != 0 && name != "..";
    parts.base = hasExt ? name.substr(0, dot) : name;
    parts.ext = hasExt ? name.substr(dot) : std::string();
    return parts;
}

std::string joinPath(const PathParts& parts, const std::string& ext)
{
    return parts.drive + parts.dir + parts.base + ext;
}

std::string withDefaultExt(const std::string& path, const std::string& ext)
{
    PathParts parts = splitPath(path);
    return parts.ext.empty() ? joinPath(parts, ext) : path;
}

}  // namespace common
