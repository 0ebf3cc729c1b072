#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace veskadock {

// The application's one name on the session bus, made from its bundle identifier. The
// instance that owns it is the running one; its objects ("/url" here, others beside it)
// live on the same connection under that name.
namespace SessionBusName {

inline constexpr const char* defaultBundleIdentifier = "app.wharfline.Wharfline";

// A well-known bus name for a bundle identifier: characters a bus name cannot hold
// become "_", an element that starts with a digit gets a "_" before it, empty elements
// go, and a name of one element gets the default's first element before it. None or
// nothing usable: the default.
std::string fromBundleIdentifier(const std::optional<std::string>& identifier);

enum class Claim { owned, ownedElsewhere, noBus };

// Takes `name` on `connection`, never queueing behind or replacing its owner. Any
// number of callers may claim it: once this connection owns it, every later claim
// answers `owned` again.
Claim claim(const QDBusConnection& connection, const QString& name);

}  // namespace SessionBusName

// The object at "/url" of the running instance: a second instance calls its Open with
// the URLs it was started with, or Reopen when it was started without any. The URLs are
// handed on as text, at most `maximumURLs` of one call; they are never run. Reopen takes
// nothing: a call that carries anything is not it.
class URLReceiver final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.wharfline.Wharfline.URLs")

public:
    static constexpr const char* path = "/url";
    static constexpr const char* interface = "app.wharfline.Wharfline.URLs";
    static constexpr std::size_t maximumURLs = 16;

    explicit URLReceiver(std::function<void(const std::vector<std::string>&)> open, std::function<void()> reopen = {});

    // Exports the object on `connection`; false when the path is taken.
    bool attach(QDBusConnection connection);

public slots:
    Q_SCRIPTABLE void Open(const QStringList& urls);
    Q_SCRIPTABLE void Reopen();

private:
    std::function<void(const std::vector<std::string>&)> open_;
    std::function<void()> reopen_;
};

// Hands `urls` to the instance that owns `name`, waiting at most `timeout` seconds for
// it to take them; whether it did.
bool handOffURLs(const QDBusConnection& connection, const QString& name, const std::vector<std::string>& urls,
                 double timeout = 5);

// Asks the instance that owns `name` to show itself again, as a launch without URLs
// does, waiting at most `timeout` seconds; whether it took the call.
bool handOffReopen(const QDBusConnection& connection, const QString& name, double timeout = 5);

}  // namespace veskadock
