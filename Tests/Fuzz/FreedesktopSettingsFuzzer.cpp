// The desktop's settings files as themes, toolkits and other programs write them: GTK's
// settings.ini, an icon theme's index.theme, user-dirs.dirs, mimeapps.list and
// mimeinfo.cache. What is read from one, written back in the format, reads the same;
// the default application chosen is one whose entry is installed, and an association a
// list removes is never chosen from the caches.
//
// Input: the file, then after a NUL a MIME type.

#include "Fuzz/FuzzSupport.h"
#include "Platform/linux/FreedesktopIcons.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using wharfline::fuzz::require;

// Blanks the format trims: spaces and tabs, and a carriage return at a line's end.
bool hasBlankEnd(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !text.empty() && (blank(text.front()) || blank(text.back()) || text.back() == '\r');
}

// A key a line of the format can name: no line break, no "=", no blank at either end,
// not read as a comment or a group.
bool plainKey(std::string_view key) {
    return !key.empty() && key.find_first_of("\n=") == std::string_view::npos && !hasBlankEnd(key) &&
           key.front() != '#' && key.front() != ';' && key.front() != '[';
}

void write(const std::string& path, std::string_view text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string listed(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) text += id + ";";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = wharfline::fuzz::partsOf(wharfline::fuzz::bytesOf(data, size), 1);
    const std::string text(parts.main), mimeType(parts.extras[0]);

    if (const auto theme = platform::x11::gtkIconThemeName(text)) {
        require(!theme->empty() && theme->find('\n') == std::string::npos, "a theme name is one line");
        const auto again = platform::x11::gtkIconThemeName("[Settings]\ngtk-icon-theme-name=\"" + *theme + "\"\n");
        require(again == theme, "a theme name written back reads as itself");
    }

    const std::string home = "/home/user";
    const auto dirs = platform::x11::parseUserDirs(text, home);
    std::string dirsText;
    for (const auto& [key, folder] : dirs) {
        require(!folder.empty() && folder.front() == '/', "a special folder is an absolute path");
        require(folder == "/" || folder.back() != '/', "a special folder has no trailing slash");
        require(folder.find('\n') == std::string::npos, "a special folder is one line");
        if (plainKey(key) && !hasBlankEnd(folder)) dirsText += key + "=\"" + folder + "\"\n";
        (void)platform::x11::userDirectoryIcon(dirs, home, folder);
    }
    for (const auto& [key, folder] : platform::x11::parseUserDirs(dirsText, home))
        require(dirs.count(key) && dirs.at(key) == folder, "special folders written back read as themselves");

    const auto handlers = platform::x11::defaultHandlers(text, mimeType);
    for (const std::string& id : handlers)
        require(!id.empty() && id.find_first_of(";\n") == std::string::npos && !hasBlankEnd(id),
                "a handler is an id without blanks at its ends");
    if (plainKey(mimeType)) {
        const auto again = platform::x11::defaultHandlers(
            "[Default Applications]\n" + mimeType + "=" + listed(handlers) + "\n", mimeType);
        require(again == handlers, "the handlers written back read as themselves");
    }

    // The same text as each file the association rules read, with one entry installed.
    const std::string& scratch = wharfline::fuzz::Scratch::emptied();
    platform::x11::XdgBaseDirectories folders;
    folders.home = scratch + "/home";
    folders.configHome = scratch + "/config";
    folders.dataHome = scratch + "/data";
    folders.dataDirs = {scratch + "/system"};
    write(folders.configHome + "/mimeapps.list", text);
    write(folders.dataDirs[0] + "/applications/mimeinfo.cache", text);
    write(folders.dataDirs[0] + "/applications/org.example.Files.desktop", "[Desktop Entry]\nType=Application\n");
    write(folders.configHome + "/gtk-3.0/settings.ini", text);
    write(folders.dataHome + "/icons/default/index.theme", text);
    if (const auto chosen = platform::x11::defaultApplication(folders, mimeType)) {
        require(fs::is_regular_file(chosen->file), "the default application is installed");
        require(chosen->id == "org.example.Files.desktop", "the default application is the entry installed");
    }
    platform::x11::IconEnvironment environment;
    environment.home = folders.home;
    environment.configHome = folders.configHome;
    environment.dataHome = folders.dataHome;
    const std::string theme = platform::x11::chooseIconTheme(environment);
    require(!theme.empty() && theme.find('\n') == std::string::npos, "the theme chosen is a name");
    return 0;
}
