// Desktop entry files, as any installed package or dropped file may hold them. An entry
// read from a file, written back as a file with the format's escapes, reads as the same
// entry; its Exec line goes on to the Exec reader, as a launch would take it.
//
// Input: the file, then after a NUL the user's locale.

#include "Fuzz/FuzzSupport.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/ExecLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using platform::x11::DesktopEntry;
using wharfline::fuzz::require;

std::string escaped(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case ' ': out += "\\s"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& item : list) out += item + ";";
    return out;
}

std::string written(const DesktopEntry& entry) {
    std::string text = "[Desktop Entry]\nType=Application\n";
    auto line = [&](const char* key, const std::string& value) { text += key + ("=" + escaped(value)) + "\n"; };
    line("Name", entry.name);
    line("Exec", entry.exec);
    line("TryExec", entry.tryExec);
    line("Icon", entry.icon);
    line("StartupWMClass", entry.startupWMClass);
    line("Path", entry.workingDirectory);
    line("Categories", joined(entry.categories));
    line("MimeType", joined(entry.mimeTypes));
    if (entry.noDisplay) text += "NoDisplay=true\n";
    if (entry.hidden) text += "Hidden=true\n";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = wharfline::fuzz::partsOf(wharfline::fuzz::bytesOf(data, size), 1);
    const auto entry = platform::x11::parseDesktopEntry(parts.main, std::string(parts.extras[0]));
    if (!entry) return 0;
    for (const auto& list : {entry->categories, entry->mimeTypes})
        for (const std::string& item : list)
            require(!item.empty() && item.find(';') == std::string::npos, "list items are not empty and hold no ;");
    const auto again = platform::x11::parseDesktopEntry(written(*entry), "");
    require(again == entry, "an entry written back reads as itself");
    (void)platform::x11::ExecLine::parse(entry->exec);
    return 0;
}
