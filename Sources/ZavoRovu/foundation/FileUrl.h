#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

// The addresses of a "text/uri-list" (RFC 2483), in order: one a line, ended by CRLF or
// LF, without the comment lines ("#...") and blank lines the format allows.
std::vector<std::string_view> uriListEntries(std::string_view list);

// The local path a "file:" address names, as the bytes its escapes stand for: file names
// are bytes in no particular encoding, so nothing is decoded by a locale. None for
// another scheme, a host other than none or "localhost", a path that is not absolute,
// a query or fragment, a broken escape, a control character or a NUL byte.
std::optional<std::string> localFilePath(std::string_view address);

// The "file:" address of a local path, every byte but the unreserved ones and "/"
// escaped: a name that is not UTF-8 keeps its bytes, as localFilePath gives them back.
std::string fileUrl(std::string_view path);
// The same escaping without the scheme, as a trash-info "Path=" line carries it.
std::string percentEncodedPath(std::string_view path);

}  // namespace zavorovu
