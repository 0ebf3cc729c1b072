/*
 * Builds the share row of the file browser's menu and carries out what is picked in its submenu.
 * The service hands each picker its start and tell functions by reference; the picker makes the
 * row, asks for nearby devices at once and fills the submenu when it opens or when the device list
 * changes. A chosen row either starts the mail composer with the files attached or sends them to a
 * device, and the delegate is told last. Callbacks can arrive after the picker has gone, so they
 * hold a weak flag and check it before touching the picker.
 */
#include "VeskaDock/browser/DesktopShareService.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "VeskaDock/drops/NearbyDevices.h"
#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {
namespace {

// One share menu for one set of URLs. It borrows the service's functions, so the service has to
// outlive it.
class DesktopSharePicker final : public SharePicker {
public:
    DesktopSharePicker(std::vector<std::string> urls, const DesktopShareService::Start& start, NearbyDevices* nearby,
                       const DesktopShareService::Tell& tell)
        : urls_(std::move(urls)), start_(start), nearby_(nearby), tell_(tell) {}

    // The flag goes down first, so a device list or a click that comes later does nothing. The
    // menu is deleted on a later turn because this may run from within one of its own signals.
    ~DesktopSharePicker() override {
        *alive_ = false;
        if (menu_) menu_->deleteLater();
    }

    std::unique_ptr<QAction> menuItem() override {
        auto row = std::make_unique<QAction>();
        // setMenu does not take ownership, so the menu has no parent and its end is tied to the
        // row by the connection below. menu_ turns null by itself when that happens.
        auto* menu = new QMenu();
        menu->setObjectName(QStringLiteral("StackBrowserShareMenu"));
        menu_ = menu;
        row->setMenu(menu);
        // The submenu goes with its row.
        QObject::connect(row.get(), &QObject::destroyed, menu, &QObject::deleteLater);
        std::weak_ptr<bool> alive = alive_;
        // Filled on each opening, so the delegate is asked anew about what may be offered at that
        // moment.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, alive, menu] {
            if (alive.expired() || !*alive.lock()) return;
            fill(*menu);
        });
        // Asked as the row is made, so the devices are in by the time the submenu opens;
        // a link slow to answer adds its rows to an open submenu and never holds the menu.
        if (nearby_)
            nearby_->listDevices([this, alive](std::vector<NearbyDevices::Device> found) {
                // An unchanged list leaves an open submenu alone instead of rebuilding its rows.
                // That includes a first answer with no devices, which equals the empty list the
                // picker starts with.
                if (alive.expired() || !*alive.lock() || found == devices_) return;
                devices_ = std::move(found);
                if (menu_) fill(*menu_);
            });
        return row;
    }

    // Borrowed, not owned. While none is set, fill offers no service.
    void setDelegate(SharePickerDelegate* delegate) override { delegate_ = delegate; }

    void close() override {
        if (menu_) menu_->hide();
    }

private:
    // The services as the delegate lets them be offered now: all or none.
    void fill(QMenu& menu) {
        // Rebuilt from nothing, as the device list may have changed. A device with the id "a1" is
        // proposed as "device:a1", after e-mail, and the delegate's answer decides which rows
        // appear.
        menu.clear();
        std::vector<std::string> proposed{std::string(DesktopShareService::email)};
        for (const auto& device : devices_)
            proposed.push_back(std::string(DesktopShareService::devicePrefix) + device.id);
        const std::vector<std::string> offered =
            delegate_ ? delegate_->sharingServices(*this, urls_, proposed) : std::vector<std::string>{};
        for (const std::string& service : offered) {
            QAction* row = menu.addAction(QString::fromStdString(title(service)));
            std::weak_ptr<bool> alive = alive_;
            QObject::connect(row, &QAction::triggered, &menu, [this, alive, service] {
                if (alive.expired() || !*alive.lock()) return;
                perform(service);
            });
        }
        // A disabled row stands in when nothing is offered, so the submenu does not open empty.
        if (offered.empty()) menu.addAction(QString::fromStdString(zavorovu::L("无")))->setEnabled(false);
    }

    // The device list may have been replaced since the row was made; a device no longer in it
    // shows its service string as its name.
    std::string title(const std::string& service) const {
        if (service == DesktopShareService::email) return zavorovu::L(DesktopShareService::emailTitle);
        for (const auto& device : devices_)
            if (std::string(DesktopShareService::devicePrefix) + device.id == service) return device.name;
        return service;
    }

    void perform(const std::string& service) {
        // Copies, since a device's answer can arrive after the picker, and with it these fields,
        // is gone. The device callback captures just tell and name, never this.
        const std::vector<std::string> urls = urls_;
        const std::string name = title(service);
        const DesktopShareService::Tell tell = tell_;
        if (service == DesktopShareService::email) {
            const auto command = DesktopShareService::emailCommand(urls);
            // A URL that is no local file, a missing start function and a program that does not
            // start all end in the same message.
            if (!command || !start_ || !start_(*command))
                tell(zavorovu::LF("无法把文件交给 %@：%@", {name, zavorovu::L("应用没能启动。")}));
        } else if (nearby_) {
            // Cuts the prefix off again to get the id: "device:a1" becomes "a1".
            nearby_->send(service.substr(DesktopShareService::devicePrefix.size()), urls,
                          [tell, name](const std::optional<std::string>& error) {
                              if (error) tell(zavorovu::LF("无法把文件交给 %@：%@", {name, *error}));
                          });
        }
        // The delegate may end this picker: nothing of it is used after.
        if (delegate_) delegate_->didChoose(*this, service);
    }

    std::vector<std::string> urls_;
    // References to the service's own members, not copies.
    const DesktopShareService::Start& start_;
    NearbyDevices* nearby_;
    const DesktopShareService::Tell& tell_;
    SharePickerDelegate* delegate_ = nullptr;
    std::vector<NearbyDevices::Device> devices_;
    QPointer<QMenu> menu_;
    // Shared so that callbacks can hold it weakly: after the picker is destroyed it reads as
    // expired, or as false if something still holds it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

DesktopShareService::DesktopShareService(Start start, NearbyDevices* nearby, Tell tell)
    : start_(std::move(start)), nearby_(nearby), tell_(std::move(tell)) {}

std::unique_ptr<SharePicker> DesktopShareService::picker(const std::vector<std::string>& urls) {
    return std::make_unique<DesktopSharePicker>(urls, start_, nearby_, tell_);
}

// Two files /a and /b give xdg-email --attach /a --attach /b. A single URL without a local path
// refuses the whole list, so no mail opens with part of the files.
std::optional<std::vector<std::string>> DesktopShareService::emailCommand(const std::vector<std::string>& urls) {
    std::vector<std::string> argv{"xdg-email"};
    for (const std::string& url : urls) {
        const std::optional<std::string> path = zavorovu::localFilePath(url);
        if (!path) return std::nullopt;
        argv.push_back("--attach");
        argv.push_back(*path);
    }
    return argv;
}

}  // namespace veskadock
