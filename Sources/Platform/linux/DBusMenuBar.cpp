/*
 * Reads and operates the menu bars that applications export on the session bus. An Element is the
 * address of a menu item: process, bus name, object path and item id. menuBar makes the first one
 * from the properties of the process's windows, and the items that rows returns carry elements for
 * going deeper or for pressing. Replies come from another process, so their signature, size and
 * item id are checked before they become items. The bus calls block the calling thread until the
 * reply or the timeout, which is given in seconds.
 */
#include "Platform/linux/DBusMenuBar.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

#include "Platform/linux/ClientWindows.h"

#include <cmath>

namespace platform::x11 {

namespace {

// A structure of item id, property map and children. Each child is wrapped in a variant that holds
// the same structure again, which is why the signature does not grow with the depth.
constexpr const char* layoutSignature = "(ia{sv}av)";

// One node of a GetLayout answer, as far as it was asked for.
struct Layout {
    // Zero is also the id menuBar gives for the bar itself.
    int id = 0;
    QVariantMap properties;
    std::vector<Layout> children;
};

// A layout of the exporter's answer; false when it is not of the layout's shape.
bool readLayout(const QDBusArgument& argument, Layout& layout, int depth) {
    // The answer sits at depth 0 and its rows at 1; one level more is tolerated, and a structure
    // at depth 3 is refused. This bounds the recursion whatever the exporter sends. Nothing has
    // been opened yet at this point, so returning leaves the reader balanced.
    if (depth > 2 || argument.currentSignature() != QLatin1String(layoutSignature)) return false;
    argument.beginStructure();
    argument >> layout.id;
    argument >> layout.properties;
    argument.beginArray();
    // One malformed child fails the whole layout, but reading goes on, so that the array and the
    // structure are still closed in order.
    bool fine = true;
    for (std::size_t counted = 0; !argument.atEnd(); ++counted) {
        // A menu longer than any in earnest is not read on (and the array is still closed:
        // each level open holds memory of the reader's).
        if (counted == layoutChildLimit) {
            fine = false;
            break;
        }
        QDBusVariant child;
        argument >> child;
        // A nested structure comes out of the variant as a QDBusArgument still to be read. A plain
        // string or number does not convert to one and is refused.
        const QVariant value = child.variant();
        if (!value.canConvert<QDBusArgument>()) {
            fine = false;
            continue;
        }
        Layout read;
        if (readLayout(value.value<QDBusArgument>(), read, depth + 1))
            layout.children.push_back(std::move(read));
        else
            fine = false;
    }
    argument.endArray();
    argument.endStructure();
    return fine;
}

// Reads a list of chords, each a list of key names, such as one chord of "Control" and "S". A
// missing property or one of another type gives no chords, which shortcutOf takes as no shortcut.
std::vector<QStringList> chordsOf(const QVariant& value) {
    std::vector<QStringList> chords;
    if (!value.canConvert<QDBusArgument>()) return chords;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("aas")) return chords;
    argument.beginArray();
    while (!argument.atEnd()) {
        QStringList chord;
        argument >> chord;
        chords.push_back(chord);
    }
    argument.endArray();
    return chords;
}

// The new element starts as a copy of the menu's, so process, service and path carry over and only
// the id changes. Properties that are missing or of the wrong type leave the item's defaults in
// place.
MenuBar::Item itemOf(const MenuBar::Element& menu, const Layout& layout) {
    MenuBar::Item item;
    item.element = menu;
    item.element.id = layout.id;
    const QVariantMap& properties = layout.properties;
    // The type is tested first because toString would also turn a number into a title. A label
    // that is empty once its access keys are gone sets no title.
    if (const auto label = properties.value(QStringLiteral("label")); label.typeId() == QMetaType::QString) {
        std::string text = withoutAccessKeys(label.toString().toStdString());
        if (!text.empty()) item.title = std::move(text);
    }
    if (const auto enabled = properties.value(QStringLiteral("enabled")); enabled.typeId() == QMetaType::Bool)
        item.enabled = enabled.toBool();
    item.separator = properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    // rows asks for one level only, so a row normally comes without its own children and the
    // property has to tell that there are some. Children that were sent all the same count too.
    item.submenu = properties.value(QStringLiteral("children-display")).toString() == QLatin1String("submenu") ||
                   !layout.children.empty();
    if (const auto shortcut = shortcutOf(chordsOf(properties.value(QStringLiteral("shortcut"))))) {
        item.key = shortcut->first;
        item.modifiers = shortcut->second;
    }
    return item;
}

// An item is shown unless it says otherwise: a missing property, or one that is not a boolean,
// counts as visible.
bool visible(const Layout& layout) {
    const auto shown = layout.properties.value(QStringLiteral("visible"));
    return shown.typeId() != QMetaType::Bool || shown.toBool();
}

// Sorts errors by what a caller can conclude: no answer in time, nothing there to answer, or, for
// any other name, a refusal.
MenuBar::Error errorOf(const QString& name) {
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return MenuBar::Error::timedOut;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface"))
        return MenuBar::Error::unavailable;
    return MenuBar::Error::refused;
}

// The properties a row is read with.
QStringList rowProperties() {
    // itemOf and visible read these names and no others. A property that is not listed here is not
    // asked for, so a new one read there has to be added here as well.
    return {QStringLiteral("label"), QStringLiteral("enabled"),          QStringLiteral("visible"),
            QStringLiteral("type"),  QStringLiteral("children-display"), QStringLiteral("shortcut")};
}

}  // namespace

// A single '_' marks the access key and is dropped, a doubled one stands for a real underscore:
// "_Save __all" becomes "Save _all". A lone '_' at the end is dropped too. Working on bytes does
// not harm UTF-8, where '_' is never part of a longer character.
std::string withoutAccessKeys(const std::string& label) {
    std::string text;
    text.reserve(label.size());
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '_') {
            text.push_back(label[i]);
        } else if (i + 1 < label.size() && label[i + 1] == '_') {
            text.push_back('_');
            ++i;
        }
    }
    return text;
}

// The last token is the key and those before it are modifiers: "Control", "Shift", "S" gives "S"
// with Control and Shift, and "F5" alone gives "F5" with none. Several alternative chords give
// nothing, as an item holds one shortcut.
std::optional<std::pair<std::string, ModifierFlags>> shortcutOf(const std::vector<QStringList>& chords) {
    if (chords.size() != 1 || chords.front().isEmpty()) return std::nullopt;
    const QStringList& chord = chords.front();
    Qt::KeyboardModifiers modifiers;
    for (qsizetype i = 0; i + 1 < chord.size(); ++i) {
        const QString& token = chord[i];
        if (token == QLatin1String("Control"))
            modifiers |= Qt::ControlModifier;
        else if (token == QLatin1String("Alt"))
            modifiers |= Qt::AltModifier;
        else if (token == QLatin1String("Shift"))
            modifiers |= Qt::ShiftModifier;
        else if (token == QLatin1String("Super"))
            modifiers |= Qt::MetaModifier;
        else
            return std::nullopt;
    }
    const std::string key = chord.back().toStdString();
    if (key.empty()) return std::nullopt;
    return std::pair{key, modifierFlags(modifiers)};
}

// The windows are held by reference and must outlive this object.
DBusMenuBar::DBusMenuBar(QDBusConnection bus, const ClientWindows& clients) : bus_(std::move(bus)), clients_(clients) {}

// Both properties are needed, since a bus name without a path, or the reverse, addresses nothing.
// It looks only at the properties already read and asks nothing on the bus.
bool DBusMenuBar::exports(std::int32_t pid) {
    for (const ClientWindow& window : clients_.windowsOf(pid))
        if (!window.menuService.empty() && !window.menuObjectPath.empty()) return true;
    return false;
}

// The frontmost window with a usable menu wins, as windowsOf lists front to back. The timeout goes
// unused because no call is made.
MenuBar::Result<MenuBar::Element> DBusMenuBar::menuBar(std::int32_t pid, double) {
    for (const ClientWindow& window : clients_.windowsOf(pid)) {
        if (window.menuService.empty() || window.menuObjectPath.empty()) continue;
        // QDBusObjectPath empties a path that is not valid, so such a window is passed over.
        if (!QDBusObjectPath(QString::fromStdString(window.menuObjectPath)).path().size()) continue;
        return {Element{pid, window.menuService, window.menuObjectPath, 0}};
    }
    return Result<Element>::failure(Error::unavailable);
}

// Shared by the requests to the exporter. The error is set on every way out, and it is success
// exactly when a reply is returned.
std::optional<QDBusMessage> DBusMenuBar::call(const Element& element, const char* method,
                                              const QList<QVariant>& arguments, double timeout, Error& error) {
    error = Error::success;
    // Written as a negation so that NaN is turned away along with zero and negative times. Spent
    // time gives refused, a missing address gives unavailable.
    if (!(timeout > 0) || element.service.empty() || element.path.empty()) {
        error = timeout > 0 ? Error::unavailable : Error::refused;
        return std::nullopt;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromStdString(element.service),
                                                          QString::fromStdString(element.path), menuInterface, method);
    message.setArguments(arguments);
    // A menu is read from the instance that runs, never from one the bus would start.
    message.setAutoStartService(false);
    // Rounded up, so that a short remainder is not cut to zero: 0.0004 seconds becomes 1
    // millisecond, 0.25 becomes 250.
    const int milliseconds = std::max(1, static_cast<int>(std::ceil(timeout * 1000)));
    QDBusMessage reply = bus_.call(message, QDBus::Block, milliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        error = reply.type() == QDBusMessage::ErrorMessage ? errorOf(reply.errorName()) : Error::refused;
        return std::nullopt;
    }
    return reply;
}

namespace {

// The layout of a GetLayout reply for the item `id`; none when the reply is not of the
// layout's shape or is of another item.
std::optional<Layout> layoutOf(const QDBusMessage& reply, std::int32_t id) {
    // The reply is a revision number followed by the layout; the number is not used. The signature
    // is checked before the second argument is taken as a structure.
    const QList<QVariant> answer = reply.arguments();
    if (reply.signature() != QLatin1String("u(ia{sv}av)") || answer.size() != 2) return std::nullopt;
    Layout layout;
    if (!readLayout(answer[1].value<QDBusArgument>(), layout, 0) || layout.id != id) return std::nullopt;
    return layout;
}

}  // namespace

// Only the children become rows; the menu's own properties are not looked at. Hidden children are
// left out, and a menu without any shown gives success with an empty list.
MenuBar::Result<std::vector<MenuBar::Item>> layoutRows(const QDBusMessage& reply, const MenuBar::Element& menu) {
    const auto layout = layoutOf(reply, menu.id);
    if (!layout) return MenuBar::Result<std::vector<MenuBar::Item>>::failure(MenuBar::Error::refused);
    std::vector<MenuBar::Item> rows;
    for (const Layout& child : layout->children)
        if (visible(child)) rows.push_back(itemOf(menu, child));
    return {std::move(rows)};
}

// A hidden item is unavailable, which keeps it apart from a reply that cannot be read, which is
// refused.
MenuBar::Result<MenuBar::Item> layoutItem(const QDBusMessage& reply, const MenuBar::Element& element) {
    const auto layout = layoutOf(reply, element.id);
    if (!layout) return MenuBar::Result<MenuBar::Item>::failure(MenuBar::Error::refused);
    if (!visible(*layout)) return MenuBar::Result<MenuBar::Item>::failure(MenuBar::Error::unavailable);
    return {itemOf(element, *layout)};
}

MenuBar::Result<std::vector<MenuBar::Item>> DBusMenuBar::rows(const Element& menu, double timeout) {
    Error error;
    // Depth 1 asks for the menu and its direct children, without theirs.
    const auto reply = call(menu, "GetLayout", {menu.id, 1, rowProperties()}, timeout, error);
    if (!reply) return Result<std::vector<Item>>::failure(error);
    return layoutRows(*reply, menu);
}

MenuBar::Result<MenuBar::Item> DBusMenuBar::item(const Element& element, double timeout) {
    Error error;
    // Depth 0 asks for the item's own properties and no children, so whether it has a submenu
    // rests on its properties.
    const auto reply = call(element, "GetLayout", {element.id, 0, rowProperties()}, timeout, error);
    if (!reply) return Result<Item>::failure(error);
    return layoutItem(*reply, element);
}

// Lets the exporter bring the menu up to date before it is read. Only the error is passed on; what
// the reply says is dropped, so the rows have to be read afterwards to see a change.
MenuBar::Error DBusMenuBar::aboutToShow(const Element& menu, double timeout) {
    Error error;
    call(menu, "AboutToShow", {menu.id}, timeout, error);
    return error;
}

// Asks the bus which process holds the element's service name, so the exporter need not respond.
// It does not go through call, which addresses the element's own object and menu interface.
MenuBar::Result<std::int32_t> DBusMenuBar::owner(const Element& element, double timeout) {
    if (!(timeout > 0)) return Result<std::int32_t>::failure(Error::refused);
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    message << QString::fromStdString(element.service);
    const int milliseconds = std::max(1, static_cast<int>(std::ceil(timeout * 1000)));
    const QDBusMessage reply = bus_.call(message, QDBus::Block, milliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return Result<std::int32_t>::failure(reply.type() == QDBusMessage::ErrorMessage ? errorOf(reply.errorName())
                                                                                        : Error::refused);
    }
    if (reply.arguments().size() != 1 || reply.signature() != QLatin1String("u"))
        return Result<std::int32_t>::failure(Error::refused);
    return {static_cast<std::int32_t>(reply.arguments().front().toUInt())};
}

// Success means that the exporter answered the event, not that the action has finished. After a
// timeout the click may still have arrived, so sending it again could press the item twice.
MenuBar::Error DBusMenuBar::press(const Element& item, double timeout) {
    Error error;
    call(item, "Event",
         {item.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QVariant(0))), QVariant(0u)}, timeout,
         error);
    return error;
}

}  // namespace platform::x11
