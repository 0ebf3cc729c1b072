/*
 * Checks which applications dropped files can be handed to, and which sets of files they accept.
 * Each test builds a small tree in a temporary folder, with programs in `bin` and desktop entries
 * beside them or below `home`. `DockApplicationDrop::application` first turns a Dock item into an
 * application or nothing, and `accepts` then judges a list of files against that result. The home
 * folder and the program search path are passed in, so nothing depends on what the machine has
 * installed.
 */
#include "VeskaDock/drops/DockApplicationDrop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock::test {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::ItemsMode;

class DockApplicationDropTest : public ::testing::Test {
protected:
    std::string root() const { return folder.path().toStdString(); }
    std::string write(const std::string& name, const std::string& text, bool executable = false) const {
        const std::string path = root() + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the permissions change or anyone reads the file.
        std::ofstream(path) << text;
        if (executable) std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    // Supplies the keys the entries share, so that a case shows only the lines it is about.
    std::string entry(const std::string& name, const std::string& lines) const {
        return write(name, "[Desktop Entry]\nType=Application\nName=App\n" + lines);
    }
    std::optional<DockApplicationDrop::Application> resolve(const std::string& target,
                                                            ItemKind kind = ItemKind::app) const {
        const DockItem item(kind, "App", target, ItemsMode::separate, uuids);
        // The home folder and the only program directory both lie in the temporary tree:
        // `~/apps/x` means `home/apps/x`, and a bare `viewer` in an Exec is looked for in `bin`.
        return DockApplicationDrop::application(item,
                                                {zavorovu::FileSystem::system(), root() + "/home", {root() + "/bin"}});
    }

    QTemporaryDir folder;
    // Mutable because `resolve` is const while making an item draws on the generator.
    mutable zavorovu::SequentialUuidGenerator uuids;
};

// What an application item hands dropped files to: an entry that can run or an executable
// file, found by an absolute path (a leading "~" is the home folder).
TEST_F(DockApplicationDropTest, AnItemResolvesToAnEntryThatCanRunOrAnExecutableFile) {
    const std::string program = write("bin/viewer", "#!/bin/true\n", true);
    write("bin/plain", "not a program\n");
    const std::string good = entry("home/apps/viewer.desktop", "Exec=viewer %F\n");
    // The refused entries each break one condition. In the TryExec case `viewer` itself exists and
    // can run, so the missing TryExec program alone is what rules the entry out.
    struct Case {
        const char* what;
        std::string target;
        std::optional<std::string> resolved;
    } cases[] = {
        {"an entry by its path", good, good},
        {"an entry below the home folder", "~/apps/viewer.desktop", good},
        {"a relative path", "apps/viewer.desktop", std::nullopt},
        {"a hidden entry", entry("hidden.desktop", "Hidden=true\nExec=viewer %F\n"), std::nullopt},
        {"a link entry", write("link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n"),
         std::nullopt},
        {"a program without the execute bit", entry("plain.desktop", "Exec=plain %F\n"), std::nullopt},
        {"a missing program", entry("missing.desktop", "Exec=nowhere %F\n"), std::nullopt},
        {"a missing TryExec program", entry("try.desktop", "TryExec=nowhere\nExec=viewer %F\n"), std::nullopt},
        {"an executable file", program, program},
        {"a file without the execute bit", root() + "/bin/plain", std::nullopt},
        {"an entry that is not there", root() + "/gone.desktop", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = resolve(c.target);
        // Compares the resolved path too: the `~` form must come back as the full path of the
        // entry, not as it was written.
        EXPECT_EQ(found ? std::optional(found->path) : std::nullopt, c.resolved) << c.what;
    }
    // The same target resolves as an application item above, so only the item's kind makes the
    // difference.
    EXPECT_FALSE(resolve(good, ItemKind::file)) << "only application items hand files over";
}

// An entry takes 1 to 128 files whose types (or a parent of them) its MimeType lists, and
// only when its Exec has a place for them; a program named directly takes any files.
TEST_F(DockApplicationDropTest, AnEntryTakesTheTypesItListsWhenItsCommandLineTakesFiles) {
    write("bin/viewer", "#!/bin/true\n", true);
    const std::string notes = write("notes.txt", "text\n");
    // C source has a type of its own, text/x-csrc, which the shared MIME database places below
    // text/plain; an entry listing only text/plain must therefore take it.
    const std::string source = write("main.c", "int main(void) { return 0; }\n");
    const std::string picture = write("picture.png", "\x89PNG\r\n\x1a\n");
    const auto text = resolve(entry("text.desktop", "Exec=viewer %F\nMimeType=text/plain;\n"));
    // Differs from the first entry only in having no field code such as %F, so there is nowhere to
    // put file paths.
    const auto noPlace = resolve(entry("noplace.desktop", "Exec=viewer\nMimeType=text/plain;\n"));
    const auto untyped = resolve(entry("untyped.desktop", "Exec=viewer %U\n"));
    const auto program = resolve(root() + "/bin/viewer");
    // The entry without a place for files still resolves; it is refused later, by `accepts`.
    // Checking all four here also protects the dereferences below.
    ASSERT_TRUE(text && noPlace && untyped && program);
    // One path is repeated, which is enough because the limit applies to the length of the list
    // and not to distinct files.
    std::vector<std::string> most(DockApplicationDrop::maximumFiles, notes);
    std::vector<std::string> tooMany(DockApplicationDrop::maximumFiles + 1, notes);
    struct Case {
        const char* what;
        // A reference into the optionals above, which outlive the table.
        const DockApplicationDrop::Application& application;
        std::vector<std::string> files;
        bool accepted;
    } cases[] = {
        {"a listed type", *text, {notes}, true},
        {"a type whose parent is listed", *text, {notes, source}, true},
        {"one file of a type not listed", *text, {notes, picture}, false},
        {"128 files", *text, most, true},
        {"129 files", *text, tooMany, false},
        {"no files", *text, {}, false},
        {"an Exec without a place for files", *noPlace, {notes}, false},
        {"an entry that lists no types", *untyped, {notes}, false},
        {"a program", *program, {picture}, true},
        {"129 files for a program", *program, tooMany, false},
    };
    // A drop is taken whole or not at all: the text file paired with the picture is refused
    // although it would be accepted alone. A program has no type list to check, but the limit of
    // 128 holds for it as well.
    for (const Case& c : cases) EXPECT_EQ(DockApplicationDrop::accepts(c.application, c.files), c.accepted) << c.what;
}

}  // namespace
}  // namespace veskadock::test
