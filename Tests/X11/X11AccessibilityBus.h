#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "X11/X11Observation.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform::test {

// A session bus of a test's own that starts the accessibility bus, as a desktop session
// does, without the display: nothing of it is left on the root window. The accessibility
// bus and its registry are processes of the run, ended with it.
class AccessibilityBus {
public:
    // `variables`: the test's variables for a process on the session bus at that address.
    explicit AccessibilityBus(std::function<QProcessEnvironment(const QString& address)> variables)
        : variables_(std::move(variables)) {
        QProcessEnvironment environment = withSystemData(variables_({}));
        environment.remove("DISPLAY");
        bus_.setProcessEnvironment(environment);
        bus_.start("dbus-daemon", {"--session", "--print-address", "--nofork"});
        if (!bus_.waitForStarted(10000) || !waitUntil([&] { return bus_.canReadLine(); }, 10)) return;
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        reader_ = withSystemData(variables_(address_));
        reader_.remove("DISPLAY");
    }
    ~AccessibilityBus() {
        bus_.kill();
        bus_.waitForFinished(5000);
    }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    const QString& address() const { return address_; }

    // Starts the accessibility bus before the application, so that it joins at once.
    bool start() {
        QProcess ask;
        ask.setProcessEnvironment(reader_);
        ask.start("dbus-send",
                  {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
        return ask.waitForFinished(10000) && ask.exitCode() == 0;
    }

    // The application's variables, its elements given to the accessibility bus always.
    QProcessEnvironment application() const {
        QProcessEnvironment environment = variables_(address_);
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        return environment;
    }

    // What a Python script using the AT-SPI bindings prints; none when it fails.
    std::optional<std::string> run(const char* script, const QStringList& arguments) const {
        QProcess python;
        python.setProcessEnvironment(reader_);
        // The system's interpreter: the bindings are its packages.
        python.start("/usr/bin/python3", QStringList{"-c", script} + arguments);
        if (!python.waitForFinished(20000) || python.exitCode() != 0) return std::nullopt;
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString();
    }

    // Where a control of the process shows, by its accessible name (and role, as AT-SPI
    // names it, unless empty), on the root in pixels: the first one showing in tree order.
    // None while no such control shows.
    std::optional<zavorovu::Rect> controlFrame(std::int64_t pid, const std::string& name,
                                               const std::string& role = {}) const {
        const auto printed = aboutControl(pid, name, role, R"(
extents = found.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
print(extents.x, extents.y, extents.width, extents.height)
)");
        if (!printed || printed->empty()) return std::nullopt;
        std::istringstream numbers(*printed);
        double x = 0, y = 0, w = 0, h = 0;
        if (!(numbers >> x >> y >> w >> h) || w <= 0 || h <= 0) return std::nullopt;
        return zavorovu::Rect{x, y, w, h};
    }

    // The AT-SPI states ("pressed", "focused", "checked") of a control found as
    // `controlFrame` finds it, apart by spaces; empty while no such control shows.
    std::string controlStates(std::int64_t pid, const std::string& name, const std::string& role = {}) const {
        return aboutControl(pid, name, role,
                            "print(' '.join(pyatspi.stateToString(s) for s in found.getState().getStates()))\n")
            .value_or("");
    }

    // The value a control found as `controlFrame` finds it shows (a slider's position);
    // none while no such control shows.
    std::optional<double> controlValue(std::int64_t pid, const std::string& name, const std::string& role = {}) const {
        const auto printed = aboutControl(pid, name, role, "print(found.queryValue().currentValue)\n");
        if (!printed || printed->empty()) return std::nullopt;
        std::istringstream number(*printed);
        double value = 0;
        if (!(number >> value)) return std::nullopt;
        return value;
    }

private:
    // What `tail` prints of `found`, the first showing control of that name (and role) of
    // the process, in tree order; empty when there is none.
    std::optional<std::string> aboutControl(std::int64_t pid, const std::string& name, const std::string& role,
                                            const char* tail) const {
        static const char* find = R"(
import sys
import pyatspi

pid, name, role = int(sys.argv[1]), sys.argv[2], sys.argv[3]

def find(node, depth):
    if node is None or depth > 40:
        return None
    states = node.getState()
    if depth > 1 and not states.contains(pyatspi.STATE_SHOWING):
        return None
    if node.name == name and (not role or node.getRoleName() == role):
        return node
    for index in range(node.childCount):
        found = find(node.getChildAtIndex(index), depth + 1)
        if found is not None:
            return found
    return None

found = None
for application in pyatspi.Registry.getDesktop(0):
    if application is not None and application.get_process_id() == pid:
        found = find(application, 0)
        break
if found is None:
    sys.exit(0)
)";
        return run((std::string(find) + tail).c_str(),
                   {QString::number(pid), QString::fromStdString(name), QString::fromStdString(role)});
    }

    // The bus finds the accessibility bus's service among the system's data.
    static QProcessEnvironment withSystemData(QProcessEnvironment environment) {
        environment.insert("XDG_DATA_DIRS", environment.value("XDG_DATA_DIRS") + ":/usr/share");
        return environment;
    }

    std::function<QProcessEnvironment(const QString&)> variables_;
    QProcess bus_;
    QString address_;
    QProcessEnvironment reader_;
};

}  // namespace platform::test
