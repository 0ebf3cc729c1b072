/*
 * Gathers what the first run takes from the desktop and keeps it as members and callbacks for the
 * shell window. The constructor sets up the coach marks and the system items in every mode, and
 * adds the login item and the starter lookup only when the desktop may be touched. The starter
 * lookup does its work when called: it reads the desktop entries, runs programs through runBounded
 * and resolves paths through the file system.
 */
#include "VeskaDock/shell/FirstRunDesktop.h"

#include <QProcess>
#include <QStringList>

#include "Platform/linux/DesktopEntries.h"
#include "VeskaDock/shell/ApplicationEnvironment.h"
#include "VeskaDock/shell/StarterApplications.h"
#include "VeskaDock/systemdock/SystemDockCopyReader.h"
#include "ZavoRovu/fileops/FileSystem.h"

#include <fcntl.h>

namespace veskadock {

namespace {

std::vector<std::string> searchPath(const LaunchEnvironment& launch) {
    std::vector<std::string> path;
    const std::string value = launch.variable("PATH").value_or("");
    // Empty pieces are dropped: "/usr/bin::/bin" gives two folders, and an unset or empty PATH
    // gives none. The <= lets the loop end by itself once start passes the end of the text.
    for (std::size_t start = 0; start <= value.size();) {
        const std::size_t end = std::min(value.find(':', start), value.size());
        if (end > start) path.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return path;
}

// The installed name when the search path leads to this very program, else its path.
std::string autostartProgram(const ApplicationEnvironment& application) {
    std::string self;
    try {
        self = application.fileSystem.realPath("/proc/self/exe");
    } catch (const std::exception&) {
        return "wharfline";
    }
    const auto found = platform::x11::resolveProgram("wharfline", searchPath(application.launch));
    // The bare name is written only if the lookup gives exactly the resolved path of the running
    // executable; otherwise the full path makes login start this same program.
    return found && *found == self ? std::string("wharfline") : self;
}

}  // namespace

std::optional<std::string> FirstRunDesktop::runBounded(const std::vector<std::string>& arguments, double timeout,
                                                       const std::vector<std::string>& searchPath) {
    if (arguments.empty()) return std::nullopt;
    const auto program = platform::x11::resolveProgram(arguments.front(), searchPath);
    if (!program) return std::nullopt;
    QStringList rest;
    for (std::size_t index = 1; index < arguments.size(); ++index) rest << QString::fromStdString(arguments[index]);
    QProcess process;
    // With the null device as input, a program that reads from it meets end of file instead of
    // waiting for the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QString::fromStdString(*program), rest);
    // QProcess waits in whole milliseconds: a timeout of 1.5 becomes 1500.
    const int milliseconds = static_cast<int>(timeout * 1000);
    if (!process.waitForStarted(milliseconds)) return std::nullopt;
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        // Gives the killed child up to a second to be collected before the QProcess is destroyed.
        process.waitForFinished(1000);
        return std::nullopt;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

FirstRunDesktop::FirstRunDesktop(const ApplicationEnvironment& application, platform::Displays& screens,
                                 bool backgroundTest, bool touchesDesktop,
                                 const std::optional<std::string>& dataFolderName)
    : coachMarks(screens, backgroundTest), homeFolder(application.launch.homeFolder()) {
    zavorovu::UuidGenerator& uuids = application.uuids;
    // No system Dock keeps its preferences on this desktop.
    systemItems = [&uuids, backgroundTest] {
        return SystemDockCopyReader::pinnedItems(nullptr, backgroundTest, uuids);
    };
    // Past this return loginItem stays null and starterApplications empty, so both need a check
    // before use.
    if (backgroundTest || !touchesDesktop) return;
    loginItem = std::make_unique<XdgAutostartLoginItem>(
        application.storageFiles(), XdgAutostartLoginItem::autostartFolder(application.launch),
        autostartProgram(application), XdgAutostartLoginItem::dataFolderToName(application.launch, dataFolderName));
    // The application environment is held by reference and must outlive this callback. Desktop
    // entries are read afresh on each call, while PATH is split once, here.
    starterApplications = [&application, &uuids] {
        const platform::x11::DesktopEntries entries(platform::x11::DesktopEnvironment::fromEnvironment(
            [&application](const char* name) { return application.launch.variable(name); }));
        zavorovu::FileSystem& files = application.fileSystem;
        return StarterApplications::items(
            StarterApplications::Environment{
                [path = searchPath(application.launch)](const std::vector<std::string>& arguments, double timeout) {
                    return runBounded(arguments, timeout, path);
                },
                [&files](const std::string& path) -> std::optional<std::string> {
                    try {
                        // Most starters are not installed: no throw for each of them.
                        if (!files.statusIfPresent(AT_FDCWD, path, 0)) return std::nullopt;
                        return files.realPath(path);
                    } catch (const std::exception&) {
                        // A path that cannot be examined or resolved counts as absent, so one bad
                        // entry does not end the whole lookup.
                        return std::nullopt;
                    }
                },
                entries},
            uuids);
    };
}

}  // namespace veskadock
