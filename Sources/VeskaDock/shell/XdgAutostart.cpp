/*
 * Writes, recognises and removes the desktop entry that starts the application at login. The
 * entry's text is built from the program and an optional data folder, and the check for an enabled
 * entry builds the same Exec line again to compare its arguments with the file's. So a change to
 * the line's form makes entries written earlier read as not enabled. Failures to write or remove
 * come back as text, while a failed read counts as not enabled.
 */
#include "VeskaDock/shell/XdgAutostart.h"

#include "VeskaDock/shell/ProductIdentity.h"
#include "ZavoRovu/foundation/FailureText.h"

namespace veskadock {

namespace {

// An Exec argument as the desktop-entry format reads it back: quoted when it holds a
// reserved character, with "%" doubled so that no field code is seen, and then the
// string value's own escapes, which are undone before the quoting is read.
std::string execArgument(const std::string& argument) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    // An empty argument needs quotes too, or it would vanish from the line. A percent sign alone
    // does not call for them: 50% becomes 50%% unquoted.
    const bool quoted = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    std::string word = quoted ? "\"" : "";
    for (const char c : argument) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) word.push_back('\\');
        if (c == '%') word.push_back('%');
        word.push_back(c);
    }
    if (quoted) word.push_back('"');
    // This second pass must follow the quoting, since it also doubles the backslashes that the
    // quoting added. The argument a $b first becomes "a \$b" and is then stored as "a \\$b".
    std::string value;
    for (const char c : word) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value.push_back(c);
    }
    return value;
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(zavorovu::StorageFiles files, std::string autostartFolder,
                                             std::string program, std::optional<std::string> dataFolder)
    : files_(std::move(files)),
      folder_(std::move(autostartFolder)),
      program_(std::move(program)),
      dataFolder_(std::move(dataFolder)) {}

std::optional<std::string> XdgAutostartLoginItem::dataFolderToName(const LaunchEnvironment& launch,
                                                                   const std::optional<std::string>& folderName) {
    // The folder is worked out twice, once as launched and once without the variable and the
    // arguments. Equal results mean that a plain start finds the same folder, so the entry need
    // not name it.
    const std::string chosen = ProductIdentity::dataDirectory(launch, folderName);
    LaunchEnvironment plain = launch;
    plain.variables.erase(std::string(ProductIdentity::dataDirectoryVariable));
    plain.arguments.clear();
    if (chosen == ProductIdentity::dataDirectory(plain, folderName)) return std::nullopt;
    return chosen;
}

std::string XdgAutostartLoginItem::autostartFolder(const LaunchEnvironment& launch) {
    return launch.baseFolder("XDG_CONFIG_HOME", ".config") + "/autostart";
}

std::string XdgAutostartLoginItem::execLine(const std::string& program, const std::optional<std::string>& dataFolder) {
    std::string line = "Exec=" + execArgument(program) + " --background-launch";
    if (dataFolder) line += " --data-dir " + execArgument(*dataFolder);
    return line;
}

std::string XdgAutostartLoginItem::entryText(const std::string& program, const std::optional<std::string>& dataFolder) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=Wharfline\n"
           "Comment=Starts Wharfline at login\n" +
           execLine(program, dataFolder) +
           "\n"
           "Icon=wharfline\n"
           "Terminal=false\n";
}

bool XdgAutostartLoginItem::isEnabled() {
    std::optional<std::string> text;
    try {
        text = files_.readAtMost(path(), 64 * 1024);
    } catch (const std::exception&) {
        return false;
    }
    if (!text) return false;
    // Ours only when it starts this configuration: an entry naming another data folder
    // (or none, where this one is named) opens other Docks at login.
    const std::size_t exec = text->find("\nExec=");
    // The newline in the search text keeps keys such as TryExec from matching. The first Exec line
    // found is the one judged.
    if (exec == std::string::npos) return false;
    const std::size_t end = text->find('\n', exec + 1);
    const std::string line = text->substr(exec + 1, end == std::string::npos ? std::string::npos : end - exec - 1);
    const std::string ours = execLine(program_, dataFolder_);
    // The program is cut off, so an entry that starts it from another path still counts. What
    // remains begins with a space, as in " --background-launch --data-dir /d". Without a data
    // folder to name, a line that ends in --data-dir /d fails the test below.
    const std::string arguments = ours.substr(("Exec=" + execArgument(program_)).size());
    if (!line.ends_with(arguments)) return false;
    return text->find("\nHidden=true") == std::string::npos &&
           text->find("\nX-GNOME-Autostart-enabled=false") == std::string::npos;
}

std::optional<std::string> XdgAutostartLoginItem::enable() {
    try {
        files_.makeDirectories(folder_);
        files_.writeReplacing(path(), entryText(program_, dataFolder_), 0644);
        return std::nullopt;
    } catch (const std::exception& error) {
        return zavorovu::failureText(error);
    }
}

std::optional<std::string> XdgAutostartLoginItem::disable() {
    try {
        // An entry that is already gone counts as success.
        if (!files_.statusIfAny(path())) return std::nullopt;
        files_.remove(path());
        return std::nullopt;
    } catch (const std::exception& error) {
        return zavorovu::failureText(error);
    }
}

}  // namespace veskadock
