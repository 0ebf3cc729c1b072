#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <string>

namespace zavorovu {

// Free names for duplicates beside an item: "name 副本.ext", "name 副本 2.ext", ...
class BrowserDuplicate {
public:
    static constexpr int maximumCandidates = 10000;

    // The path of a free sibling of `path` for a duplicate. A candidate is free only
    // when nothing at all is there, not even a dangling link. Creates nothing.
    static std::string destination(const std::string& path, FileSystem& fileSystem);
};

}  // namespace zavorovu
