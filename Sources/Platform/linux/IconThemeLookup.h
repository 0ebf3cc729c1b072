#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/TextFiles.h"

namespace platform::x11 {

// One folder of an icon theme, as its index.theme describes it.
struct IconThemeDirectory {
    enum class Type { fixed, scalable, threshold };
    std::string name{};  // "48x48/apps"
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;
    int scale = 1;
    Type type = Type::threshold;
};

// The theme's name, its parents and its folders, from the text of its index.theme.
struct IconThemeIndex {
    std::vector<std::string> inherits{};
    std::vector<IconThemeDirectory> directories{};

    static IconThemeIndex parse(const std::string& text);
};

// Finds the file of a themed icon the freedesktop way: the theme, the themes it
// inherits, then hicolor, then the loose pictures of the pixmap folders. A folder of
// the size asked wins, else the nearest larger one (a picture is never enlarged when a
// larger one exists), else the nearest smaller. Any thread: each theme is read once,
// at its first use.
class IconThemeLookup {
public:
    IconThemeLookup(std::vector<std::string> themeFolders, std::string theme, std::vector<std::string> pixmapFolders);
    ~IconThemeLookup();
    IconThemeLookup(const IconThemeLookup&) = delete;
    IconThemeLookup& operator=(const IconThemeLookup&) = delete;

    // The icon named exactly `name`, best fitting `pixels` a side.
    std::optional<std::string> find(const std::string& name, int pixels) const;

private:
    struct Theme;
    const Theme* theme(const std::string& name) const;
    std::optional<std::string> findIn(const std::string& themeName, const std::string& name, int pixels,
                                      std::vector<std::string>& visited) const;

    std::vector<std::string> themeFolders_;
    std::string theme_;
    std::vector<std::string> pixmapFolders_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::unique_ptr<Theme>> themes_;
    mutable std::map<std::pair<std::string, int>, std::optional<std::string>> found_;
};

}  // namespace platform::x11
