#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <string>
#include <string_view>

namespace zavorovu::paths {

// Paths as the engine splits and builds them: at the last "/", as bytes. A trailing
// slash leaves an empty last component, which no operation accepts as a name, so a path
// that comes from outside is trimmed first. "." and ".." are components like any
// other; only resolve() follows them, and links.

// Without trailing slashes: "/a/b/" -> "/a/b"; "/" and "///" -> "/"; "" stays "".
std::string trimmed(std::string_view path);
// `name` inside `parent`, with one slash between them unless the parent ends with one:
// "/a" + "b" -> "/a/b", "/" + "b" -> "/b"; an empty parent is the root.
std::string join(std::string_view parent, std::string_view name);
// Everything before the last slash: "/a/b" -> "/a", "/a" -> "/", "/" -> "/",
// "/a/b/" -> "/a/b"; "." where there is no slash ("a", "").
std::string parent(std::string_view path);
// Everything after the last slash: "/a/b" -> "b", "/" -> "", "/a/b/" -> ""; the whole
// path where there is no slash.
std::string lastComponent(std::string_view path);
// Whether `path` lies below the folder `folder` by its text ("/a/b" below "/a" and "/",
// "/a" not below itself, "/ab" not below "/a").
bool liesBelow(std::string_view path, std::string_view folder);
// The absolute, standard path with every link resolved (realpath(3) through the seam);
// the POSIX error when it cannot be resolved.
std::string resolve(FileSystem& fileSystem, const std::string& path);

}  // namespace zavorovu::paths
