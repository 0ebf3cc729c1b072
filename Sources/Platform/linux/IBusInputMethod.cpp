/*
 * Finds the IBus daemon's private bus, connects to it and gives each text field a context that
 * offers it key events. `open` reads the address anew and shares one connection among the contexts
 * it makes. A context asks the daemon for its object without waiting; keys offered meanwhile queue
 * up and go out one at a time once the object's path is known. Answers come back through each
 * key's callback, text through the `commit` and `preedit` handlers. After the first failed reply a
 * context stays broken and answers each key as not taken.
 */
#include "Platform/linux/IBusInputMethod.h"

#include <deque>
#include <utility>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "Platform/linux/TextFiles.h"

namespace platform::x11 {

namespace {

const char* const service = "org.freedesktop.IBus";
const char* const busPath = "/org/freedesktop/IBus";
const char* const contextInterface = "org.freedesktop.IBus.InputContext";
constexpr std::uint32_t releaseMask = 1u << 30;
// The preedit drawn by us, the candidates by the daemon's panel; focus told.
constexpr std::uint32_t preeditCapability = 1u << 0;
constexpr std::uint32_t focusCapability = 1u << 3;

std::string fileText(const std::string& path) { return readTextFile(path).value_or(std::string()); }

// Text without a line end is returned whole, since `find` then gives npos.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The text of a serialized text object: its name, attachments, the text, attributes.
std::optional<QString> textOf(const QVariant& value) {
    QVariant inner = value;
    // The object arrives inside a D-Bus variant, which has to be unwrapped before the structure
    // can be seen.
    if (inner.canConvert<QDBusVariant>()) inner = inner.value<QDBusVariant>().variant();
    if (!inner.canConvert<QDBusArgument>()) return std::nullopt;
    // Must be const: on a const QDBusArgument `beginStructure` reads, while the overload for a
    // non-const one starts writing.
    const QDBusArgument argument = inner.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType) return std::nullopt;
    QString name;
    QVariantMap attachments;
    QString text;
    argument.beginStructure();
    // Fields can be read only in their order, so the attachments are taken out just to reach the
    // text. The attributes behind it are left unread.
    argument >> name >> attachments >> text;
    argument.endStructure();
    if (name != "IBusText") return std::nullopt;
    return text;
}

// The byte offset of the `characters`-th code point of the UTF-8 `text`.
std::size_t byteOffset(const std::string& text, std::uint32_t characters) {
    // Each round takes one lead byte and the continuation bytes (10xxxxxx) after it. In "aéb", of
    // four bytes, 2 characters give offset 3. A count beyond the end stops at the text's size.
    std::size_t at = 0;
    for (std::uint32_t counted = 0; at < text.size() && counted < characters; ++counted)
        do ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80);
    return at;
}

// Three members hold its state: an empty `path_` means that the daemon has not answered yet,
// `inFlight_` that the front of `queue_` awaits a reply, and `broken_` that the daemon is given up
// for good.
class IBusContext final : public QObject, public InputMethodContext {
    Q_OBJECT

public:
    IBusContext(QDBusConnection connection, Handlers handlers)
        : connection_(std::move(connection)), handlers_(std::move(handlers)) {
        QDBusMessage create = QDBusMessage::createMethodCall(service, busPath, service, "CreateInputContext");
        create << QStringLiteral("wharfline");
        // As a child of this object the watcher dies with it, so a late reply cannot reach a
        // destroyed context.
        auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(create, IBusInputMethod::replyTimeout), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *call;
            if (reply.isError()) return breakDown();
            created(reply.value().path());
        });
    }

    ~IBusContext() override {
        // Without a path there is no object to address, and a daemon that failed is not called
        // again.
        if (path_.isEmpty() || broken_) return;
        call("FocusOut");
        connection_.call(QDBusMessage::createMethodCall(service, path_, "org.freedesktop.IBus.Service", "Destroy"),
                         QDBus::NoBlock);
    }

    void offer(const KeyEvent& event, std::function<void(bool taken)> answered) override {
        // Here the callback runs before `offer` returns; otherwise it runs later, from a reply or
        // from `breakDown`. Callers must cope with both.
        if (broken_ || event.x11KeySym == 0) {
            answered(false);
            return;
        }
        queue_.push_back({event, std::move(answered)});
        sendNext();
    }

    void reset() override {
        if (!path_.isEmpty() && !broken_) call("Reset");
        // Clears the field's preedit at once instead of waiting for the daemon's signal. Keys
        // already queued stay queued.
        if (handlers_.preedit) handlers_.preedit({});
    }

private slots:
    void commitText(const QDBusMessage& message) {
        if (message.arguments().isEmpty()) return;
        const std::optional<QString> text = textOf(message.arguments().at(0));
        if (text && handlers_.commit) handlers_.commit(text->toStdString());
    }

    void updatePreeditText(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        // The arguments used are the text, the cursor and whether it is visible; further ones are
        // ignored.
        if (arguments.size() < 3) return;
        const std::optional<QString> text = textOf(arguments.at(0));
        if (!text || !handlers_.preedit) return;
        if (!arguments.at(2).toBool()) return handlers_.preedit({});
        const std::string utf8 = text->toStdString();
        // The daemon counts the cursor in characters, the handler takes bytes of the UTF-8 text.
        handlers_.preedit({utf8, byteOffset(utf8, arguments.at(1).toUInt())});
    }

    void hidePreeditText() {
        if (handlers_.preedit) handlers_.preedit({});
    }

private:
    struct Pending {
        KeyEvent event;
        std::function<void(bool)> answered;
    };

    // Sends without waiting, so an error goes unnoticed here; a dead daemon shows itself at the
    // next key. Needs `path_` to be set.
    void call(const char* method, const QList<QVariant>& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path_, contextInterface, method);
        message.setArguments(arguments);
        connection_.call(message, QDBus::NoBlock);
    }

    void created(const QString& path) {
        // Set first, since the signal hooks and `call` below use it. The hooks come before FocusIn
        // so that no signal it causes is missed, and the waiting keys go last, when the context
        // has focus.
        path_ = path;
        const std::pair<const char*, const char*> hooks[] = {
            {"CommitText", SLOT(commitText(QDBusMessage))},
            {"UpdatePreeditText", SLOT(updatePreeditText(QDBusMessage))},
            {"HidePreeditText", SLOT(hidePreeditText())},
        };
        for (const auto& [name, slot] : hooks)
            connection_.connect(QString(), path_, contextInterface, name, this, slot);
        // The value must stay an unsigned 32-bit integer, because QtDBus derives the argument's
        // D-Bus type from the variant's.
        call("SetCapabilities", {QVariant::fromValue(preeditCapability | focusCapability)});
        call("FocusIn");
        sendNext();
    }

    // One key at a time, so that each answer is that key's.
    void sendNext() {
        // Called after each event that may free the way: a new key, the path, an answer. `broken_`
        // needs no test, as `breakDown` empties the queue and `offer` then adds nothing.
        if (path_.isEmpty() || inFlight_ || queue_.empty()) return;
        inFlight_ = true;
        // The key stays at the front until its reply, so that `breakDown` finds it there and
        // answers it too.
        const KeyEvent& event = queue_.front().event;
        // The arguments are the key symbol, the key code and the state. X code 38 goes out as 30;
        // a code below 8 goes out as 0 instead of wrapping around.
        QDBusMessage message = QDBusMessage::createMethodCall(service, path_, contextInterface, "ProcessKeyEvent");
        // The daemon counts key codes from the kernel's, 8 below the X server's.
        message << event.x11KeySym << (event.x11KeyCode >= 8 ? event.x11KeyCode - 8 : 0u)
                << ibusKeyState(event.x11State, event.pressed);
        auto* watcher =
            new QDBusPendingCallWatcher(connection_.asyncCall(message, IBusInputMethod::replyTimeout), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<bool> reply = *call;
            // A timeout counts as an error as well, so a hung daemon holds up the keys once, not
            // at each key.
            if (reply.isError()) return breakDown();
            // The state is put in order before the callback runs, because it may offer another
            // key, which starts the next call, or destroy this context, which `alive` detects.
            inFlight_ = false;
            Pending answered = std::move(queue_.front());
            queue_.pop_front();
            const QPointer<IBusContext> alive(this);
            answered.answered(reply.value());
            if (alive) sendNext();
        });
    }

    // A daemon gone or hung: every key from now on is the field's own, none lost.
    void breakDown() {
        // Set before any handler runs, so that a key offered from inside one is refused at once
        // and does not join the queue being emptied. Keys are handed back in the order they came.
        broken_ = true;
        inFlight_ = false;
        const QPointer<IBusContext> alive(this);
        if (handlers_.preedit) handlers_.preedit({});
        while (alive && !queue_.empty()) {
            Pending pending = std::move(queue_.front());
            queue_.pop_front();
            pending.answered(false);
        }
    }

    QDBusConnection connection_;
    Handlers handlers_;
    QString path_;
    std::deque<Pending> queue_;
    bool inFlight_ = false;
    bool broken_ = false;
};

}  // namespace

// The daemon's file is named after machine, host and display: ":0.0" gives "<machine>-unix-0" and
// "box:10.0" gives "<machine>-box-10". The screen after the dot plays no part.
std::optional<std::string> ibusAddressFile(const std::string& configHome, const std::string& machineID,
                                           const std::string& display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string host = display.substr(0, colon);
    std::string number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    // A display number that is empty or not made of digits yields no file name.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return configHome + "/ibus/bus/" + machineID + "-" + (host.empty() ? "unix" : host) + "-" + number;
}

std::optional<std::string> ibusAddressOf(const std::string& fileText) {
    const std::string_view key = "IBUS_ADDRESS=";
    // Compares the prefix instead of splitting at '=', as the address itself contains that sign
    // ("unix:path=..."). A line with an empty address is passed over.
    for (const std::string_view line : lines(fileText))
        if (line.starts_with(key) && line.size() > key.size()) return std::string(line.substr(key.size()));
    return std::nullopt;
}

std::uint32_t ibusKeyState(std::uint32_t x11State, bool pressed) {
    // The bit is cleared on a press as well, so it depends on `pressed` alone: state 0x4 is sent
    // as 0x4 when pressed and as 0x40000004 when released.
    return pressed ? x11State & ~releaseMask : x11State | releaseMask;
}

IBusInputMethod::IBusInputMethod(Variable variable) : variable_(std::move(variable)) {}

IBusInputMethod::~IBusInputMethod() {
    // QtDBus keeps a named connection until it is disconnected by name. Contexts that still hold a
    // copy keep theirs open until they are gone.
    if (connection_) QDBusConnection::disconnectFromBus(connection_->name());
}

// An address given directly wins, then a named file, then the file worked out from display and
// machine id. A variable set to an empty string counts as unset in the first two and for the
// configuration folder.
std::optional<std::string> IBusInputMethod::address() const {
    if (const auto address = variable_("IBUS_ADDRESS"); address && !address->empty()) return address;
    std::optional<std::string> file = variable_("IBUS_ADDRESS_FILE");
    if (!file || file->empty()) {
        const auto display = variable_("DISPLAY");
        std::string configHome = variable_("XDG_CONFIG_HOME").value_or("");
        if (configHome.empty()) configHome = variable_("HOME").value_or("") + "/.config";
        std::string machine = firstLine(fileText("/etc/machine-id"));
        if (machine.empty()) machine = firstLine(fileText("/var/lib/dbus/machine-id"));
        if (!display || machine.empty()) return std::nullopt;
        file = ibusAddressFile(configHome, machine, *display);
        if (!file) return std::nullopt;
    }
    return ibusAddressOf(fileText(*file));
}

std::unique_ptr<InputMethodContext> IBusInputMethod::open(InputMethodContext::Handlers handlers) {
    const std::optional<std::string> address = this->address();
    if (!address) return nullptr;
    // A daemon started again writes a new address.
    if (connection_ && (connectedTo_ != *address || !connection_->isConnected())) {
        QDBusConnection::disconnectFromBus(connection_->name());
        connection_.reset();
    }
    if (!connection_) {
        // The counter makes each name new, since `connectToBus` returns the existing connection
        // for a name already in use.
        QDBusConnection made = QDBusConnection::connectToBus(QString::fromStdString(*address),
                                                             "wharfline-ibus-" + QString::number(++connections_));
        if (!made.isConnected()) {
            // A failed attempt is registered under its name too and has to be released.
            // `connection_` stays empty, so the next `open` tries again.
            QDBusConnection::disconnectFromBus(made.name());
            return nullptr;
        }
        connection_ = made;
        connectedTo_ = *address;
    }
    // Returned before the daemon has created its side; the context can take keys straight away and
    // holds them until then.
    return std::make_unique<IBusContext>(*connection_, std::move(handlers));
}

}  // namespace platform::x11

#include "IBusInputMethod.moc"
