// A client of the tests' X server: opens real windows in its own process, so that the
// backend sees them as it sees any other application's. It answers one command per line
// on stdin with one line on stdout:
//
//   open KEY WIDTH HEIGHT normal|dialog|modal|utility|above TITLE…   → opened KEY WINDOW-ID
//   title KEY TEXT…  minimize KEY  maximize KEY  fullscreen KEY  restore KEY  raise KEY  activate KEY
//   move KEY X Y  resize KEY WIDTH HEIGHT  opacity KEY 0…1  close KEY → ok
//   menu KEY  unmenu KEY → ok; a popup menu of the window opens (an override-redirect
//                  window of type POPUP_MENU, transient for it) or closes
//   clicks KEY                   → clicks N X Y (presses so far, the last one's place in
//                                  the window; -1 -1 before the first)
//   drag KEY PATH…  → ok; the next press in the window drags those files from it (as a
//                  file manager does) until the button is released; it holds the pointer
//                  meanwhile. Each PATH may be percent-escaped ("%20" for a space), so
//                  that a name with spaces stays one path. A word --actions=copy,move,link
//                  before the paths says which actions the drag offers (all three without)
//   dragged      → dragged ACTION (what the last drag ended with: none, copy, move, link;
//                  running while it lasts)
//   target       → target ACTION (what the window under the running drag last said a drop
//                  would do: none, copy, move, link)
//   accept KEY [move] → ok; from now on the window takes files dropped on it, doing what
//                  the source proposes; with "move", moving them whenever the source lets
//                  it, as a file manager does on one file system
//   hovered KEY  → hovered yes|no (whether a drag of files is over the window now)
//   received KEY → received ACTION URL… (the last drop on the window, its URLs as sent;
//                  received none before the first)
//   taken        → taken yes|no (whether the target of the last drop said it finished with
//                  it; until then the files are served as a file manager serves them)
//   pid                                                              → pid N
//   freeze SECONDS  → ok; then the client handles nothing for that long (no command, no
//                  ping of the window manager's), as a hung application
//   refuse-close KEY → ok; from now on the window stays when it is asked to close, as a
//                  window whose application asks to save first
//   hostile KEY PROPERTY… → ok; the window turns hostile: each text property named
//                  (_NET_WM_NAME, _GTK_APPLICATION_ID…) of 4 MiB, ending in a character
//                  that a cut would split, and its WM_CLASS without its NULs
//   churn KEY → ok; its title and class (with and without NULs) are set anew 10,000
//                  times a second each, until "calm KEY"
//   quit                                                             → exits
//
// Anything else answers "error …". With --class NAME the windows carry that WM_CLASS;
// with --gtk-application-id ID or --kde-desktop-file NAME they name their desktop entry
// as GTK and KDE applications do (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE).
// A window the window manager closes goes away; the process keeps running, unless
// --exit-when-closed was given: then it ends with its last window. With --ignore-close its
// windows refuse the window manager's close, as a busy application does. With
// --window TITLE it opens one normal window of that title at start and keeps running
// when stdin closes (as an application started from a desktop entry, with no test
// behind its stdin); it ends on SIGTERM. --windows N opens N such windows instead of one,
// and --desktop D asks for them on desktop D (0-based) as a program that remembers its
// desktop does; --at X,Y puts them there on the root.
// With --single-instance NAME it holds NAME on the session bus and opens its --window
// windows only when activated there (org.freedesktop.Application.Activate), as an
// application that runs in the background does; started again while another process holds
// NAME, it asks that one to activate and ends, as a second start of a GApplication does.
// Started again so, it hands the start's startup id (DESKTOP_STARTUP_ID) on as the
// activation's "desktop-startup-id", as GApplication does. With --startup-notify it shows the
// id it was started with on its first window's client leader, and an id an activation brings
// on the window it opens for it (_NET_STARTUP_ID), as GTK does.
// --record-arguments FILE appends every argument it was started with to FILE, one a line.
// --export-menu exports a small menu bar on the session bus (com.canonical.dbusmenu) and
// names it on each of its windows (_KDE_NET_WM_APPMENU_SERVICE_NAME and _OBJECT_PATH):
//   File (1): New Document (2, Ctrl+N), New Window (13; it opens one more window),
//             Open… (3, Ctrl+O), Open Recent (4): notes.txt (5), agenda.md (6), a separator
//             (7), Clear Menu (8); a separator (9), Quit (10, Ctrl+Q)
//   Edit (11): Find… (12, Ctrl+F)
//   events → events ID… (the items chosen so far, in order)
//   reads  → reads N (how often the Open Recent list was read so far)
//   menu-mode MODE → ok; the exporter turns hostile from then on ("normal" ends it):
//     deep (layouts nested as deep as the bus carries), huge (File holds 100,000 items), silent (no
//     GetLayout is ever answered), wrong (answers of other signatures and children that
//     are no layouts), flood (LayoutUpdated 10,000 times a second)

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <QClipboard>
#include <QCloseEvent>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <xcb/xcb.h>

// One item of the exported menu with its children, as GetLayout answers it: (ia{sv}av).
struct MenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<QDBusVariant> children;
};
Q_DECLARE_METATYPE(MenuLayoutItem)

QDBusArgument& operator<<(QDBusArgument& out, const MenuLayoutItem& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.beginArray(qMetaTypeId<QDBusVariant>());
    for (const QDBusVariant& child : item.children) out << child;
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayoutItem& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    in.beginArray();
    item.children.clear();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        item.children.push_back(child);
    }
    in.endArray();
    in.endStructure();
    return in;
}

namespace {

// Whether windows refuse the window manager's close.
bool ignoreClose = false;

class ClientWindow final : public QRasterWindow {
public:
    std::function<void()> onFirstExpose;
    // Runs once, at the next press.
    std::function<void()> onNextPress;
    int presses = 0;
    QPoint lastPress{-1, -1};
    bool refusesClose = false;
    // Sets its title and class anew while it runs.
    std::unique_ptr<QTimer> churn;
    QColor colour{70, 110, 160};
    bool lined = false;
    bool acceptsDrops = false;
    bool prefersMove = false;
    bool hovered = false;
    std::string received = "none";
    QList<QUrl> hoveredURLs;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (refusesClose) event->ignore();
    }
    void take(QDropEvent& drop) const {
        if (prefersMove && (drop.possibleActions() & Qt::MoveAction)) {
            drop.setDropAction(Qt::MoveAction);
            drop.accept();
        } else {
            drop.acceptProposedAction();
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), colour);
        // Black lines two pixels high every four, as dense as small text.
        if (lined)
            for (int y = 0; y < height(); y += 4) painter.fillRect(QRect(0, y, width(), 2), Qt::black);
    }
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        lastPress = event->position().toPoint();
        if (onNextPress) std::exchange(onNextPress, nullptr)();
    }
    bool event(QEvent* event) override {
        if (acceptsDrops) {
            switch (event->type()) {
                case QEvent::DragEnter:
                case QEvent::DragMove: {
                    auto* drag = static_cast<QDragMoveEvent*>(event);
                    hovered = drag->mimeData()->hasUrls();
                    if (hovered) {
                        take(*drag);
                        hoveredURLs = drag->mimeData()->urls();
                    }
                    return true;
                }
                case QEvent::DragLeave: hovered = false; return true;
                case QEvent::Drop: {
                    auto* drop = static_cast<QDropEvent*>(event);
                    hovered = false;
                    take(*drop);
                    const Qt::DropAction action = drop->dropAction();
                    received = action == Qt::CopyAction   ? "copy"
                               : action == Qt::MoveAction ? "move"
                               : action == Qt::LinkAction ? "link"
                                                          : "none";
                    // Qt's source may refuse the read at the drop: then the addresses it gave
                    // during the drag stand, as file managers keep them.
                    QList<QUrl> urls = drop->mimeData()->urls();
                    if (urls.isEmpty()) urls = hoveredURLs;
                    for (const QUrl& url : urls) received += " " + url.toEncoded().toStdString();
                    drop->accept();
                    return true;
                }
                default: break;
            }
        }
        if (event->type() == QEvent::Close && ignoreClose) {
            event->ignore();
            return true;
        }
        return QRasterWindow::event(event);
    }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && onFirstExpose) std::exchange(onFirstExpose, nullptr)();
    }
};

void answer(const std::string& line) { std::cout << line << '\n' << std::flush; }

// The application's own object on the bus: Activate runs `activated` with the startup id
// its platform data brings (empty without one).
class ApplicationObject final : public QDBusVirtualObject {
public:
    std::function<void(const std::string&)> activated;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.Application") ||
            message.member() != QLatin1String("Activate"))
            return false;
        QVariantMap platformData;
        if (!message.arguments().isEmpty()) {
            const QVariant first = message.arguments().front();
            if (first.canConvert<QDBusArgument>()) platformData = qdbus_cast<QVariantMap>(first.value<QDBusArgument>());
            else platformData = first.toMap();
        }
        if (activated) activated(platformData.value(QStringLiteral("desktop-startup-id")).toString().toStdString());
        connection.send(message.createReply());
        return true;
    }
};

// The object path of an application id on the bus.
QString applicationPath(QString name) {
    name.replace('.', '/');
    name.replace('-', '_');
    return "/" + name;
}

// The exported menu bar: its items by id, each with its properties and children.
class ExportedMenu final : public QDBusVirtualObject {
public:
    struct Node {
        QVariantMap properties;
        std::vector<int> children;
    };
    std::map<int, Node> nodes;
    std::vector<int> events;
    // Called with each item chosen.
    std::function<void(int)> chosen;
    int recentReads = 0;
    std::string mode = "normal";
    unsigned revision = 1;

    ExportedMenu() {
        const auto add = [&](int id, int parent, QVariantMap properties) {
            nodes[id].properties = std::move(properties);
            if (id) nodes[parent].children.push_back(id);
        };
        const auto shortcut = [](const char* key) {
            return QVariant::fromValue(QList<QStringList>{{QStringLiteral("Control"), QString::fromLatin1(key)}});
        };
        const auto label = [](const char* text) {
            return QVariantMap{{QStringLiteral("label"), QString::fromUtf8(text)}};
        };
        const auto submenu = [&](const char* text) {
            QVariantMap made = label(text);
            made[QStringLiteral("children-display")] = QStringLiteral("submenu");
            return made;
        };
        const auto keyed = [&](const char* text, const char* key) {
            QVariantMap made = label(text);
            made[QStringLiteral("shortcut")] = shortcut(key);
            return made;
        };
        const QVariantMap line{{QStringLiteral("type"), QStringLiteral("separator")}};
        add(0, 0, submenu(""));
        add(1, 0, submenu("_File"));
        add(2, 1, keyed("_New Document", "N"));
        add(13, 1, label("New _Window"));
        add(3, 1, keyed("_Open…", "O"));
        add(4, 1, submenu("Open _Recent"));
        add(5, 4, label("notes.txt"));
        add(6, 4, label("agenda.md"));
        add(7, 4, line);
        add(8, 4, label("Clear Menu"));
        add(9, 1, line);
        add(10, 1, keyed("_Quit", "Q"));
        add(11, 0, submenu("_Edit"));
        add(12, 11, keyed("_Find…", "F"));
    }

    QString introspect(const QString&) const override { return {}; }

    MenuLayoutItem layout(int id, int depth) const {
        const Node& node = nodes.at(id);
        MenuLayoutItem item{id, node.properties, {}};
        if (depth != 0)
            for (const int child : node.children)
                item.children.push_back(QDBusVariant(QVariant::fromValue(layout(child, depth - 1))));
        return item;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("com.canonical.dbusmenu")) return false;
        const QList<QVariant> arguments = message.arguments();
        const int id = arguments.isEmpty() ? -1 : arguments.front().toInt();
        if (!nodes.count(id)) {
            connection.send(message.createErrorReply(QStringLiteral("com.canonical.dbusmenu.Error"), "no item"));
            return true;
        }
        if (message.member() == QLatin1String("GetLayout") && arguments.size() == 3) {
            if (id == 4) ++recentReads;
            if (mode == "silent") return true;
            QDBusMessage reply = message.createReply();
            if (mode == "wrong") {
                // The revision alone, then a layout whose children are no layouts.
                if (id == 0) {
                    reply << QStringLiteral("not a layout");
                } else {
                    MenuLayoutItem item{id, nodes.at(id).properties, {}};
                    item.children = {QDBusVariant(QStringLiteral("row")), QDBusVariant(7)};
                    reply << 1u << QVariant::fromValue(item);
                }
            } else if (mode == "deep" && id != 0) {
                // Each level a submenu of the next, as deep as the bus carries: it refuses a
                // message nested deeper than 64 containers (three a level here), and the
                // sending library breaks on one 10,000 deep before the bus could refuse it.
                MenuLayoutItem chain{100'000, {{QStringLiteral("label"), QStringLiteral("deep")}}, {}};
                for (int level = 1; level < 20; ++level) {
                    MenuLayoutItem parent{100'000 + level, {{QStringLiteral("label"), QStringLiteral("deep")}}, {}};
                    parent.children.push_back(QDBusVariant(QVariant::fromValue(chain)));
                    chain = std::move(parent);
                }
                MenuLayoutItem item{id, nodes.at(id).properties, {QDBusVariant(QVariant::fromValue(chain))}};
                reply << 1u << QVariant::fromValue(item);
            } else if (mode == "huge" && id == 1) {
                MenuLayoutItem item{id, nodes.at(id).properties, {}};
                item.children.reserve(100'000);
                for (int index = 0; index < 100'000; ++index)
                    item.children.push_back(QDBusVariant(QVariant::fromValue(MenuLayoutItem{
                        1000 + index, {{QStringLiteral("label"), QStringLiteral("Item %1").arg(index)}}, {}})));
                reply << 1u << QVariant::fromValue(item);
            } else {
                reply << 1u << QVariant::fromValue(layout(id, arguments[1].toInt()));
            }
            // What the bus refuses to carry (too deep, too large) is never answered.
            connection.send(reply);
        } else if (message.member() == QLatin1String("AboutToShow")) {
            connection.send(message.createReply(QVariant(false)));
        } else if (message.member() == QLatin1String("Event") && arguments.size() == 4) {
            connection.send(message.createReply());
            if (arguments[1].toString() == QLatin1String("clicked")) {
                events.push_back(id);
                if (chosen) chosen(id);
            }
        } else {
            return false;
        }
        return true;
    }
};

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Sets a UTF8_STRING property of an X window.
void setTextOn(xcb_window_t window, const char* name, const std::string& value) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || value.empty()) return;
    xcb_connection_t* connection = x11->connection();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atomNamed(connection, name),
                        atomNamed(connection, "UTF8_STRING"), 8, static_cast<std::uint32_t>(value.size()),
                        value.data());
    xcb_flush(connection);
}

// Sets a UTF8_STRING property of a window that exists but is not shown yet.
void setText(QWindow& window, const char* name, const std::string& value) {
    setTextOn(static_cast<xcb_window_t>(window.winId()), name, value);
}

// The client leader of a window that exists (WM_CLIENT_LEADER, which Qt sets); the window
// itself without one.
xcb_window_t clientLeader(QWindow& window) {
    const auto id = static_cast<xcb_window_t>(window.winId());
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return id;
    xcb_connection_t* connection = x11->connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, atomNamed(connection, "WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    xcb_window_t leader = id;
    if (reply && xcb_get_property_value_length(reply) == 4)
        leader = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return leader;
}

// Sets a CARDINAL property of a window that exists but is not shown yet.
void setCardinal(QWindow& window, const char* name, std::uint32_t value) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* connection = x11->connection();
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), atom,
                        XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(connection);
}

std::string rest(std::istringstream& words) {
    std::string text;
    std::getline(words, text);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string windowClass = "wharfline-x11-client";
    std::optional<std::string> startWindow;
    std::string singleInstance;
    std::string gtkApplicationId, kdeDesktopFile;
    bool exitWhenClosed = false;
    bool exportMenu = false;
    for (int index = 1; index < argc; ++index) {
        if (std::string(argv[index]) == "--export-menu") exportMenu = true;
        if (std::string(argv[index]) == "--ignore-close") ignoreClose = true;
        if (std::string(argv[index]) == "--exit-when-closed") exitWhenClosed = true;
    }
    // Read before Qt takes it from the environment.
    const char* launchedWith = std::getenv("DESKTOP_STARTUP_ID");
    const std::string launchStartupId = launchedWith ? launchedWith : "";
    bool startupNotify = false;
    for (int index = 1; index < argc; ++index)
        if (std::string(argv[index]) == "--startup-notify") startupNotify = true;
    // Shown by the client itself, and kept, as GTK keeps it.
    if (startupNotify) ::unsetenv("DESKTOP_STARTUP_ID");
    // The id the next window opened shows.
    std::string pendingStartupId;
    int startWindows = 1;
    std::optional<QPoint> startAt;
    std::optional<std::uint32_t> startDesktop;
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::string(argv[index]) == "--class") windowClass = argv[index + 1];
        if (std::string(argv[index]) == "--window") startWindow = argv[index + 1];
        if (std::string(argv[index]) == "--single-instance") singleInstance = argv[index + 1];
        if (std::string(argv[index]) == "--gtk-application-id") gtkApplicationId = argv[index + 1];
        if (std::string(argv[index]) == "--kde-desktop-file") kdeDesktopFile = argv[index + 1];
        if (std::string(argv[index]) == "--windows") startWindows = std::atoi(argv[index + 1]);
        if (std::string(argv[index]) == "--at") {
            int x = 0, y = 0;
            if (std::sscanf(argv[index + 1], "%d,%d", &x, &y) == 2) startAt = QPoint(x, y);
        }
        if (std::string(argv[index]) == "--desktop")
            startDesktop = static_cast<std::uint32_t>(std::strtoul(argv[index + 1], nullptr, 10));
        // Every argument it was started with, one a line, for a test to read what it was given.
        if (std::string(argv[index]) == "--record-arguments") {
            std::ofstream record(argv[index + 1], std::ios::app);
            for (int each = 1; each < argc; ++each) record << argv[each] << '\n';
        }
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    // A window the window manager closes goes; the process stays for the next command.
    QGuiApplication::setQuitOnLastWindowClosed(exitWhenClosed);
    // Qt names WM_CLASS after the application.
    QGuiApplication::setApplicationName(QString::fromStdString(windowClass));

    ApplicationObject instance;
    if (!singleInstance.empty()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString name = QString::fromStdString(singleInstance);
        if (!bus.registerService(name)) {
            QDBusMessage activate = QDBusMessage::createMethodCall(name, applicationPath(name),
                                                                   QStringLiteral("org.freedesktop.Application"),
                                                                   QStringLiteral("Activate"));
            QVariantMap platformData;
            if (!launchStartupId.empty())
                platformData.insert(QStringLiteral("desktop-startup-id"), QString::fromStdString(launchStartupId));
            activate << platformData;
            const QDBusMessage reply = bus.call(activate, QDBus::Block, 5000);
            return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
        }
        bus.registerVirtualObject(applicationPath(name), &instance);
    }

    ExportedMenu exported;
    std::string menuService;
    if (exportMenu) {
        qDBusRegisterMetaType<MenuLayoutItem>();
        qDBusRegisterMetaType<QList<QStringList>>();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.registerVirtualObject(QStringLiteral("/MenuBar"), &exported))
            menuService = bus.baseService().toStdString();
    }

    // Ten LayoutUpdated signals each millisecond while the exporter floods.
    QTimer flood;
    QObject::connect(&flood, &QTimer::timeout, [&exported] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        for (int index = 0; index < 10; ++index) {
            QDBusMessage signal = QDBusMessage::createSignal(
                QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("LayoutUpdated"));
            signal << static_cast<unsigned>(++exported.revision) << 0;
            bus.send(signal);
        }
    });

    std::map<std::string, std::unique_ptr<ClientWindow>> windows;
    std::map<std::string, std::unique_ptr<ClientWindow>> menus;
    std::string pending;
    std::string dragResult = "none";
    std::string targetAction = "none";
    // Qt lets a drag go once its target finished with the drop; until then the target may
    // still ask for the files.
    auto dropTaken = std::make_shared<bool>(true);

    auto handle = [&](const std::string& line) {
        std::istringstream words(line);
        std::string command, key;
        words >> command;
        if (command == "pid") return answer("pid " + std::to_string(::getpid()));
        if (command == "dragged") return answer("dragged " + dragResult);
        if (command == "target") return answer("target " + targetAction);
        if (command == "taken") return answer(std::string("taken ") + (*dropTaken ? "yes" : "no"));
        if (command == "quit") return QCoreApplication::quit();
        // The client owns the clipboard with the rest of the line as text, "\n" a line break.
        if (command == "copy") {
            QString text = QString::fromStdString(rest(words));
            text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
            return answer("copied");
        }
        if (command == "events") {
            std::string line = "events";
            for (const int id : exported.events) line += " " + std::to_string(id);
            return answer(line);
        }
        if (command == "reads") return answer("reads " + std::to_string(exported.recentReads));
        if (command == "menu-mode") {
            std::string mode;
            words >> mode;
            static const std::set<std::string> modes{"normal", "deep", "huge", "silent", "wrong", "flood"};
            if (!modes.count(mode) || menuService.empty()) return answer("error menu-mode");
            exported.mode = mode;
            flood.stop();
            if (mode == "flood") flood.start(1);
            return answer("ok");
        }
        if (command == "freeze") {
            double seconds = 0;
            words >> seconds;
            if (!words || seconds < 0 || seconds > 60) return answer("error freeze");
            answer("ok");
            // The event loop stands still: pings and commands wait in their queues.
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            return;
        }
        words >> key;
        if (command == "open") {
            int width = 0, height = 0;
            std::string type;
            words >> width >> height >> type;
            if (key.empty() || width <= 0 || height <= 0 || windows.count(key)) return answer("error open " + key);
            auto window = std::make_unique<ClientWindow>();
            Qt::WindowFlags flags = Qt::Window;
            if (type == "dialog" || type == "modal") flags = Qt::Dialog;
            if (type == "modal") window->setModality(Qt::ApplicationModal);
            if (type == "utility") flags = Qt::Tool;
            if (type == "above") flags |= Qt::WindowStaysOnTopHint;
            window->setFlags(flags);
            window->setTitle(QString::fromStdString(rest(words)));
            window->resize(width, height);
            auto* raw = window.get();
            // A window its menu opened is no command's: nobody waits for its answer.
            window->onFirstExpose = [key, raw, asked = !key.starts_with("menu-new")] {
                if (asked) answer("opened " + key + " " + std::to_string(static_cast<unsigned long>(raw->winId())));
            };
            windows[key] = std::move(window);
            // Set before the window manager sees the window, as toolkits do.
            raw->create();
            setText(*raw, "_GTK_APPLICATION_ID", gtkApplicationId);
            setText(*raw, "_KDE_NET_WM_DESKTOP_FILE", kdeDesktopFile);
            setText(*raw, "_KDE_NET_WM_APPMENU_SERVICE_NAME", menuService);
            if (!menuService.empty()) setText(*raw, "_KDE_NET_WM_APPMENU_OBJECT_PATH", "/MenuBar");
            if (startDesktop && key.starts_with("start")) setCardinal(*raw, "_NET_WM_DESKTOP", *startDesktop);
            if (startAt && key.starts_with("start")) raw->setFramePosition(*startAt);
            if (!pendingStartupId.empty()) {
                // A start's id on the client leader, an activation's on its window.
                setTextOn(key.starts_with("activated") ? static_cast<xcb_window_t>(raw->winId()) : clientLeader(*raw),
                          "_NET_STARTUP_ID", std::exchange(pendingStartupId, {}));
            }
            raw->show();
            return;
        }
        auto found = windows.find(key);
        if (found == windows.end()) return answer("error no window " + key);
        ClientWindow& window = *found->second;
        if (command == "drag") {
            // The list is written from the paths' bytes, each escaped, as file managers do:
            // a name need not be text in any encoding.
            QByteArray urls;
            Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
            for (std::string word; words >> word;) {
                if (word.starts_with("--actions=")) {
                    offered = {};
                    if (word.find("copy") != std::string::npos) offered |= Qt::CopyAction;
                    if (word.find("move") != std::string::npos) offered |= Qt::MoveAction;
                    if (word.find("link") != std::string::npos) offered |= Qt::LinkAction;
                    continue;
                }
                const QByteArray path = QByteArray::fromPercentEncoding(QByteArray::fromStdString(word));
                urls += "file://" + path.toPercentEncoding("/") + "\r\n";
            }
            if (urls.isEmpty() || dragResult == "running") return answer("error drag");
            window.onNextPress = [urls, offered, &dragResult, &targetAction, &window, dropTaken] {
                dragResult = "running";
                targetAction = "none";
                *dropTaken = false;
                auto* data = new QMimeData;
                data->setData(QStringLiteral("text/uri-list"), urls);
                // On the heap: exec returns at the release, while the target has yet to read
                // the files; Qt deletes it once the target says it finished.
                QPointer<QDrag> held = new QDrag(&window);
                QDrag& drag = *held;
                QObject::connect(held, &QObject::destroyed, [dropTaken] { *dropTaken = true; });
                drag.setMimeData(data);
                // The drag follows the pointer in a window of its own, which needs a picture.
                QPixmap picture(16, 16);
                picture.fill(QColor(220, 180, 40));
                drag.setPixmap(picture);
                QObject::connect(&drag, &QDrag::actionChanged, [&targetAction](Qt::DropAction changed) {
                    targetAction = changed == Qt::CopyAction   ? "copy"
                                   : changed == Qt::MoveAction ? "move"
                                   : changed == Qt::LinkAction ? "link"
                                                               : "none";
                });
                const Qt::DropAction action = drag.exec(offered);
                // Qt writes the drop for the target on the release but sends it only with its
                // next request: sent now, so that a drop told as made has left for its target.
                if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
                    xcb_flush(x11->connection());
                // Nothing was dropped: nobody is left to finish with it.
                if (action == Qt::IgnoreAction && held) held->deleteLater();
                dragResult = action == Qt::CopyAction   ? "copy"
                             : action == Qt::MoveAction ? "move"
                             : action == Qt::LinkAction ? "link"
                                                        : "none";
            };
            return answer("ok");
        }
        if (command == "accept") {
            window.acceptsDrops = true;
            window.prefersMove = rest(words) == "move";
            return answer("ok");
        }
        if (command == "hovered") return answer(std::string("hovered ") + (window.hovered ? "yes" : "no"));
        if (command == "received") return answer("received " + window.received);
        if (command == "menu") {
            if (menus.count(key)) return answer("error menu " + key);
            auto menu = std::make_unique<ClientWindow>();
            menu->setFlags(Qt::Popup);
            // As a menu of Qt's own widgets names itself: _NET_WM_WINDOW_TYPE_POPUP_MENU.
            constexpr int popupMenuType = 0x200;
            menu->setProperty("_q_xcb_wm_window_type", popupMenuType);
            menu->setTransientParent(&window);
            menu->setGeometry(window.x() + 40, window.y() + 40, 160, 200);
            menu->show();
            menus[key] = std::move(menu);
            return answer("ok");
        }
        if (command == "unmenu") {
            if (!menus.erase(key)) return answer("error unmenu " + key);
            return answer("ok");
        }
        if (command == "clicks") {
            return answer("clicks " + std::to_string(window.presses) + " " + std::to_string(window.lastPress.x()) +
                          " " + std::to_string(window.lastPress.y()));
        }
        if (command == "title") {
            window.setTitle(QString::fromStdString(rest(words)));
        } else if (command == "hostile") {
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            if (!x11) return answer("error hostile");
            xcb_connection_t* connection = x11->connection();
            const auto id = static_cast<xcb_window_t>(window.winId());
            const xcb_atom_t utf8 = atomNamed(connection, "UTF8_STRING");
            std::string huge(4u << 20, 'x');
            huge.replace(huge.size() - 2, 2, "\xc3\xa9");
            for (std::string name; words >> name;)
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atomNamed(connection, name.c_str()), utf8, 8,
                                    static_cast<std::uint32_t>(huge.size()), huge.data());
            // Its own class, without the NULs that end the instance and the class.
            const std::string noNul = windowClass;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                static_cast<std::uint32_t>(noNul.size()), noNul.data());
            xcb_flush(connection);
        } else if (command == "churn") {
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            if (!x11) return answer("error churn");
            xcb_connection_t* connection = x11->connection();
            const auto id = static_cast<xcb_window_t>(window.winId());
            const xcb_atom_t netName = atomNamed(connection, "_NET_WM_NAME"),
                             utf8 = atomNamed(connection, "UTF8_STRING");
            auto churn = std::make_unique<QTimer>();
            QObject::connect(
                churn.get(), &QTimer::timeout, [connection, id, netName, utf8, windowClass, count = 0u]() mutable {
                    for (int change = 0; change < 10; ++change) {
                        const std::string text = "churn " + std::to_string(++count);
                        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8,
                                            static_cast<std::uint32_t>(text.size()), text.data());
                        // With its NULs and without them, by turns.
                        const std::string names = count % 2 ? windowClass : windowClass + '\0' + windowClass + '\0';
                        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                                            8, static_cast<std::uint32_t>(names.size()), names.data());
                    }
                    xcb_flush(connection);
                });
            churn->start(1);
            window.churn = std::move(churn);
        } else if (command == "calm") {
            window.churn.reset();
        } else if (command == "refuse-close") {
            window.refusesClose = true;
        } else if (command == "minimize") {
            window.showMinimized();
        } else if (command == "maximize") {
            window.showMaximized();
        } else if (command == "fullscreen") {
            // Asks the window manager for _NET_WM_STATE_FULLSCREEN; "restore" leaves it.
            window.showFullScreen();
        } else if (command == "restore") {
            window.showNormal();
        } else if (command == "raise") {
            window.raise();
        } else if (command == "activate") {
            window.requestActivate();
        } else if (command == "move") {
            int x = 0, y = 0;
            words >> x >> y;
            window.setFramePosition(QPoint(x, y));
        } else if (command == "resize") {
            int width = 0, height = 0;
            words >> width >> height;
            window.resize(width, height);
        } else if (command == "opacity") {
            // Qt sets _NET_WM_WINDOW_OPACITY on the client window.
            std::string text;
            words >> text;
            double opacity = 1;
            if (std::from_chars(text.data(), text.data() + text.size(), opacity).ec != std::errc())
                return answer("error opacity " + text);
            window.setOpacity(opacity);
        } else if (command == "paint") {
            // A flat colour by name or #rrggbb, so a picture of the window tells which it is.
            const QColor colour(QString::fromStdString(rest(words)));
            if (!colour.isValid()) return answer("error paint");
            window.colour = colour;
            window.lined = false;
            window.update();
        } else if (command == "lines") {
            // White with black lines, the contrast of a page of text.
            window.colour = Qt::white;
            window.lined = true;
            window.update();
        } else if (command == "close") {
            windows.erase(found);
        } else {
            return answer("error unknown command " + command);
        }
        answer("ok");
    };

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            // The test went away; so does its client, unless nothing was behind stdin.
            input.setEnabled(false);
            if (!startWindow && singleInstance.empty()) QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty()) handle(line);
        }
    });
    int newWindows = 0;
    exported.chosen = [&](int id) {
        if (id == 13)
            handle("open menu-new" + std::to_string(++newWindows) + " 320 240 normal " + startWindow.value_or("New Window"));
    };
    int activations = 0;
    instance.activated = [&](const std::string& startupId) {
        if (startupNotify) pendingStartupId = startupId;
        handle("open activated" + std::to_string(++activations) + " 320 240 normal " +
               startWindow.value_or("Activated"));
    };
    if (startWindow && singleInstance.empty() && startupNotify) pendingStartupId = launchStartupId;
    if (startWindow && singleInstance.empty())
        for (int index = 0; index < startWindows; ++index)
            handle("open start" + (index ? std::to_string(index + 1) : std::string()) + " 320 240 normal " +
                   *startWindow);
    answer("ready");
    return application.exec();
}
