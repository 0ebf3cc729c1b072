// The zip writer of Compress, given items of any name a file system allows: it never
// fails or stops on a name, and every entry holds its name's bytes exactly, marked
// UTF-8 exactly when the name is UTF-8 beyond ASCII, whether it names the item or lies in
// a folder.
//
// Input: the item's name, then after a NUL the name of a file inside it when it is to be
// a folder (none: the item is a file).

#include "Fuzz/FuzzSupport.h"
#include "VeskaDock/browser/ArchiveLibrary.h"
#include "VeskaDock/browser/ZipArchive.h"
#include "VeskaDockApp/browser/ZipNames.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/UnicodeText.h"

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
using veskadock::test::ZipName;
using wharfline::fuzz::require;

bool isFileName(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Marked UTF-8 when it is text beyond ASCII, which needs no mark.
ZipName expected(const std::string& name) {
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return {name, !ascii && zavorovu::unicode::isValidUtf8(name)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = wharfline::fuzz::partsOf(wharfline::fuzz::bytesOf(data, size), 1);
    const std::string item(parts.main), child(parts.extras[0]);
    if (!isFileName(item) || (!child.empty() && !isFileName(child))) return 0;
    const std::string& scratch = wharfline::fuzz::Scratch::emptied();
    fs::create_directory(scratch + "/items");
    const std::string path = scratch + "/items/" + item;
    std::vector<ZipName> names;
    if (child.empty()) {
        std::ofstream(path, std::ios::binary) << "item";
        names = {expected(item)};
    } else {
        fs::create_directory(path);
        std::ofstream(path + "/" + child, std::ios::binary) << "child";
        names = {expected(item + "/"), expected(item + "/" + child)};
    }
    const std::string archive = scratch + "/archive.zip";
    veskadock::writeZipArchive({path}, archive, nullptr, zavorovu::FileSystem::system(),
                               veskadock::ArchiveLibrary::system());
    std::ifstream file(archive, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    require(veskadock::test::zipNames(bytes) == names, "each entry holds its name's bytes, marked UTF-8 when text");
    return 0;
}
