// The answers of an application that exports its menus on the session bus, carried over a
// real D-Bus connection (a private one between two ends of this process) as an exporter
// would send them: layouts of any shape, properties of any type, children that are no
// layouts, replies of other signatures. A reply of the layout's shape reads as the rows
// it holds, each with its label, state and shortcut as sent; any other is refused; none
// crashes, and none takes longer than its answer.
//
// Input: bytes that the exporter reads as its layout and its reply's shape.

#include "Fuzz/FuzzSupport.h"
#include "Platform/linux/DBusMenuBar.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::MenuBar;
using wharfline::fuzz::require;

// One node of a layout as the exporter sends it; a child that is no node is sent as the
// value it is.
struct Node {
    int id = 0;
    QVariantMap properties;
    QList<QDBusVariant> children;
};

}  // namespace

Q_DECLARE_METATYPE(Node)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const Node& node) {
    argument.beginStructure();
    argument << node.id << node.properties;
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QDBusVariant& child : node.children) argument << child;
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Node& node) {
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.endStructure();
    return argument;
}

// The input as the exporter's choices; zeros once it is used up.
class Choices {
public:
    explicit Choices(std::string_view bytes) : bytes_(bytes) {}
    unsigned next() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0u; }
    QString text() {
        const std::size_t length = std::min<std::size_t>(next() % 24, bytes_.size() - std::min(at_, bytes_.size()));
        QString value = QString::fromUtf8(bytes_.data() + at_, static_cast<qsizetype>(length));
        at_ += length;
        // The bus carries no NUL in a string.
        return value.replace(QChar(0), QChar(u'0'));
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// What the reader must make of a node sent.
struct Expected {
    bool wellFormed = true;
    int depth = 0;
    std::size_t widest = 0;
};

QVariant propertyValue(Choices& choices, const QString& key) {
    const unsigned kind = choices.next() % 6;
    if (key == QLatin1String("shortcut") && kind < 3) {
        QList<QStringList> chords;
        for (unsigned chord = choices.next() % 3; chord > 0; --chord) {
            QStringList keys;
            for (unsigned index = choices.next() % 4; index > 0; --index) {
                static const char* const names[] = {"Control", "Alt", "Shift", "Super", "Hyper"};
                const unsigned pick = choices.next() % 6;
                keys << (pick < 5 ? QString::fromLatin1(names[pick]) : choices.text());
            }
            chords << keys;
        }
        return QVariant::fromValue(chords);
    }
    switch (kind) {
        case 0: return choices.text();
        case 1: return (choices.next() & 1) != 0;
        case 2: return static_cast<int>(choices.next()) - 128;
        case 3: return QVariant::fromValue(QStringList{choices.text(), choices.text()});
        case 4: return QByteArray(static_cast<qsizetype>(choices.next()), 'x');
        default: return QVariant::fromValue(QDBusVariant(choices.text()));
    }
}

Node nodeOf(Choices& choices, int depth, int menuID, Expected& expected) {
    expected.depth = std::max(expected.depth, depth);
    Node node;
    node.id = choices.next() % 4 == 0 ? menuID : static_cast<int>(choices.next()) - 64;
    static const char* const keys[] = {"label",    "enabled",   "visible",     "type", "children-display",
                                       "shortcut", "icon-name", "toggle-state"};
    for (unsigned count = choices.next() % 7; count > 0; --count) {
        const unsigned pick = choices.next() % 9;
        const QString key = pick < 8 ? QString::fromLatin1(keys[pick]) : choices.text();
        if (key == QLatin1String("type") && choices.next() % 2 == 0)
            node.properties.insert(key, QStringLiteral("separator"));
        else if (key == QLatin1String("children-display") && choices.next() % 2 == 0)
            node.properties.insert(key, QStringLiteral("submenu"));
        else
            node.properties.insert(key, propertyValue(choices, key));
    }
    const unsigned children = choices.next();
    // Now and then a long row of children, as large menus have.
    const unsigned count = children == 0xFF ? 300 + choices.next() * 4 : children % 5;
    expected.widest = std::max<std::size_t>(expected.widest, count);
    for (unsigned index = 0; index < count; ++index) {
        const unsigned kind = choices.next() % 10;
        if (kind < 8 && depth < 5) {
            node.children << QDBusVariant(QVariant::fromValue(nodeOf(choices, depth + 1, 0, expected)));
        } else {
            expected.wellFormed = false;
            node.children << QDBusVariant(kind == 8 ? QVariant(choices.text()) : QVariant(int(choices.next())));
        }
    }
    return node;
}

// The answer the exporter sends next, set before each call.
std::mutex answerLock;
QList<QVariant> answer;

class Exporter final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QList<QVariant> arguments;
        {
            const std::lock_guard lock(answerLock);
            arguments = answer;
        }
        // An answer the bus cannot carry still gets one, as an error.
        if (!connection.send(message.createReply(arguments)))
            connection.send(message.createErrorReply(QStringLiteral("org.example.Error"), QStringLiteral("unsent")));
        return true;
    }
};

// Both ends of a private connection; the exporter answers on a thread of its own, so that
// a blocking call from this one finds it.
struct Peers {
    QDBusServer* server = nullptr;
    std::optional<QDBusConnection> client;
    QThread exporterThread;
    Exporter* exporter = nullptr;

    Peers() {
        qDBusRegisterMetaType<Node>();
        qDBusRegisterMetaType<QList<QStringList>>();
        server = new QDBusServer(QStringLiteral("unix:tmpdir=") + QDir::tempPath());
        server->setAnonymousAuthenticationAllowed(true);
        exporterThread.start();
        exporter = new Exporter;
        exporter->moveToThread(&exporterThread);
        std::atomic<bool> registered = false;
        QObject::connect(server, &QDBusServer::newConnection, server, [this, &registered](const QDBusConnection& end) {
            registered = QDBusConnection(end).registerVirtualObject(QStringLiteral("/MenuBar"), exporter);
        });
        client = QDBusConnection::connectToPeer(server->address(), QStringLiteral("fuzz-client"));
        const QDeadlineTimer deadline(10'000);
        while (!registered && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        require(client->isConnected() && registered, "the private connection is made");
    }
};

Peers& peers() {
    static int argc = 1;
    static char name[] = "DBusMenuLayoutFuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    // Never destroyed: the exporter's thread runs until the process ends.
    static Peers* const made = new Peers;
    return *made;
}

QDBusMessage asked(int id, int depth) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.example.Menu"), QStringLiteral("/MenuBar"),
        QString::fromLatin1(platform::x11::DBusMenuBar::menuInterface), QStringLiteral("GetLayout"));
    message << id << depth << QStringList{QStringLiteral("label")};
    return peers().client->call(message, QDBus::Block, 5000);
}

MenuBar::Item expectedItem(const MenuBar::Element& menu, const Node& node) {
    MenuBar::Item item;
    item.element = menu;
    item.element.id = node.id;
    const QVariant label = node.properties.value(QStringLiteral("label"));
    if (label.typeId() == QMetaType::QString) {
        std::string text = platform::x11::withoutAccessKeys(label.toString().toStdString());
        if (!text.empty()) item.title = std::move(text);
    }
    if (const QVariant enabled = node.properties.value(QStringLiteral("enabled")); enabled.typeId() == QMetaType::Bool)
        item.enabled = enabled.toBool();
    const auto named = [&](const char* key, const char* value) {
        const QVariant found = node.properties.value(QString::fromLatin1(key));
        return found.typeId() == QMetaType::QString && found.toString() == QLatin1String(value);
    };
    item.separator = named("type", "separator");
    item.submenu = named("children-display", "submenu") || !node.children.isEmpty();
    const QVariant shortcut = node.properties.value(QStringLiteral("shortcut"));
    if (shortcut.metaType() == QMetaType::fromType<QList<QStringList>>()) {
        const QList<QStringList> chords = shortcut.value<QList<QStringList>>();
        if (const auto read = platform::x11::shortcutOf(std::vector<QStringList>(chords.begin(), chords.end()))) {
            item.key = read->first;
            item.modifiers = read->second;
        }
    }
    return item;
}

bool shown(const Node& node) {
    const QVariant visible = node.properties.value(QStringLiteral("visible"));
    return visible.typeId() != QMetaType::Bool || visible.toBool();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Choices choices(wharfline::fuzz::bytesOf(data, size));
    const unsigned shape = choices.next() % 8;
    const int menuID = static_cast<int>(choices.next() % 3);
    Expected expected;
    const Node top = nodeOf(choices, 0, menuID, expected);
    QList<QVariant> arguments;
    switch (shape) {
        case 5: arguments = {QVariant::fromValue(top)}; break;
        case 6: arguments = {7u, choices.text()}; break;
        case 7: arguments = {7u, QVariant::fromValue(top), 1}; break;
        default: arguments = {static_cast<unsigned>(choices.next()), QVariant::fromValue(top)}; break;
    }
    {
        const std::lock_guard lock(answerLock);
        answer = arguments;
    }
    const bool layoutShape = shape < 5;
    const MenuBar::Element menu{42, "org.example.Menu", "/MenuBar", menuID};

    const QDBusMessage rowsReply = asked(menuID, 1);
    // What the bus itself cannot carry never reaches a reader.
    if (rowsReply.errorName() == QLatin1String("org.example.Error")) return 0;
    require(rowsReply.type() == QDBusMessage::ReplyMessage, "the exporter's answer arrives");
    const auto rows = platform::x11::layoutRows(rowsReply, menu);
    const bool readable = layoutShape && expected.wellFormed && expected.depth <= 2 &&
                          expected.widest <= platform::x11::layoutChildLimit && top.id == menuID;
    require(rows.ok() == readable, "a layout is read exactly when it is of the layout's shape");
    if (rows.ok()) {
        std::vector<MenuBar::Item> wanted;
        for (const QDBusVariant& child : top.children) {
            const Node node = child.variant().value<Node>();
            if (shown(node)) wanted.push_back(expectedItem(menu, node));
        }
        require(*rows.value == wanted, "the rows read are the rows sent");
    } else {
        require(rows.error == MenuBar::Error::refused, "a layout of another shape is refused");
    }

    const auto item = platform::x11::layoutItem(rowsReply, menu);
    if (item.ok()) {
        require(readable && shown(top), "an item read is of the layout's shape and shown");
        require(*item.value == expectedItem(menu, top), "the item read is the item sent");
    }
    return 0;
}
