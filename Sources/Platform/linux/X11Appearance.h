#pragma once

#include <cstdint>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include "Platform/Appearance.h"
#include "Platform/Subscribers.h"

class QDBusVariant;

namespace platform::x11 {

class XcbConnection;

// The freedesktop appearance portal's "color-scheme" value: dark for 1 ("prefer dark"),
// light for 0 and 2; none when the reply holds no such number. Older portals wrap the
// value in one more variant.
std::optional<bool> portalPrefersDark(const QVariant& reply);

// Appearance on an X11 desktop. The colour scheme comes from the appearance portal over
// the session bus where it answers (it is read without blocking; until it answers, and
// where no portal runs, the appearance is light). X11 has no setting to reduce
// transparency, so it stays off. A compositor counts as running while someone owns the
// screen's _NET_WM_CM_S selection; blur behind is offered where the window manager
// announces _KDE_NET_WM_BLUR_BEHIND_REGION on the root window. Main thread.
class X11Appearance final : public QObject, public Appearance {
    Q_OBJECT

public:
    // `bus`: the session bus, where the portal answers; a bus that is not connected
    // leaves the appearance light.
    X11Appearance(XcbConnection& connection, QDBusConnection bus);

    AppearanceState current() const override { return state_; }
    Cancellable observe(std::function<void(const AppearanceState&)> observer) override;
    void setBlurBehind(std::uint64_t window, const std::vector<WindowRegionRect>& region) override;

    // Reads the compositor and the blur offer again (a bounded round trip each).
    void refresh();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readPortal();
    void update(AppearanceState state);

    XcbConnection& connection_;
    QDBusConnection bus_;
    AppearanceState state_;
    Subscribers<std::function<void(const AppearanceState&)>> observers_;
};

}  // namespace platform::x11
