#include "Platform/linux/X11Appearance.h"

#include <algorithm>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr const char* kBlurAtom = "_KDE_NET_WM_BLUR_BEHIND_REGION";
// A portal that does not answer soon leaves the appearance light.
constexpr int kPortalTimeoutMilliseconds = 2000;

}  // namespace

std::optional<bool> portalPrefersDark(const QVariant& reply) {
    QVariant value = reply;
    for (int depth = 0; depth < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || value.userType() == QMetaType::QString) return std::nullopt;
    return scheme == 1;
}

X11Appearance::X11Appearance(XcbConnection& connection, QDBusConnection bus)
    : connection_(connection), bus_(std::move(bus)) {
    refresh();
    if (!bus_.isConnected()) return;
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    readPortal();
}

Cancellable X11Appearance::observe(std::function<void(const AppearanceState&)> observer) {
    return observers_.add(std::move(observer));
}

void X11Appearance::readPortal() {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    message << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, kPortalTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        if (reply.isError()) return;
        if (const auto dark = portalPrefersDark(reply.value())) {
            AppearanceState next = state_;
            next.dark = *dark;
            update(next);
        }
    });
}

void X11Appearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != kGroup || key != kKey) return;
    if (const auto dark = portalPrefersDark(QVariant::fromValue(value))) {
        AppearanceState next = state_;
        next.dark = *dark;
        update(next);
    }
}

void X11Appearance::refresh() {
    AppearanceState next = state_;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(connection_.screenNumber());
    const xcb_atom_t cm = connection_.atom(selection);
    next.compositing = false;
    if (cm != XCB_ATOM_NONE) {
        const auto owner =
            connection_.reply<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner(connection_.raw(), cm).sequence);
        next.compositing = owner && owner->owner != XCB_WINDOW_NONE;
    }
    next.blurBehind = false;
    const xcb_atom_t blur = connection_.atom(kBlurAtom);
    if (next.compositing && blur != XCB_ATOM_NONE) {
        const auto listed = connection_.reply<xcb_list_properties_reply_t>(
            xcb_list_properties(connection_.raw(), connection_.root()).sequence);
        if (listed) {
            const xcb_atom_t* atoms = xcb_list_properties_atoms(listed.get());
            const int count = xcb_list_properties_atoms_length(listed.get());
            next.blurBehind = std::find(atoms, atoms + count, blur) != atoms + count;
        }
    }
    update(next);
}

void X11Appearance::setBlurBehind(std::uint64_t window, const std::vector<WindowRegionRect>& region) {
    if (!state_.blurBehind) return;
    const xcb_atom_t blur = connection_.atom(kBlurAtom);
    if (blur == XCB_ATOM_NONE) return;
    const auto id = static_cast<xcb_window_t>(window);
    if (region.empty()) {
        xcb_delete_property(connection_.raw(), id, blur);
    } else {
        std::vector<std::uint32_t> values;
        for (const auto& r : region) {
            for (int v : {r.x, r.y, r.w, r.h}) values.push_back(static_cast<std::uint32_t>(std::max(v, 0)));
        }
        xcb_change_property(connection_.raw(), XCB_PROP_MODE_REPLACE, id, blur, XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
    }
    connection_.flush();
}

void X11Appearance::update(AppearanceState next) {
    if (next == state_) return;
    state_ = next;
    observers_.forEach([&](const auto& observer) {
        observer(state_);
        return true;
    });
}

}  // namespace platform::x11
