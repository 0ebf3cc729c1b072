#include "X11/X11Leftovers.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include "Platform/linux/ProcessInfo.h"
#include "Platform/linux/X11GlobalHotKeys.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/shell/GlobalHotKeyPlan.h"
#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"
#include "X11/X11Layout.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"

namespace platform::test {

namespace {

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string runMark(pid_t pid) { return std::string(WHARFLINE_X11_STATE) + ":" + std::to_string(pid); }

// The process's mark, when it carries one.
std::optional<std::string> markOf(pid_t pid) {
    const std::string environment = fileText("/proc/" + std::to_string(pid) + "/environ");
    const std::string prefix = std::string(runMarkVariable) + "=";
    for (std::size_t start = 0; start < environment.size();) {
        std::size_t end = environment.find('\0', start);
        if (end == std::string::npos) end = environment.size();
        if (environment.compare(start, prefix.size(), prefix) == 0)
            return environment.substr(start + prefix.size(), end - start - prefix.size());
        start = end + 1;
    }
    return std::nullopt;
}

// Whether the process runs: a zombie has ended, only its parent has not looked yet.
bool running(pid_t pid) { return x11::process::startTicks(pid).has_value(); }

std::string commandOf(pid_t pid) {
    std::string command = fileText("/proc/" + std::to_string(pid) + "/cmdline");
    while (!command.empty() && command.back() == '\0') command.pop_back();
    std::replace(command.begin(), command.end(), '\0', ' ');
    if (command.size() > 300) command = command.substr(0, 300) + "...";
    return command;
}

std::string describe(const RunProcess& process) {
    return "process " + std::to_string(process.pid) + " (" + process.command + ")";
}

// The live processes whose mark passes `wanted`.
template <class Wanted>
std::vector<RunProcess> markedProcesses(Wanted wanted) {
    std::vector<RunProcess> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c); })) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid()) continue;
        const auto mark = markOf(pid);
        if (!mark || !wanted(*mark)) continue;
        if (const auto started = x11::process::startTicks(pid)) found.push_back({pid, *started, commandOf(pid)});
    }
    return found;
}

// The processes an earlier test process of this desktop left when it ended without
// ending them: it crashed, or was killed at its time-out.
std::vector<RunProcess> processesOfEndedRuns() {
    const std::string prefix = std::string(WHARFLINE_X11_STATE) + ":";
    return markedProcesses([&](const std::string& mark) {
        if (!mark.starts_with(prefix) || mark == runMark(::getpid())) return false;
        const std::string owner = mark.substr(prefix.size());
        if (owner.empty() || !std::all_of(owner.begin(), owner.end(), [](char c) { return std::isdigit(c); }))
            return false;
        // A test process that still runs is another's, on the same desktop: its own.
        const pid_t pid = static_cast<pid_t>(std::stol(owner));
        std::error_code error;
        return !running(pid) || !std::filesystem::equivalent("/proc/" + owner + "/exe", "/proc/self/exe", error);
    });
}

bool stillTheSame(const RunProcess& process) { return x11::process::startTicks(process.pid) == process.started; }

// One of the desktop's own processes, by its name in the state folder; 0: none.
pid_t desktopProcess(const char* name) {
    std::istringstream text(fileText(std::string(WHARFLINE_X11_STATE) + "/" + name + ".pid"));
    pid_t pid = 0;
    return text >> pid && pid > 0 ? pid : 0;
}

// The desktop's own processes: the server, the window manager and the compositor.
std::set<pid_t> desktopProcesses() {
    std::set<pid_t> pids;
    for (const char* name : {"server", "openbox", "xcompmgr"})
        if (const pid_t pid = desktopProcess(name)) pids.insert(pid);
    return pids;
}

struct Client {
    std::uint32_t base = 0;
    std::uint32_t mask = 0;
    pid_t pid = 0;  // 0: the server does not know it

    bool owns(xcb_window_t window) const { return (window & ~mask) == base; }
};

// The clients of the server, each with its process as the server has it.
std::vector<Client> clientsOf(x11::XcbConnection& connection) {
    std::vector<Client> clients;
    auto version =
        connection.reply<xcb_res_query_version_reply_t>(xcb_res_query_version(connection.raw(), 1, 2).sequence);
    auto reply = connection.reply<xcb_res_query_clients_reply_t>(xcb_res_query_clients(connection.raw()).sequence);
    if (!version || !reply) return clients;
    const xcb_res_client_t* listed = xcb_res_query_clients_clients(reply.get());
    std::vector<xcb_res_client_id_spec_t> specs;
    for (int index = 0; index < xcb_res_query_clients_clients_length(reply.get()); ++index) {
        // The server's own resources start at 0.
        if (listed[index].resource_base == 0) continue;
        clients.push_back({listed[index].resource_base, listed[index].resource_mask, 0});
        specs.push_back({listed[index].resource_base, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
    }
    auto ids = connection.reply<xcb_res_query_client_ids_reply_t>(
        xcb_res_query_client_ids(connection.raw(), static_cast<std::uint32_t>(specs.size()), specs.data()).sequence);
    if (!ids) return clients;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
        const std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
        for (Client& client : clients)
            if (client.base == it.data->spec.client) client.pid = static_cast<pid_t>(pid);
    }
    return clients;
}

std::string titleOf(x11::XcbConnection& connection, xcb_window_t window) {
    auto name = connection.property(window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"));
    if (!name) name = connection.property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    return name ? x11::XcbConnection::text(name.get()) : std::string();
}

bool viewable(x11::XcbConnection& connection, xcb_window_t window) {
    auto attributes = connection.reply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes(connection.raw(), window).sequence);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The viewable windows a user sees of a client: its windows on the root and those it
// has in the window manager's frames.
std::vector<xcb_window_t> shownWindowsOf(x11::XcbConnection& connection, const Client& client) {
    std::vector<xcb_window_t> shown;
    for (const xcb_window_t window : windowsAndFrames(connection))
        if (client.owns(window) && viewable(connection, window)) shown.push_back(window);
    return shown;
}

std::string describe(x11::XcbConnection& connection, const Client& client) {
    std::string text = "a client of the X server";
    if (client.pid > 0) text += ", process " + std::to_string(client.pid) + " (" + commandOf(client.pid) + ")";
    std::string windows;
    for (const xcb_window_t window : shownWindowsOf(connection, client))
        windows += (windows.empty() ? " \"" : ", \"") + titleOf(connection, window) + "\"";
    return windows.empty() ? text : text + ", showing windows" + windows;
}

// The application's hot keys as a fresh configuration has them, which another client
// must not hold between tests.
std::vector<std::string> heldHotKeys(x11::XcbConnection& connection) {
    zavorovu::SequentialUuidGenerator uuids;
    const zavorovu::AppConfig fresh(uuids);
    x11::X11GlobalHotKeys keys(connection);
    std::vector<std::string> held;
    for (const veskadock::HotKeyEntry& entry : veskadock::GlobalHotKeyPlan::entries(fresh)) {
        const HotKeyID id{veskadock::GlobalHotKeyPlan::signature, entry.id};
        if (keys.registerHotKey(id, entry.hotKey()))
            keys.unregisterHotKey(id);
        else
            held.push_back("the global hot key of all Docks (key code " + std::to_string(entry.keyCode) +
                           ", modifiers " + std::to_string(entry.modifiers) + ") is held by another client");
    }
    return held;
}

// What of the desktop is left by others than the desktop itself: clients, windows of
// this process, the hot keys.
struct DesktopState {
    std::vector<Client> foreign;
    std::vector<xcb_window_t> ownWindows;
    std::vector<std::string> hotKeys;

    bool clean() const { return foreign.empty() && ownWindows.empty() && hotKeys.empty(); }
};

DesktopState desktopState(x11::XcbConnection& connection) {
    DesktopState state;
    const std::set<pid_t> desktop = desktopProcesses();
    std::vector<Client> own;
    for (const Client& client : clientsOf(connection)) {
        // Our own connection for this look is one of this process's.
        if (client.pid == ::getpid())
            own.push_back(client);
        else if (!desktop.contains(client.pid))
            state.foreign.push_back(client);
    }
    for (const xcb_window_t window : windowsAndFrames(connection)) {
        const auto owner = std::find_if(own.begin(), own.end(), [&](const Client& c) { return c.owns(window); });
        if (owner == own.end() || !viewable(connection, window)) continue;
        // A window inside one of our own is part of it.
        auto tree = connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), window).sequence);
        const bool inOurs = tree && tree->parent != connection.root() &&
                            std::any_of(own.begin(), own.end(), [&](const Client& c) { return c.owns(tree->parent); });
        if (!inOurs) state.ownWindows.push_back(window);
    }
    state.hotKeys = heldHotKeys(connection);
    return state;
}

// The processes in `described` were named already.
std::vector<std::string> describe(x11::XcbConnection& connection, const DesktopState& state,
                                  const std::set<pid_t>& described = {}) {
    std::vector<std::string> items;
    for (const Client& client : state.foreign)
        if (!described.contains(client.pid)) items.push_back(describe(connection, client));
    for (const xcb_window_t window : state.ownWindows)
        items.push_back("a window of the test process, \"" + titleOf(connection, window) + "\", still mapped");
    items.insert(items.end(), state.hotKeys.begin(), state.hotKeys.end());
    return items;
}

// Ends what the state names: the clients' connections (their processes were ended
// before, when they were of this run), this process's windows hidden.
void end(x11::XcbConnection& connection, const DesktopState& state) {
    const std::set<pid_t> desktop = desktopProcesses();
    for (const Client& client : state.foreign)
        if (!desktop.contains(client.pid)) xcb_kill_client(connection.raw(), client.base);
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) window->hide();
    for (const xcb_window_t window : state.ownWindows) xcb_unmap_window(connection.raw(), window);
    connection.sync();
}

// The application's own helpers (the switcher's watchdog) end by themselves once it
// has, after putting back what it took; a signal would stop them half way.
void waitForTheApplicationsHelpers() {
    std::error_code error;
    const std::string application = std::filesystem::canonical(VESKADOCK_EXECUTABLE, error).string();
    std::vector<RunProcess> helpers;
    for (const RunProcess& process : processesOfThisRun()) {
        if (x11::process::executablePath(process.pid) == application) helpers.push_back(process);
    }
    waitUntilEnded(helpers, 5);
}

// The window manager's configuration as the desktop started with it; the switcher takes
// openbox's own cycling out of it while it is on.
std::vector<std::string> restoreOpenboxConfiguration() {
    const std::string pristine = std::string(WHARFLINE_X11_STATE) + "/openbox-rc.xml";
    const std::string current = std::string(WHARFLINE_X11_STATE) + "/config/openbox/rc.xml";
    const std::string kept = current + veskadock::OpenboxSwitcherTakeover::recordSuffix;
    std::error_code error;
    if (!std::filesystem::exists(pristine, error)) return {};
    const bool changed = fileText(current) != fileText(pristine);
    const bool keeps = std::filesystem::exists(kept, error);
    if (!changed && !keeps) return {};
    std::vector<std::string> items;
    if (changed) items.push_back("openbox's configuration changed (" + current + ")");
    if (keeps) items.push_back("the switcher's record of what it took from openbox's configuration (" + kept + ")");
    std::filesystem::copy_file(pristine, current, std::filesystem::copy_options::overwrite_existing, error);
    std::filesystem::remove(kept, error);
    QProcess::execute(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")});
    return items;
}

}  // namespace

std::string windowManagerName(x11::XcbConnection& connection) {
    auto check = connection.property(connection.root(), connection.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (!check || xcb_get_property_value_length(check.get()) < 4) return {};
    return titleOf(connection, *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get())));
}

namespace {

// The process of the client holding the screen's compositing selection; 0: none holds it.
pid_t compositorProcess(x11::XcbConnection& connection) {
    auto owner = connection.reply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner(connection.raw(), connection.atom("_NET_WM_CM_S0")).sequence);
    if (!owner || owner->owner == XCB_WINDOW_NONE) return 0;
    for (const Client& client : clientsOf(connection))
        if (client.owns(owner->owner)) return client.pid;
    return 0;
}

// Starts one of the desktop's own processes as the fixture does, in a session of its own
// and where the fixture looks for its id. Without this run's mark: the guard would end it.
pid_t startDesktopProcess(const char* name, const QStringList& command, const QProcessEnvironment& environment) {
    QProcessEnvironment unmarked = environment;
    unmarked.remove(QString::fromLatin1(runMarkVariable));
    const QString log = QStringLiteral(WHARFLINE_X11_STATE "/") + QString::fromLatin1(name) + QStringLiteral(".log");
    QProcess process;
    process.setProcessEnvironment(unmarked);
    process.setProgram(command.front());
    process.setArguments(command.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(log, QIODevice::Append);
    process.setStandardErrorFile(log, QIODevice::Append);
    qint64 pid = 0;
    if (!process.startDetached(&pid) || pid <= 0) return 0;
    std::ofstream(std::string(WHARFLINE_X11_STATE) + "/" + name + ".pid") << pid << "\n";
    return static_cast<pid_t>(pid);
}

// The fixture's openbox and xcompmgr, started again where a test replaced or ended them
// (another window manager run with --replace takes both roles); each one named.
std::vector<std::string> restoreDesktopProcesses(x11::XcbConnection& connection) {
    std::vector<std::string> items;
    const pid_t openbox = desktopProcess("openbox");
    const std::string manager = windowManagerName(connection);
    if (!std::filesystem::exists(std::string(WHARFLINE_X11_STATE) + "/openbox.pid")) return items;
    if (openbox == 0 || !running(openbox) || manager != "Openbox") {
        items.push_back("the window manager was " + (manager.empty() ? std::string("none") : "\"" + manager + "\"") +
                        " in place of the fixture's openbox, which was started again");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(WHARFLINE_X11_STATE "/config"));
        const pid_t started =
            startDesktopProcess("openbox", {QStringLiteral("openbox"), QStringLiteral("--replace")}, environment);
        if (!started || !waitUntil([&] { return windowManagerName(connection) == "Openbox"; }, 20))
            items.push_back("could not start openbox again");
    }
    const pid_t compositor = desktopProcess("xcompmgr");
    if (compositor != 0 && (!running(compositor) || compositorProcess(connection) != compositor)) {
        items.push_back("the fixture's xcompmgr no longer composited the screen and was started again");
        if (running(compositor)) {
            const RunProcess old{compositor, x11::process::startTicks(compositor).value_or(0), commandOf(compositor)};
            endProcesses({old});
        }
        const pid_t started = startDesktopProcess("xcompmgr", {QStringLiteral("xcompmgr")},
                                                  QProcessEnvironment::systemEnvironment());
        if (!started || !waitUntil([&] { return compositorProcess(connection) == started; }, 10))
            items.push_back("could not start xcompmgr again");
    }
    return items;
}

std::vector<std::string> endLeftovers(const std::vector<RunProcess>& processes) {
    x11::XcbConnection connection;
    if (!connection.isConnected()) return {"the test desktop does not answer"};
    // A client that has just ended may still be listed until the server has read its end.
    DesktopState state;
    const auto settled = [&](double timeout) {
        return waitUntil(
            [&] {
                state = desktopState(connection);
                return state.clean();
            },
            timeout);
    };
    settled(processes.empty() ? 2 : 0);
    std::vector<std::string> items;
    std::set<pid_t> described;
    for (const RunProcess& process : processes) {
        std::string item = describe(process);
        for (const Client& client : state.foreign)
            if (client.pid == process.pid)
                for (const xcb_window_t window : shownWindowsOf(connection, client))
                    item += ", showing \"" + titleOf(connection, window) + "\"";
        items.push_back(item);
        described.insert(process.pid);
    }
    const std::vector<std::string> others = describe(connection, state, described);
    items.insert(items.end(), others.begin(), others.end());
    if (!state.clean() || !processes.empty()) {
        endProcesses(processes);
        if (!settled(2)) end(connection, state);
        if (!settled(10))
            for (const std::string& left : describe(connection, state)) items.push_back("could not end: " + left);
    }
    // Once every process is gone: none of them can change it again.
    const std::vector<std::string> configuration = restoreOpenboxConfiguration();
    items.insert(items.end(), configuration.begin(), configuration.end());
    const std::vector<std::string> desktop = restoreDesktopProcesses(connection);
    items.insert(items.end(), desktop.begin(), desktop.end());
    return items;
}

}  // namespace

void markRun() { ::setenv(runMarkVariable, runMark(::getpid()).c_str(), 1); }

std::vector<RunProcess> processesOfThisRun() {
    const std::string ours = runMark(::getpid());
    return markedProcesses([&](const std::string& mark) { return mark == ours; });
}

bool waitUntilEnded(const std::vector<RunProcess>& processes, double timeout) {
    return waitUntil([&] { return std::none_of(processes.begin(), processes.end(), stillTheSame); }, timeout);
}

void endProcesses(const std::vector<RunProcess>& processes, double grace) {
    for (const RunProcess& process : processes)
        if (stillTheSame(process)) ::kill(process.pid, SIGTERM);
    if (waitUntilEnded(processes, grace)) return;
    for (const RunProcess& process : processes)
        if (stillTheSame(process)) ::kill(process.pid, SIGKILL);
    waitUntilEnded(processes, 10);
}

void endProcessesOfThisRun() {
    waitForTheApplicationsHelpers();
    endProcesses(processesOfThisRun());
}

void endApplication(QProcess& application) {
    if (application.state() != QProcess::NotRunning) {
        if (application.processId() > 0) ::kill(static_cast<pid_t>(application.processId()), SIGTERM);
        if (!application.waitForFinished(15000)) {
            application.kill();
            application.waitForFinished(5000);
        }
    }
    endProcessesOfThisRun();
}

std::vector<std::string> restoreDesktopProcesses() {
    x11::XcbConnection connection;
    if (!connection.isConnected()) return {"the test desktop does not answer"};
    return restoreDesktopProcesses(connection);
}

std::vector<std::string> heldHotKeys() {
    x11::XcbConnection connection;
    return heldHotKeys(connection);
}

std::vector<std::string> endLeftovers() {
    waitForTheApplicationsHelpers();
    return endLeftovers(processesOfThisRun());
}

void LeftoverGuard::OnTestStart(const ::testing::TestInfo&) {
    const std::vector<std::string> items = endLeftovers(processesOfEndedRuns());
    if (items.empty()) return;
    std::cerr << "An earlier test left the desktop so; ended before this test starts:\n";
    for (const std::string& item : items) std::cerr << "  " << item << "\n";
}

void LeftoverGuard::OnTestEnd(const ::testing::TestInfo&) {
    std::vector<std::string> items = endLeftovers();
    // Every test starts from the fixture's displays, whatever an earlier one plugged in.
    if (!restoreLayout()) items.push_back("the fixture's displays could not be put back");
    if (items.empty()) return;
    std::string text = "The test left this on the desktop, ended now:";
    for (const std::string& item : items) text += "\n  " + item;
    ADD_FAILURE() << text;
}

}  // namespace platform::test
