/*
 * Builds the key that tracks window requests, normalizing the application path first so that
 * different spellings of one path share a key. The work is on the text alone: the file system is
 * not consulted and symbolic links are not resolved.
 */
#include "VeskaDock/store/WindowOpeningOrigin.h"

#include <vector>

namespace veskadock {

std::string standardizedPath(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further "/" the end is clamped to the size, so `start` then passes it and the
        // loop ends.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            // "/a/../../b" becomes "/b", as nothing lies above the root, while the relative "../b"
            // keeps its "..".
            if (!segments.empty() && segments.back() != "..")
                segments.pop_back();
            else if (!absolute)
                segments.push_back(segment);
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t index = 0; index < segments.size(); ++index) {
        if (index) result += '/';
        result += segments[index];
    }
    return result;
}

std::string WindowOpeningOrigin::requestKey(const std::string& applicationPath,
                                            const std::optional<zavorovu::Uuid>& dock) const {
    std::string path = standardizedPath(applicationPath);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Avoids a double slash: the root gives "/manager/display/unknown".
    if (path == "/") path.clear();
    return path + "/" + (dock ? dock->text() : std::string("manager")) + "/display/" + display.value_or("unknown");
}

}  // namespace veskadock
