/*
 * Checks how dragSourceEntry assigns a drag to a desktop entry. The test writes an executable and
 * two entry files into a temporary folder, builds DesktopEntries over them and lists fake Running
 * processes. Each case pairs a source window with the entry id expected, where an empty string
 * means none. The window's process is looked up in the list first, and its class or executable
 * counts only when no live process is found there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/X11DragSources.h"

namespace platform::x11 {
namespace {

namespace fs = std::filesystem;

// A fake workspace process. Only the pid, the entry and the terminated flag vary between cases;
// the other answers are constants.
class Running final : public RunningApplication {
public:
    Running(std::int32_t pid, std::string entry, bool terminated = false)
        : pid_(pid), entry_(std::move(entry)), terminated_(terminated) {}
    std::int32_t pid() const override { return pid_; }
    std::optional<std::string> bundleIdentifier() const override {
        // An empty entry becomes nullopt, which is how process 300 can be listed and still belong
        // to no entry.
        return entry_.empty() ? std::nullopt : std::optional(entry_);
    }
    std::optional<std::string> bundlePath() const override { return std::nullopt; }
    std::optional<std::string> localizedName() const override { return std::nullopt; }
    ActivationPolicy activationPolicy() const override { return ActivationPolicy::regular; }
    std::optional<Date> launchDate() const override { return std::nullopt; }
    bool isFinishedLaunching() const override { return true; }
    bool isTerminated() const override { return terminated_; }
    bool isActive() const override { return false; }
    bool isHidden() const override { return false; }

private:
    std::int32_t pid_;
    std::string entry_;
    bool terminated_;
};

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

// The process a drag's source window names decides whose the drag is, as the workspace
// matched that process; WM_CLASS and the executable speak only for a process it does not
// list, or for a source the server names no process for.
TEST(DragSourceEntry, IsTheEntryOfTheSourcesProcessElseWhatItsWindowNames) {
    QTemporaryDir folder;
    const fs::path root(folder.path().toStdString());
    write(root / "bin/files", "#!/bin/sh\n");
    ::chmod((root / "bin/files").c_str(), 0755);
    // canonical fails on a missing file, so it has to follow the write. It also resolves symbolic
    // links in the temporary folder's path.
    const std::string files = fs::canonical(root / "bin/files").string();
    write(root / "applications/org.example.Files.desktop",
          "[Desktop Entry]\nType=Application\nName=Files\nExec=files %U\nStartupWMClass=example-files\n");
    write(root / "applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    const DesktopEntries entries(DesktopEnvironment{{(root / "applications").string()}, {(root / "bin").string()}, ""});
    const std::vector<RunningApplicationPtr> running = {
        std::make_shared<Running>(100, "org.example.Files.desktop"),
        std::make_shared<Running>(200, "editor.desktop"),
        std::make_shared<Running>(300, ""),
        std::make_shared<Running>(400, "editor.desktop", true),
    };
    // Process 300 is listed and alive, so its lack of an entry is the answer and example-files is
    // not consulted. Process 500 is not listed, so its executable is matched to Exec=files, found
    // through the bin folder.
    struct Case {
        const char* what;
        DragSourceWindow source;
        std::string entry;
    } cases[] = {
        {"the file manager's process", {100, "", "", ""}, "org.example.Files.desktop"},
        {"its process outweighs the class it names", {200, "example-files", "example-files", files}, "editor.desktop"},
        {"a listed process of no entry", {300, "example-files", "", ""}, ""},
        {"an ended process's class speaks", {400, "example-files", "", ""}, "org.example.Files.desktop"},
        {"no process known: the class", {std::nullopt, "example-files", "files", ""}, "org.example.Files.desktop"},
        {"an unlisted process: its executable", {500, "", "", files}, "org.example.Files.desktop"},
        {"an id of the class, ignoring case", {std::nullopt, "Editor", "", ""}, "editor.desktop"},
        {"nothing known", {std::nullopt, "", "", ""}, ""},
        {"a class no entry names", {std::nullopt, "terminal", "terminal", "/usr/bin/terminal"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(dragSourceEntry(c.source, running, entries), c.entry) << c.what;
}

}  // namespace
}  // namespace platform::x11
