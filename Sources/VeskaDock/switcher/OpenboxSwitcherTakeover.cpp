#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"

#include <map>
#include <regex>
#include <sstream>

#include <QProcess>

#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

namespace {

// What /proc and rc.xml hold is far below this.
constexpr std::size_t readLimit = 4 << 20;

zavorovu::StorageFiles files() {
    return zavorovu::StorageFiles(zavorovu::FileSystem::system(), zavorovu::UuidGenerator::system());
}

std::optional<std::string> contents(const std::string& path) {
    try {
        return files().readAtMost(path, readLimit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool exists(const std::string& path) {
    try {
        return files().status(path).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

// Atomically, so that openbox never reads half a file.
bool write(const std::string& path, const std::string& text) {
    try {
        files().writeReplacing(path, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

OpenboxSwitcherTakeover::OpenboxSwitcherTakeover(std::string configFile, Reconfigure reconfigure)
    : configFile_(std::move(configFile)), reconfigure_(std::move(reconfigure)) {}

std::string OpenboxSwitcherTakeover::withoutCycling(const std::string& settings) {
    static const std::regex cycling(R"re(<keybind\s+key="(A-Tab|A-S-Tab|S-A-Tab)"[^>]*>[\s\S]*?</keybind>\s*)re",
                                    std::regex::icase);
    return std::regex_replace(settings, cycling, "");
}

bool OpenboxSwitcherTakeover::off() const { return exists(configFile_ + keptSuffix); }

bool OpenboxSwitcherTakeover::disable() {
    const std::string kept = configFile_ + keptSuffix;
    // A copy kept already is the file as it was before any takeover.
    std::optional<std::string> original = contents(off() ? kept : configFile_);
    if (!original) return false;
    if (!off() && !write(kept, *original)) return false;
    if (!write(configFile_, withoutCycling(*original))) return false;
    return reconfigure_ && reconfigure_();
}

bool OpenboxSwitcherTakeover::restore() { return restore(configFile_, reconfigure_); }

bool OpenboxSwitcherTakeover::restore(const std::string& configFile, const Reconfigure& reconfigure) {
    const std::string kept = configFile + keptSuffix;
    if (!exists(kept)) return true;
    const std::optional<std::string> original = contents(kept);
    if (!original || !write(configFile, *original)) return false;
    if (reconfigure && !reconfigure()) return false;
    files().removeIgnoringErrors(kept);
    return true;
}

std::optional<std::string> OpenboxSwitcherTakeover::configFile(const std::optional<std::string>& named,
                                                               const std::string& display) {
    if (named && !named->empty()) return named;
    std::vector<std::string> processes;
    try {
        processes = files().names("/proc");
    } catch (const std::exception&) {}
    for (const std::string& pid : processes) {
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string folder = "/proc/" + pid;
        const auto name = contents(folder + "/comm");
        if (!name || *name != "openbox\n") continue;
        const auto environment = contents(folder + "/environ");
        if (!environment) continue;
        std::map<std::string, std::string> variables;
        std::istringstream lines(*environment);
        for (std::string line; std::getline(lines, line, '\0');)
            if (const auto equals = line.find('='); equals != std::string::npos)
                variables[line.substr(0, equals)] = line.substr(equals + 1);
        if (variables["DISPLAY"] != display) continue;
        std::string base = variables["XDG_CONFIG_HOME"];
        if (base.empty() && !variables["HOME"].empty()) base = variables["HOME"] + "/.config";
        if (base.empty()) continue;
        const std::string path = base + "/openbox/rc.xml";
        if (exists(path)) return path;
    }
    return std::nullopt;
}

bool OpenboxSwitcherTakeover::reconfigureOpenbox() {
    return QProcess::execute(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")}) == 0;
}

}  // namespace veskadock
