/*
 * Keeps a record of the running applications by grouping the client windows by process, or by
 * window class where no process is named, and tells subscribers what changed. Each relevant signal
 * of the client windows leads to reconcile(), which compares the windows with the records; a
 * process that exits is also heard through its own descriptor. Records are changed with mutex_
 * held, while the announcements are gathered in a list and delivered after it is released. Actions
 * find an application's windows from its record and ask the window manager to act on them.
 * Launches go through run(), which remembers the desktop entry behind a new process until its
 * first window appears.
 */
#include "Platform/linux/X11Workspace.h"

#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <set>
#include <utility>

#include <QSocketNotifier>

#include <xcb/xcb_icccm.h>

#include "Platform/linux/DetachedProcess.h"
#include "Platform/linux/ExecLine.h"
#include "Platform/linux/ProcessInfo.h"

namespace platform::x11 {

namespace {

// EWMH: a request from a pager or taskbar, which the window manager honours as the
// user's own.
constexpr std::uint32_t sourcePager = 2;

// The path has to be longer than the suffix: "editor.desktop" is an entry, while a file named just
// ".desktop" is not.
bool isDesktopEntryPath(const std::string& path) {
    constexpr std::string_view suffix = ".desktop";
    return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isExecutable(const std::string& path) {
    // The error_code form reports a missing path as false instead of throwing. The test for a
    // regular file is needed besides access(), which also grants X_OK on a directory that may be
    // searched.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// A URL scheme followed by ':' (RFC 3986): anything else is no URL for xdg-open, which
// would also take a leading '-' as an option.
bool hasScheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // Compared as ASCII ranges, so the locale has no say. "mailto:x" passes; "-v:x" fails at its
    // first character, and ":x" fails earlier because nothing stands before the colon.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(url[0])) return false;
    return std::all_of(url.begin() + 1, url.begin() + static_cast<std::ptrdiff_t>(colon),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; });
}

// The program a command line names, links resolved; empty when it is not found.
std::string programOf(const std::string& name, const std::vector<std::string>& searchPath) {
    // As in a shell, a bare name is searched for in the path list, while a name containing a slash
    // is taken as it is.
    const auto found = name.find('/') == std::string::npos ? resolveProgram(name, searchPath) : std::optional(name);
    if (!found) return {};
    std::error_code error;
    // Resolving links lets two names of one program compare equal. If that fails, the unresolved
    // name is kept, so a file that cannot be resolved may still match by its plain text.
    const auto canonical = std::filesystem::canonical(*found, error);
    return error ? *found : canonical.string();
}

}  // namespace

// Tells whether a running process was started by this command. The program must match after links
// are resolved and the command's arguments must come first, in order; more may follow. The command
// {app, --x} matches a process run as "app --x file", but not one run as "app file --x".
bool runsCommand(const std::vector<std::string>& command, const std::vector<std::string>& commandLine,
                 const std::string& executable, const std::vector<std::string>& searchPath) {
    if (command.empty() || commandLine.empty()) return false;
    const std::string program = programOf(command.front(), searchPath);
    if (program.empty()) return false;
    // Compares the arguments after the program, with `first` as the program's place in the command
    // line: 0 when it runs directly, 1 behind an interpreter. For "python3 app --x" and the
    // command {app, --x}, from(1) compares "--x" with item 2.
    const auto from = [&](std::size_t first) {
        // This form of std::equal takes no end for the second range, so the length is checked
        // beforehand; without it a short command line would be read past its end.
        if (commandLine.size() < first + command.size()) return false;
        return std::equal(command.begin() + 1, command.end(), commandLine.begin() + std::ptrdiff_t(first) + 1);
    };
    // Either the process's executable or the first word of its command line may name the program,
    // since a process may give itself another first word.
    if ((executable == program || programOf(commandLine.front(), searchPath) == program) && from(0)) return true;
    // A script: its interpreter runs, with the script's path after it.
    return commandLine.size() > 1 && programOf(commandLine[1], searchPath) == program && from(1);
}

bool startDetached(const std::vector<std::string>& argv, const std::string& workingDirectory,
                   const std::vector<std::string>& environment, std::int32_t* started) {
    return startDetachedProcess(argv, workingDirectory, started, environment);
}

// Joins a fixed prefix, the process id, a running count and a random number in hexadecimal:
// process 1234, count 1 and random 255 give "wharfline-1234-1-ff". Process id and count already
// tell apart the ids made by this process.
std::string newStartupID(std::int32_t ownPid, std::uint64_t count) {
    std::uint64_t random = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&random);
    std::size_t filled = 0;
    while (filled < sizeof random) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof random - filled, 0);
        // A signal may interrupt the call before it delivers anything, which is no failure, so it
        // is tried again. A short read is handled by the loop, which asks for the rest.
        if (got < 0 && errno == EINTR) continue;
        // Without randomness the id is still unique, only guessable.
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    std::string id = "wharfline";
    const auto put = [&id](auto value, int base) {
        // 24 characters hold the longest value put here, the 20 decimal digits of a 64-bit number.
        // to_chars writes no terminating zero, so the text is appended up to the end it returns.
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, value, base).ptr;
        id += '-';
        id.append(text, end);
    };
    put(ownPid, 10);
    put(count, 10);
    put(random, 16);
    return id;
}

// One run of an application: what identifies it is fixed at its launch, the rest
// follows its windows.
class X11Application final : public RunningApplication {
public:
    // Held as a const member, so these fields can be read from another thread without the lock. An
    // empty optional means that the fact could not be found out.
    struct Identity {
        std::int32_t pid = 0;
        std::optional<std::string> bundleIdentifier{};
        std::optional<std::string> bundlePath{};
        std::optional<std::string> name{};
        std::optional<Date> launchDate{};
    };

    explicit X11Application(Identity identity) : identity_(std::move(identity)) {}

    std::int32_t pid() const override { return identity_.pid; }
    std::optional<std::string> bundleIdentifier() const override { return identity_.bundleIdentifier; }
    std::optional<std::string> bundlePath() const override { return identity_.bundlePath; }
    std::optional<std::string> localizedName() const override { return identity_.name; }
    // The policy, like the three flags, may change while another thread asks, hence the lock here
    // and none for the identity.
    ActivationPolicy activationPolicy() const override {
        std::lock_guard lock(mutex_);
        return policy_;
    }
    std::optional<Date> launchDate() const override { return identity_.launchDate; }
    // It has a client window, so it has launched.
    bool isFinishedLaunching() const override { return true; }
    bool isTerminated() const override { return read(terminated_); }
    bool isActive() const override { return read(active_); }
    bool isHidden() const override { return read(hidden_); }

    void setPolicy(ActivationPolicy policy) {
        std::lock_guard lock(mutex_);
        policy_ = policy;
    }
    void setTerminated() { write(terminated_, true); }
    void setActive(bool value) { write(active_, value); }
    void setHidden(bool value) { write(hidden_, value); }

private:
    // Takes the field by reference so that it is loaded under the lock; passed by value, it would
    // be read at the call, before the lock is taken.
    bool read(const bool& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }
    void write(bool& field, bool value) {
        std::lock_guard lock(mutex_);
        field = value;
    }

    const Identity identity_;
    mutable std::mutex mutex_;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    bool terminated_ = false;
    bool active_ = false;
    bool hidden_ = false;
};

// A process of an application that shows no window: it runs while that run of its id does.
class X11Process final : public RunningApplication {
public:
    // The start ticks belong to the process as it was found, and together with the id they name
    // one run of it.
    X11Process(X11Application::Identity identity, std::uint64_t startTicks)
        : identity_(std::move(identity)), startTicks_(startTicks) {}

    std::int32_t pid() const override { return identity_.pid; }
    std::optional<std::string> bundleIdentifier() const override { return identity_.bundleIdentifier; }
    std::optional<std::string> bundlePath() const override { return identity_.bundlePath; }
    std::optional<std::string> localizedName() const override { return identity_.name; }
    ActivationPolicy activationPolicy() const override { return ActivationPolicy::regular; }
    std::optional<Date> launchDate() const override { return identity_.launchDate; }
    bool isFinishedLaunching() const override { return true; }
    // An id may be given to a new process after the old one exits, so it is not enough by itself.
    // If the process is gone there are no ticks to read, and an empty value compares unequal too:
    // both cases count as terminated.
    bool isTerminated() const override { return process::startTicks(identity_.pid) != startTicks_; }
    bool isActive() const override { return false; }
    bool isHidden() const override { return false; }

private:
    const X11Application::Identity identity_;
    const std::uint64_t startTicks_;
};

// The workspace's record of one application. `key` groups its windows, `startTicks` tells its
// process from a later one with the same id, and `windows` holds the ids seen by the last
// reconcile. The record owns `pidfd`, so it must not be copied; it is shared by pointer.
struct X11Workspace::Tracked {
    Key key;
    std::shared_ptr<X11Application> application;
    std::optional<std::uint64_t> startTicks;
    std::vector<xcb_window_t> windows;
    int pidfd = -1;
    std::unique_ptr<QSocketNotifier> exitNotifier;

    ~Tracked() {
        // The notifier goes before the descriptor it watches. The other way round, it would for a
        // moment watch a closed number that the system may hand out again.
        exitNotifier.reset();
        if (pidfd >= 0) ::close(pidfd);
    }
};

// Connects the signals first and then takes stock once without announcing, so the windows already
// there are tracked and what follows is compared with them.
X11Workspace::X11Workspace(ClientWindows& clients, DesktopEntries& entries, CommandLauncher launcher)
    : clients_(clients),
      connection_(clients.connection()),
      entries_(entries),
      launcher_(std::move(launcher)),
      ownPid_(static_cast<std::int32_t>(::getpid())) {
    // A place for each event is made here because subscribe() and deliver() use at(), which throws
    // for a missing key and does not add one.
    for (const auto event : {WorkspaceEvent::didLaunchApplication, WorkspaceEvent::didTerminateApplication,
                             WorkspaceEvent::didActivateApplication, WorkspaceEvent::didDeactivateApplication,
                             WorkspaceEvent::didHideApplication, WorkspaceEvent::didUnhideApplication,
                             WorkspaceEvent::activeSpaceDidChange, WorkspaceEvent::didWake,
                             WorkspaceEvent::accessibilityDisplayOptionsDidChange})
        subscribers_.try_emplace(event);

    auto changed = [this] { reconcile(true); };
    QObject::connect(&clients_, &ClientWindows::windowAdded, &context_, changed);
    QObject::connect(&clients_, &ClientWindows::windowRemoved, &context_, changed);
    QObject::connect(&clients_, &ClientWindows::windowChanged, &context_,
                     [this](const ClientWindow&, ClientChanges changes) {
                         // Moves and renames change no application.
                         if (changes.contains(ClientChange::state) || changes.contains(ClientChange::type))
                             reconcile(true);
                     });
    QObject::connect(&clients_, &ClientWindows::activeWindowChanged, &context_, changed);
    QObject::connect(&clients_, &ClientWindows::desktopsChanged, &context_, changed);
    // What runs before we watch is no launch.
    currentDesktop_ = clients_.currentDesktop();
    reconcile(false);
}

X11Workspace::~X11Workspace() {
    // Disconnected first, so that no signal can start a reconcile on records that are being
    // cleared.
    QObject::disconnect(&clients_, nullptr, &context_, nullptr);
    std::lock_guard lock(mutex_);
    applications_.clear();
}

// The keys are tried from the strongest down. A process id groups all windows of that process,
// whatever their classes; without one the class groups them, then the instance name. A key with
// pid 0 therefore stands for an application whose process is unknown, and the code that asks about
// processes tests for that.
X11Workspace::Key X11Workspace::keyOf(const ClientWindow& window) const {
    if (window.pid > 0) return {window.pid, {}};
    if (!window.className.empty()) return {0, window.className};
    if (!window.instanceName.empty()) return {0, window.instanceName};
    // Nothing groups it: an application of its own.
    return {0, "#" + std::to_string(window.id)};
}

bool X11Workspace::isRegular(const ClientWindow& window) const {
    auto* ewmh = connection_.ewmh();
    // The list is in order of preference, with fallbacks (a utility window of Qt also
    // says normal): the first type the window manager knows is the one.
    const xcb_atom_t known[] = {
        ewmh->_NET_WM_WINDOW_TYPE_NORMAL,        ewmh->_NET_WM_WINDOW_TYPE_DIALOG,
        ewmh->_NET_WM_WINDOW_TYPE_DESKTOP,       ewmh->_NET_WM_WINDOW_TYPE_DOCK,
        ewmh->_NET_WM_WINDOW_TYPE_TOOLBAR,       ewmh->_NET_WM_WINDOW_TYPE_MENU,
        ewmh->_NET_WM_WINDOW_TYPE_UTILITY,       ewmh->_NET_WM_WINDOW_TYPE_SPLASH,
        ewmh->_NET_WM_WINDOW_TYPE_DROPDOWN_MENU, ewmh->_NET_WM_WINDOW_TYPE_POPUP_MENU,
        ewmh->_NET_WM_WINDOW_TYPE_TOOLTIP,       ewmh->_NET_WM_WINDOW_TYPE_NOTIFICATION,
        ewmh->_NET_WM_WINDOW_TYPE_COMBO,         ewmh->_NET_WM_WINDOW_TYPE_DND,
    };
    for (const xcb_atom_t type : window.types) {
        // Types not in the table are passed over, and the first known one decides. A utility
        // window that also lists normal is not regular, while an unknown type followed by dialog
        // is.
        if (std::find(std::begin(known), std::end(known), type) == std::end(known)) continue;
        return type == ewmh->_NET_WM_WINDOW_TYPE_NORMAL || type == ewmh->_NET_WM_WINDOW_TYPE_DIALOG;
    }
    // A client without a known type is normal, or a dialog when it is transient (EWMH).
    return true;
}

// Makes the record of an application seen for the first time: finds its desktop entry, fixes its
// identity and starts watching its process. reconcile() calls it with mutex_ held and with at
// least one window, which front() relies on. Adding the record to applications_ is left to the
// caller.
std::shared_ptr<X11Workspace::Tracked> X11Workspace::track(const Key& key, const std::vector<ClientWindow>& windows) {
    auto tracked = std::make_shared<Tracked>();
    tracked->key = key;
    const ClientWindow& front = windows.front();

    ApplicationTraits traits;
    traits.className = front.className;
    traits.instanceName = front.instanceName;
    // The entry a window names: the first that names one, a dialog may not.
    for (const auto& window : windows) {
        // Both names are filled separately, so they may come from different windows; once one is
        // set, later windows do not replace it.
        if (traits.gtkApplicationId.empty()) traits.gtkApplicationId = window.gtkApplicationId;
        if (traits.kdeDesktopFile.empty()) traits.kdeDesktopFile = window.kdeDesktopFile;
    }
    X11Application::Identity identity;
    identity.pid = key.pid;
    if (key.pid > 0) {
        // Read now, so that later passes can notice that the id has gone to another process.
        tracked->startTicks = process::startTicks(key.pid);
        identity.launchDate = process::launchDate(key.pid);
        if (const auto executable = process::executablePath(key.pid)) {
            std::error_code error;
            const auto canonical = std::filesystem::canonical(*executable, error);
            traits.executable = error ? *executable : canonical.string();
        }
    }
    // A process we started from an entry is that entry's, though another entry (a user's
    // copy of a launcher) names the same window class.
    std::optional<DesktopEntry> launchedFrom;
    // The note left by run() is used once and erased, since the id may later belong to a process
    // that has nothing to do with this entry. If the entry can no longer be found by its path,
    // launchedFrom stays empty and matching by traits decides.
    if (const auto launch = launches_.find(key.pid); key.pid > 0 && launch != launches_.end()) {
        launchedFrom = entries_.byPath(launch->second);
        launches_.erase(launch);
    }
    // With an entry, the application's path is that of the .desktop file; without one it is the
    // executable, and there is no bundle identifier. If neither is known, the path stays empty.
    if (const auto entry = launchedFrom ? launchedFrom : entries_.match(traits)) {
        identity.bundlePath = entry->path;
        identity.bundleIdentifier = entry->id;
        if (!entry->name.empty()) identity.name = entry->name;
    } else if (!traits.executable.empty()) {
        identity.bundlePath = traits.executable;
    }
    // The window class stands in when no entry gave a name. Without a class either, the
    // application has no localized name.
    if (!identity.name && !front.className.empty()) identity.name = front.className;
    tracked->application = std::make_shared<X11Application>(std::move(identity));

    if (key.pid > 0) {
        tracked->pidfd = process::openHandle(key.pid);
        // Without a descriptor there is no notifier, and the end of the application is noticed in
        // reconcile() once its windows are gone.
        if (tracked->pidfd >= 0) {
            tracked->exitNotifier = std::make_unique<QSocketNotifier>(tracked->pidfd, QSocketNotifier::Read);
            // The lambda holds a plain pointer on purpose of comparison: processExited() looks it
            // up among the records and does not dereference it, so the connection does not keep
            // the application alive.
            const X11Application* application = tracked->application.get();
            QObject::connect(tracked->exitNotifier.get(), &QSocketNotifier::activated, &context_,
                             [this, application] { processExited(application); });
        }
    }
    return tracked;
}

// Marks an application as over and queues its termination. Both callers hold mutex_ and remove the
// record from applications_ themselves. A second call does nothing, so the termination is
// announced once.
void X11Workspace::end(Tracked& tracked, std::vector<Announcement>& announcements) {
    auto& application = *tracked.application;
    if (application.isTerminated()) return;
    // The end of the active application brings no deactivation of its own: with active_ cleared
    // here, reconcile() later finds nothing to deactivate and announces only the next activation.
    if (active_ == tracked.application) {
        active_.reset();
        application.setActive(false);
    }
    application.setTerminated();
    if (tracked.exitNotifier) {
        // This may run inside the notifier's own signal: it goes once that returned. Off,
        // it no longer watches the descriptor, which closes with the record.
        tracked.exitNotifier->setEnabled(false);
        // release() gives up ownership so that the record's destructor does not delete the
        // notifier as well; Qt deletes it from the event loop.
        tracked.exitNotifier.release()->deleteLater();
    }
    announcements.push_back({WorkspaceEvent::didTerminateApplication, tracked.application});
}

// Brings the records in line with the windows as they are now, whatever signal led here, so a
// repeated call with nothing new announces nothing. The steps depend on their order: ended
// applications leave first, so that a new process with the same id can be taken up in the same
// pass, and the state of the rest is refreshed before the active one is compared. Announcements
// follow that order.
void X11Workspace::reconcile(bool announce) {
    const auto windows = clients_.windows();
    const xcb_window_t activeWindow = clients_.activeWindow();
    const std::uint32_t desktop = clients_.currentDesktop();

    // The windows of each application, front to back.
    std::vector<std::pair<Key, std::vector<ClientWindow>>> groups;
    // Groups appear in the order of their frontmost windows. Front to back, windows A1, B1, A2
    // give the group A with A1 and A2, then the group B with B1.
    for (const auto& window : windows) {
        // This process's own windows are left out here, so it does not appear among the
        // applications.
        if (window.pid == ownPid_) continue;
        const Key key = keyOf(window);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& each) { return each.first == key; });
        if (group == groups.end()) {
            groups.emplace_back(key, std::vector<ClientWindow>{});
            group = std::prev(groups.end());
        }
        group->second.push_back(window);
    }

    // Filled under the lock and delivered after it: a handler may call the queries, which take the
    // same mutex.
    std::vector<Announcement> announcements;
    {
        std::lock_guard lock(mutex_);
        // Collected first and removed afterwards, since erasing inside the loop would invalidate
        // its iterator.
        std::vector<std::shared_ptr<Tracked>> ended;
        for (const auto& tracked : applications_) {
            const auto group = std::find_if(groups.begin(), groups.end(),
                                            [&](const auto& each) { return each.first == tracked->key; });
            bool gone = group == groups.end();
            if (!gone && tracked->key.pid > 0) {
                // A window the application did not have may be that of a new process
                // under the same id.
                const bool gainedWindow = std::any_of(group->second.begin(), group->second.end(), [&](const auto& w) {
                    return std::find(tracked->windows.begin(), tracked->windows.end(), w.id) == tracked->windows.end();
                });
                // The ticks are read only when a window was gained, which spares a look at the
                // process on the many passes that bring none. Say process 500 showed window 10 and
                // now shows window 20 with other start ticks: the old record ends here, and the
                // loop over the groups below takes the id up as a new application.
                if (gainedWindow && process::startTicks(tracked->key.pid) != tracked->startTicks) gone = true;
            }
            if (gone) ended.push_back(tracked);
        }
        for (const auto& tracked : ended) {
            end(*tracked, announcements);
            std::erase(applications_, tracked);
        }
        // An exited process is forgotten once its windows are gone.
        std::erase_if(exited_, [&](const auto& entry) {
            return std::none_of(groups.begin(), groups.end(),
                                [&](const auto& group) { return group.first.pid == entry.first; });
        });

        std::vector<std::shared_ptr<Tracked>> launched;
        for (const auto& [key, members] : groups) {
            const bool known = std::any_of(applications_.begin(), applications_.end(),
                                           [&](const auto& tracked) { return tracked->key == key; });
            if (known) continue;
            if (key.pid > 0) {
                // Looks at the process before taking a group for a launch, so that windows which
                // outlive their process do not bring it back.
                const auto ticks = process::startTicks(key.pid);
                if (!ticks) continue;  // its process is gone; so will its windows be
                if (const auto exited = exited_.find(key.pid); exited != exited_.end()) {
                    // Equal ticks mean the windows are still those of the process that exited.
                    // Different ticks mean a new process has the id, so the old note is dropped
                    // and the group is tracked.
                    if (exited->second == ticks) continue;
                    exited_.erase(exited);
                }
            }
            launched.push_back(track(key, members));
        }
        // Several at once (at start, or in one burst): in the order they started.
        std::stable_sort(launched.begin(), launched.end(), [](const auto& a, const auto& b) {
            return a->application->launchDate().value_or(RunningApplication::Date::max()) <
                   b->application->launchDate().value_or(RunningApplication::Date::max());
        });
        for (const auto& tracked : launched) {
            // New records are appended, so the applications already known keep their places in
            // what runningApplications() returns.
            applications_.push_back(tracked);
            if (announce) announcements.push_back({WorkspaceEvent::didLaunchApplication, tracked->application});
        }

        std::shared_ptr<X11Application> nowActive;
        for (const auto& tracked : applications_) {
            // The search cannot miss, which is why its result is used untested: records without a
            // group were removed above, and the new ones were made from groups.
            const auto& members = std::find_if(groups.begin(), groups.end(), [&](const auto& each) {
                                      return each.first == tracked->key;
                                  })->second;
            // Rewritten on each pass, as the next one compares against it to tell whether a window
            // was gained.
            tracked->windows.clear();
            bool regular = false;
            for (const auto& window : members) {
                tracked->windows.push_back(window.id);
                // One regular window is enough: a panel that also opens a normal window counts as
                // regular for as long as that window is there.
                regular = regular || isRegular(window);
                // If the active window belongs to this process, or there is none, no group
                // contains it. nowActive then stays null and the application active so far is
                // deactivated.
                if (window.id == activeWindow) nowActive = tracked->application;
            }
            const bool hidden = isHiddenApplication(members, connection_.ewmh()->_NET_WM_STATE_HIDDEN);
            auto& application = *tracked->application;
            application.setPolicy(regular ? ActivationPolicy::regular : ActivationPolicy::accessory);
            const bool isNew = std::find(launched.begin(), launched.end(), tracked) != launched.end();
            // An application first seen with all its windows hidden gets the state without an
            // event, since it was never announced as shown.
            if (hidden != application.isHidden()) {
                application.setHidden(hidden);
                if (!isNew)
                    announcements.push_back(
                        {hidden ? WorkspaceEvent::didHideApplication : WorkspaceEvent::didUnhideApplication,
                         tracked->application});
            }
        }

        // The old application is deactivated before the new one is activated, in its state and in
        // the events alike, so subscribers do not see two active at once.
        if (nowActive != active_) {
            if (active_) {
                active_->setActive(false);
                announcements.push_back({WorkspaceEvent::didDeactivateApplication, active_});
            }
            active_ = nowActive;
            if (active_) {
                active_->setActive(true);
                announcements.push_back({WorkspaceEvent::didActivateApplication, active_});
            }
        }
        // The event concerns the desktop and no application, so its handlers get a null pointer.
        if (desktop != currentDesktop_) {
            currentDesktop_ = desktop;
            announcements.push_back({WorkspaceEvent::activeSpaceDidChange, nullptr});
        }
    }
    if (announce) deliver(announcements);
}

// Runs when the process descriptor signals the exit, which may come before its windows leave the
// list. It ends the record at once instead of waiting for them.
void X11Workspace::processExited(const X11Application* application) {
    std::vector<Announcement> announcements;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(applications_.begin(), applications_.end(),
                                        [&](const auto& tracked) { return tracked->application.get() == application; });
        // A reconcile may have ended the application already; there is nothing left to do then.
        if (found == applications_.end()) return;
        // A copy of the shared pointer and not a reference, because the record must outlive its
        // removal from the list a few lines below.
        const auto tracked = *found;
        // Noted before the record goes, so that a reconcile that still finds the windows knows
        // them as leftovers of this run.
        exited_[tracked->key.pid] = tracked->startTicks;
        end(*tracked, announcements);
        applications_.erase(found);
    }
    deliver(announcements);
}

// Calls the handlers in the order the changes were gathered, and must be called without mutex_
// held. The announcements own their applications, so a terminated one is still valid for its
// handler although its record is gone.
void X11Workspace::deliver(const std::vector<Announcement>& announcements) {
    for (const auto& [event, application] : announcements) {
        subscribers_.at(event).forEach([&](const WorkspaceHandler& handler) {
            if (handler) handler(application);
            return true;
        });
    }
}

Cancellable X11Workspace::subscribe(WorkspaceEvent event, WorkspaceHandler handler) {
    return subscribers_.at(event).add(std::move(handler));
}

// --- Queries

std::vector<RunningApplicationPtr> X11Workspace::runningApplications() {
    // The caller gets a snapshot. The shared pointers stay valid after an application ends, and
    // isTerminated() then tells.
    std::lock_guard lock(mutex_);
    std::vector<RunningApplicationPtr> found;
    for (const auto& tracked : applications_) found.push_back(tracked->application);
    return found;
}

RunningApplicationPtr X11Workspace::runningApplication(std::int32_t pid) {
    // Applications known by class alone are filed under pid 0, so without this test a question
    // about 0 would return one of them.
    if (pid <= 0) return nullptr;
    std::lock_guard lock(mutex_);
    for (const auto& tracked : applications_)
        if (tracked->key.pid == pid) return tracked->application;
    return nullptr;
}

std::vector<RunningApplicationPtr> X11Workspace::runningApplications(const std::string& bundleIdentifier) {
    std::lock_guard lock(mutex_);
    std::vector<RunningApplicationPtr> found;
    // An application without an identifier matches none, not even an empty one, because an empty
    // optional is unequal to a string.
    for (const auto& tracked : applications_)
        if (tracked->application->bundleIdentifier() == bundleIdentifier) found.push_back(tracked->application);
    return found;
}

// Looks among the running processes for one started by this application's command, for programs
// that run without a window to group by. It gives the one that started first, or nothing. The
// result is made for the caller and not added to applications_, so it gets no events.
RunningApplicationPtr X11Workspace::processWithoutWindows(const std::string& applicationPath) {
    std::vector<std::string> command;
    X11Application::Identity identity;
    const auto& search = entries_.environment().executableSearchPath;
    if (isDesktopEntryPath(applicationPath)) {
        const auto entry = entries_.byPath(applicationPath);
        if (!entry) return nullptr;
        const auto parsed = ExecLine::parse(entry->exec);
        // The parse yields either a command or something else in its place; in the latter case
        // there is no command line to compare with, so nothing can be found.
        if (!std::holds_alternative<ExecLine>(parsed)) return nullptr;
        const auto commands = std::get<ExecLine>(parsed).expand({{}, entry->icon, entry->name, entry->path});
        if (commands.empty()) return nullptr;
        // Expanded without files, as a plain launch would be; the first command is the one looked
        // for.
        command = commands.front();
        identity.bundleIdentifier = entry->id;
        if (!entry->name.empty()) identity.name = entry->name;
    } else if (isExecutable(applicationPath)) {
        command = {applicationPath};
    } else {
        return nullptr;
    }
    identity.bundlePath = applicationPath;
    std::set<std::int32_t> shown;
    {
        // Copied so that the lock is not held during the scan, which reads about each process.
        std::lock_guard lock(mutex_);
        for (const auto& tracked : applications_) shown.insert(tracked->key.pid);
    }
    std::optional<std::pair<std::uint64_t, std::int32_t>> first;
    for (const std::int32_t pid : process::ownProcesses()) {
        if (pid == ownPid_ || shown.contains(pid)) continue;
        const auto commandLine = process::commandLine(pid);
        const auto ticks = process::startTicks(pid);
        // Cheap refusals come before the comparison of commands, which has to resolve paths. A
        // candidate must have started earlier than the best so far: after a match with ticks 400,
        // a process with 700 is skipped unread, and one with 300 is compared.
        if (!commandLine || commandLine->empty() || !ticks || (first && first->first <= *ticks)) continue;
        if (runsCommand(command, *commandLine, process::executablePath(pid).value_or(std::string()), search))
            first = std::pair(*ticks, pid);
    }
    if (!first) return nullptr;
    identity.pid = first->second;
    identity.launchDate = process::launchDate(first->second);
    // The same ticks that won the search go into the object, so it reports itself terminated if
    // the id changes hands.
    return std::make_shared<X11Process>(std::move(identity), first->first);
}

RunningApplicationPtr X11Workspace::frontmostApplication() {
    std::lock_guard lock(mutex_);
    // Null when no tracked application has the active window, which includes the time this
    // process's own window is active.
    return active_;
}

std::int32_t X11Workspace::ownProcessIdentifier() { return ownPid_; }

bool X11Workspace::processExists(std::int32_t pid) { return process::exists(pid); }

// No desktop setting for reduced motion is read: the answer is always no.
bool X11Workspace::accessibilityDisplayShouldReduceMotion() { return false; }

// --- Actions

std::shared_ptr<X11Workspace::Tracked> X11Workspace::trackedLocked(const RunningApplication& application) const {
    // The caller must hold mutex_. Records are compared by the object's address, so an application
    // that has ended, or one made by processWithoutWindows(), is not found even if its process id
    // matches.
    for (const auto& tracked : applications_)
        if (tracked->application.get() == &application) return tracked;
    return nullptr;
}

// The windows that the actions below work on, front to back as the client windows list them. It is
// empty for an application that has ended or shows none, and the callers treat both alike.
std::vector<ClientWindow> X11Workspace::windowsOf(const RunningApplication& application) const {
    Key key;
    // Such a process has no record, so its key is built from its id, the same way keyOf() does for
    // a window that names its process.
    if (dynamic_cast<const X11Process*>(&application)) {
        // Its windows once it shows some.
        if (application.isTerminated()) return {};
        key = {application.pid(), {}};
    } else {
        std::lock_guard lock(mutex_);
        // The lock covers just the lookup of the key; the client windows are asked after it is
        // released.
        const auto tracked = trackedLocked(application);
        if (!tracked) return {};
        key = tracked->key;
    }
    auto windows = clients_.windows();
    std::erase_if(windows,
                  [&](const ClientWindow& window) { return window.pid == ownPid_ || !(keyOf(window) == key); });
    return windows;
}

// Sends one request for each window, in the order given, so the window meant to end up in front
// and focused has to be the last.
void X11Workspace::activateWindows(const std::vector<xcb_window_t>& backToFront) {
    for (const xcb_window_t window : backToFront)
        connection_.sendRootMessage(window, connection_.ewmh()->_NET_ACTIVE_WINDOW, sourcePager, XCB_CURRENT_TIME,
                                    clients_.activeWindow());
}

bool X11Workspace::activate(const RunningApplication& application, ActivationOptions options) {
    const auto windows = windowsOf(application);
    // A process without windows runs: it has nothing to bring forward until it is opened
    // again.
    if (windows.empty()) return dynamic_cast<const X11Process*>(&application) && !application.isTerminated();
    const xcb_atom_t hiddenState = connection_.ewmh()->_NET_WM_STATE_HIDDEN;
    // Activating a window restores it: a minimized one stays down, the window to restore
    // is the caller's choice. One on its way back from hiding counts as shown.
    const auto shown = [hiddenState](const ClientWindow& window) { return !window.isMinimized(hiddenState); };
    // The windows come front to back, so the first one that is not minimized is the one to get the
    // focus.
    const auto front = std::ranges::find_if(windows, shown);
    // Nothing but minimized windows: the application has nothing to show until one of
    // them is restored.
    if (front == windows.end()) return true;
    if (options.allWindows) {
        // The others come up above other applications' windows, back to front, without the
        // focus: focusing each in turn makes it flicker over them, and a client that takes
        // the focus itself may take it back late, after the one meant to have it.
        const xcb_atom_t restack = connection_.atom("_NET_RESTACK_WINDOW");
        // Each raised window lands above the one before. With A, B and C front to back, the
        // requests are C and B here and then A below, which keeps their order among themselves.
        for (auto window = windows.rbegin(); window != windows.rend(); ++window)
            if (window->id != front->id && shown(*window))
                connection_.sendRootMessage(window->id, restack, sourcePager, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE);
    }
    // Sent last, with or without the others, so that the front window is on top and has the focus
    // when they are done.
    activateWindows({front->id});
    return true;
}

// Iconifies the windows that show and marks them as concealed, which unhide() later reads to bring
// back the same ones. It is false for an application without windows, and true even when all of
// them were hidden already.
bool X11Workspace::hide(const RunningApplication& application) {
    const auto windows = windowsOf(application);
    if (windows.empty()) return false;
    // Only what shows: a window the user minimized stays minimized, and comes back with
    // no unhide.
    std::vector<xcb_window_t> shown;
    for (const auto& window : windows)
        if (!window.hasState(connection_.ewmh()->_NET_WM_STATE_HIDDEN)) shown.push_back(window.id);
    // Marked before the requests go out, so the marks are in place when the window manager starts
    // to answer them.
    clients_.conceal(shown);
    const xcb_atom_t changeState = connection_.atom("WM_CHANGE_STATE");
    for (const xcb_window_t window : shown) connection_.sendRootMessage(window, changeState, XCB_ICCCM_WM_STATE_ICONIC);
    return true;
}

// Brings back only the windows that carry the mark set by hide(), back to front, so that the one
// that was in front is activated last.
bool X11Workspace::unhide(const RunningApplication& application) {
    const auto windows = windowsOf(application);
    if (windows.empty()) return false;
    std::vector<xcb_window_t> order;
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
        if (window->concealed) order.push_back(window->id);
    activateWindows(order);
    return true;
}

// Asks for each window to be closed, as its close button would. The client may put a question
// first or stay, so true means asked, not ended; the end shows later in reconcile() or
// processExited().
bool X11Workspace::terminate(const RunningApplication& application) {
    const auto windows = windowsOf(application);
    if (windows.empty()) return false;
    for (const auto& window : windows)
        connection_.sendRootMessage(window.id, connection_.ewmh()->_NET_CLOSE_WINDOW, XCB_CURRENT_TIME, sourcePager);
    return true;
}

bool X11Workspace::forceTerminate(const RunningApplication& application) {
    // Held until the signal is sent, because the descriptor closes with its record, and records
    // are removed under this lock.
    std::lock_guard lock(mutex_);
    const auto tracked = trackedLocked(application);
    // Only through the descriptor opened when the process was first seen: a bare id may
    // name another process by now.
    if (!tracked || application.isTerminated()) return false;
    return process::signalThrough(tracked->pidfd, SIGKILL);
}

// The one way by which this class starts a program. It settles the startup id and the folder,
// starts the program, and notes the entry it came from for track(). True means that the launcher
// accepted the start, not that a window appeared.
bool X11Workspace::run(const std::vector<std::string>& argv, const std::string& workingDirectory,
                       const std::string& entryPath, const std::string& startupID) {
    if (!launcher_) return false;
    // A caller that wants to follow the start passes an id of its own; the others get a new one,
    // so the count rises only for ids made here.
    const std::string id = startupID.empty() ? newStartupID(ownPid_, ++starts_) : startupID;
    std::string folder = workingDirectory.empty() ? entries_.environment().homeFolder : workingDirectory;
    // A folder that is not there would refuse the start: the program then starts in ours.
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) folder.clear();
    std::int32_t started = 0;
    // The id goes to the program in its environment, where toolkits that support startup
    // notification look for it.
    if (!launcher_(argv, folder, {"DESKTOP_STARTUP_ID=" + id}, &started)) return false;
    // Without a process id there is nothing to file the entry under, and a plain program has no
    // entry to note; either way track() matches by traits.
    if (started > 0 && !entryPath.empty()) {
        std::lock_guard lock(mutex_);
        // Ids are used again: a launch no window came from is forgotten after a while.
        if (launches_.size() >= 64) launches_.erase(launches_.begin());
        // Assigned and not just inserted, so a note left from an earlier process with the same id
        // is replaced.
        launches_[started] = entryPath;
    }
    return true;
}

// The argument list goes to xdg-open without a shell, so characters in the URL need no quoting. A
// text without a scheme is refused before that.
bool X11Workspace::openURL(const std::string& url) {
    if (!hasScheme(url)) return false;
    return run({"xdg-open", url});
}

bool X11Workspace::openFiles(const std::vector<std::string>& paths, const std::string& applicationPath) {
    // With neither files nor an application there is nothing to open; an application alone is
    // simply launched.
    if (paths.empty() && applicationPath.empty()) return false;
    if (!applicationPath.empty()) return launchEntryOrProgram(applicationPath, paths);
    bool handed = true;
    for (const auto& path : paths) {
        // An empty path names no file, and it has no first character for the test below to read.
        if (path.empty()) return false;
        // xdg-open would read a leading '-' as an option.
        handed = run({"xdg-open", path.front() == '-' ? "./" + path : path}) && handed;
    }
    return handed;
}

// Brings a running application forward instead of starting it twice. It is recognised by the path
// that track() gave it, so the path must be the one of the entry or executable as recorded there.
bool X11Workspace::launchApplication(const std::string& applicationPath) {
    // Filled under the lock and used after it, since activate() takes the same mutex when it looks
    // for the windows.
    RunningApplicationPtr running;
    {
        std::lock_guard lock(mutex_);
        for (const auto& tracked : applications_)
            if (tracked->application->bundlePath() == applicationPath) {
                running = tracked->application;
                break;
            }
    }
    if (running) return activate(*running, {});
    return launchEntryOrProgram(applicationPath, {});
}

// Starts another process without asking whether one runs already, in contrast to
// launchApplication(). Since no startup id is passed, run() makes one.
bool X11Workspace::launchNewInstance(const std::string& applicationPath, const std::vector<std::string>& arguments) {
    if (!isDesktopEntryPath(applicationPath)) {
        if (!isExecutable(applicationPath)) return false;
        std::vector<std::string> argv{applicationPath};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return run(argv);
    }
    const auto entry = entries_.byPath(applicationPath);
    if (!entry) return false;
    // The entry names a program whose presence tells whether the application is installed; if it
    // cannot be found, the command is not tried.
    if (!entry->tryExec.empty() && !resolveProgram(entry->tryExec, entries_.environment().executableSearchPath))
        return false;
    const auto parsed = ExecLine::parse(entry->exec);
    if (!std::holds_alternative<ExecLine>(parsed)) return false;
    // No files: the file codes stand for nothing, and the arguments follow the entry's own.
    const auto commands = std::get<ExecLine>(parsed).expand({{}, entry->icon, entry->name, entry->path});
    // One call stands for one instance, so an entry that expands to no command or to several is
    // refused.
    if (commands.size() != 1) return false;
    std::vector<std::string> argv = commands.front();
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv, entry->workingDirectory, entry->path);
}

// Runs one of the extra commands a desktop entry offers, found by its id. An application given by
// its program has none, and an entry marked hidden is treated as absent.
bool X11Workspace::runAction(const std::string& applicationPath, const std::string& actionID) {
    if (!isDesktopEntryPath(applicationPath)) return false;
    const auto entry = entries_.byPath(applicationPath);
    if (!entry || entry->hidden) return false;
    const auto action = std::find_if(entry->actions.begin(), entry->actions.end(),
                                     [&](const DesktopAction& candidate) { return candidate.id == actionID; });
    if (action == entry->actions.end()) return false;
    if (!entry->tryExec.empty() && !resolveProgram(entry->tryExec, entries_.environment().executableSearchPath))
        return false;
    const auto parsed = ExecLine::parse(action->exec);
    if (!std::holds_alternative<ExecLine>(parsed)) return false;
    // An action takes no files: its file codes stand for nothing.
    bool handed = true;
    // An action without an icon of its own uses the entry's. The entry's path goes to run() as
    // well, so a process started by an action is filed under the same application.
    for (const auto& argv : std::get<ExecLine>(parsed).expand(
             {{}, action->icon.empty() ? entry->icon : action->icon, entry->name, entry->path}))
        handed = run(argv, entry->workingDirectory, entry->path) && handed;
    return handed;
}

// Starts the application and returns the id by which startTakenBy() can later tell which process
// took the start. The result says separately whether the start was accepted, as the id is made
// before that is known.
Workspace::Start X11Workspace::startApplication(const std::string& applicationPath) {
    Start start;
    if (applicationPath.empty()) return start;
    start.startupID = newStartupID(ownPid_, ++starts_);
    // Read from the entry, and for a plain program the field keeps its default, since no file says
    // whether it reports its start.
    if (isDesktopEntryPath(applicationPath))
        if (const auto entry = entries_.byPath(applicationPath)) start.notifies = entry->startupNotify;
    start.handed = launchEntryOrProgram(applicationPath, {}, start.startupID);
    return start;
}

std::optional<std::int32_t> X11Workspace::startTakenBy(const std::string& startupID) {
    if (startupID.empty()) return std::nullopt;
    const auto taker = clients_.processShowingStartup(startupID);
    // A window of this process may carry the id without being the application that was started, so
    // it does not count as the taker; nor does a window without a usable process id.
    if (!taker || *taker <= 0 || *taker == ownPid_) return std::nullopt;
    return taker;
}

// The shared end of launching and of opening files with an application: a desktop entry is
// expanded into its commands, an executable gets the targets as plain arguments. Anything else is
// refused before a process starts.
bool X11Workspace::launchEntryOrProgram(const std::string& applicationPath, const std::vector<std::string>& targets,
                                        const std::string& startupID) {
    if (isDesktopEntryPath(applicationPath)) {
        const auto entry = entries_.byPath(applicationPath);
        if (!entry) return false;
        const auto& search = entries_.environment().executableSearchPath;
        // An entry whose TryExec program is missing is not installed.
        if (!entry->tryExec.empty() && !resolveProgram(entry->tryExec, search)) return false;
        const auto parsed = ExecLine::parse(entry->exec);
        if (!std::holds_alternative<ExecLine>(parsed)) return false;
        ExecLine::Arguments arguments{targets, entry->icon, entry->name, entry->path};
        // Holds only if each command was started. run() stands before the && below, so the rest
        // are still tried after one fails.
        bool handed = true;
        bool first = true;
        // An entry whose command takes one file at a time expands into several: three files give
        // three commands, each run as a process of its own.
        for (const auto& argv : std::get<ExecLine>(parsed).expand(arguments)) {
            // One id for one start: the commands for further files get their own.
            handed = run(argv, entry->workingDirectory, entry->path, first ? startupID : std::string()) && handed;
            first = false;
        }
        return handed;
    }
    if (!isExecutable(applicationPath)) return false;
    std::vector<std::string> argv{applicationPath};
    argv.insert(argv.end(), targets.begin(), targets.end());
    // The folder stays empty, which run() turns into the home folder, and so does the entry path,
    // since there is no entry to remember for the process.
    return run(argv, {}, {}, startupID);
}

}  // namespace platform::x11
