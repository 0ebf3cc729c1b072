#pragma once

#include "ZavoRovu/model/AppConfig.h"

#include <string>
#include <vector>

namespace zavorovu {

// One path the application moved: `source` before, `target` after. For a folder
// (`directory`), the paths inside it move with it.
struct FileReferenceRelocation {
    std::string source;
    std::string target;
    bool directory = false;

    friend bool operator==(const FileReferenceRelocation&, const FileReferenceRelocation&) = default;
};

// The configuration with every stored path that a relocation moved rewritten: item
// targets, file lists and icons, the path-valued item options ("folderApp",
// "scheduleFile", the lines of "excludedPaths") and the preference "folderApp", in every
// Dock and in the template Dock. Relocations that are not absolute on both sides or do
// not move anything are ignored; the longest source that matches decides. Paths compare
// as bytes, and a folder matches only at a whole path component ("/a/b" never covers
// "/a/bc").
AppConfig relocatingFileReferences(const AppConfig& config, const std::vector<FileReferenceRelocation>& relocations);

}  // namespace zavorovu
