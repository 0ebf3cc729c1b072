/*
 * Builds the small tree that drop tests act on and turns what a drop did into comparable values.
 * The constructor makes both folders before writing a file into each. A test then reads the result
 * back with tree() or namesStartingWith, and outcomeOf reduces the way a call ended to one string.
 */
#include "ZavoRovu/fileops/DropFixture.h"

#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/fileops/MoveFixture.h"
#include "ZavoRovu/model/ConfigError.h"

#include <filesystem>

namespace zavorovu::test {

DropFixture::DropFixture() {
    makeDirectoryAt(folder);
    makeDirectoryAt(sources);
    writeTextFile(target, "old");
    writeTextFile(source, "new");
}

std::map<std::string, std::string> DropFixture::tree() const {
    std::map<std::string, std::string> entries;
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(root.path()); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(root.path()).string();
        // Skipping the entry alone would still walk its children, so the descent is cancelled too
        // and journals stay out of the comparison.
        if (relative == "data") {
            it.disable_recursion_pending();
            continue;
        }
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be recorded as "/".
        if (it->is_symlink())
            entries[relative] = "->" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[relative] = "/";
        else
            entries[relative] = readTextFile(it->path().string());
    }
    return entries;
}

std::vector<std::string> DropFixture::namesStartingWith(const std::string& prefix) const {
    return test::namesStartingWith(folder, prefix);
}

std::string outcomeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ConfigError& error) {
        return error.message();
    } catch (const FolderDropFailure& error) {
        return error.message();
    } catch (const CancellationError&) {
        return "cancelled";
    } catch (const std::exception& error) {
        // A code of 0 falls through to the text of what().
        if (const int code = errorCodeOf(error); code != 0) return "errno " + std::to_string(code);
        return std::string("other: ") + error.what();
    }
    return "ok";
}

}  // namespace zavorovu::test
