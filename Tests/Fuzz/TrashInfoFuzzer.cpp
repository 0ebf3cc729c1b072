// The home Trash's writer, given items of any name a file system allows. An item goes
// to the Trash whole or not at all: moved, it lies under a name of its own that fits
// beside its info file, and the info's Path decodes to exactly where it was; refused,
// it stays where it was and no info file is left behind. A second item of the same
// name gets a name of its own. Any path encodes to a Path that decodes to it.
//
// Input: the item's name, then after a NUL the name of the folder it lies in.

#include "Fuzz/FuzzSupport.h"
#include "VeskaDock/shell/FreedesktopTrash.h"
#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/foundation/Url.h"
#include "ZavoRovu/storage/StorageFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using veskadock::FreedesktopTrash;
using wharfline::fuzz::require;
using Outcome = veskadock::DirectUninstall::TrashOutcome;

constexpr std::string_view deletionDate = "2024-01-02T03:04:05";
// A file name's bytes, less what an info file's temporary name adds to its entry's.
constexpr std::size_t entryNameMaximum =
    255 - std::string_view(".trashinfo").size() - std::string_view("..00000000-0000-0000-0000-000000000000.tmp").size();

bool isFileName(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// None while the folder is not there yet.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) names.push_back(entry.path().filename().string());
    return names;
}

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Moves a new item of that path to the Trash and checks what it left; the name of its
// entry, empty when it was refused.
std::string trashed(const FreedesktopTrash& trash, const std::string& trashFolder, const std::string& path) {
    std::ofstream(path, std::ios::binary) << "item";
    const std::vector<std::string> infosBefore = namesIn(trashFolder + "/info");
    const auto result = trash.moveToTrash(path);
    require(result.outcome != Outcome::missing, "an item that is there is never missing");
    const std::vector<std::string> infos = namesIn(trashFolder + "/info");
    if (result.outcome == Outcome::failed) {
        require(fs::exists(fs::symlink_status(path)), "a refused item stays where it was");
        require(infos == infosBefore, "a refused item leaves no info file");
        return {};
    }
    require(!fs::exists(fs::symlink_status(path)), "a moved item is gone from where it was");
    require(infos.size() == infosBefore.size() + 1, "a moved item has one info file");
    std::string entry;
    for (const std::string& info : infos)
        if (std::find(infosBefore.begin(), infosBefore.end(), info) == infosBefore.end()) entry = info;
    require(entry.ends_with(".trashinfo"), "an info file is named after its entry");
    entry.resize(entry.size() - std::string_view(".trashinfo").size());
    require(!entry.empty() && entry.size() <= entryNameMaximum, "an entry's name fits beside its info file");
    const std::string name = fs::path(path).filename().string();
    require(!zavorovu::unicode::isValidUtf8(name) || zavorovu::unicode::isValidUtf8(entry),
            "an entry of a UTF-8 name is cut between characters");
    require(contents(trashFolder + "/files/" + entry) == "item", "the entry holds the item");
    const std::string info = contents(trashFolder + "/info/" + entry + ".trashinfo");
    const std::string expected = "[Trash Info]\nPath=" + zavorovu::percentEncodedPath(path) +
                                 "\nDeletionDate=" + std::string(deletionDate) + "\n";
    require(info == expected, "the info file says where the item was and when it went");
    return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = wharfline::fuzz::bytesOf(data, size);
    const std::string encoded = zavorovu::percentEncodedPath(std::string(input));
    require(encoded.find_first_of("\n\r\t =[]") == std::string::npos, "a Path holds no character of the format's own");
    require(zavorovu::percentDecoded(encoded) == std::string(input), "a Path decodes to its path");

    const auto parts = wharfline::fuzz::partsOf(input, 1);
    const std::string_view name = parts.main, parent = parts.extras[0];
    if (!isFileName(name) || (!parent.empty() && !isFileName(parent))) return 0;
    const std::string& scratch = wharfline::fuzz::Scratch::emptied();
    const std::string folder = scratch + "/items" + (parent.empty() ? "" : "/" + std::string(parent));
    fs::create_directories(folder);
    const std::string trashFolder = scratch + "/Trash";
    zavorovu::SequentialUuidGenerator uuids;
    const FreedesktopTrash trash(zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids), trashFolder,
                                 [] { return std::string(deletionDate); });
    const std::string path = folder + "/" + std::string(name);
    const std::string first = trashed(trash, trashFolder, path);
    const std::string second = trashed(trash, trashFolder, path);
    require(first.empty() || second.empty() || first != second, "a second item of a name gets a name of its own");
    return 0;
}
