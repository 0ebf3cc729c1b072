#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <QProcess>

namespace veskadock {

namespace {

std::optional<std::string> contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written beside and renamed over, so that openbox never reads half a file.
bool write(const std::string& path, const std::string& text) {
    const std::string partial = path + ".wharfline-partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    return !error;
}

}  // namespace

OpenboxSwitcherTakeover::OpenboxSwitcherTakeover(std::string configFile, Reconfigure reconfigure)
    : configFile_(std::move(configFile)), reconfigure_(std::move(reconfigure)) {}

std::string OpenboxSwitcherTakeover::withoutCycling(const std::string& settings) {
    static const std::regex cycling(R"re(<keybind\s+key="(A-Tab|A-S-Tab|S-A-Tab)"[^>]*>[\s\S]*?</keybind>\s*)re",
                                    std::regex::icase);
    return std::regex_replace(settings, cycling, "");
}

bool OpenboxSwitcherTakeover::off() const {
    std::error_code error;
    return std::filesystem::exists(configFile_ + keptSuffix, error);
}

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
    std::error_code error;
    if (!std::filesystem::exists(kept, error)) return true;
    const std::optional<std::string> original = contents(kept);
    if (!original || !write(configFile, *original)) return false;
    if (reconfigure && !reconfigure()) return false;
    std::filesystem::remove(kept, error);
    return true;
}

std::optional<std::string> OpenboxSwitcherTakeover::configFile(const std::optional<std::string>& named,
                                                               const std::string& display) {
    if (named && !named->empty()) return named;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto name = contents(entry.path().string() + "/comm");
        if (!name || *name != "openbox\n") continue;
        const auto environment = contents(entry.path().string() + "/environ");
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
        if (std::filesystem::exists(path, error)) return path;
    }
    return std::nullopt;
}

bool OpenboxSwitcherTakeover::reconfigureOpenbox() {
    return QProcess::execute(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")}) == 0;
}

}  // namespace veskadock
