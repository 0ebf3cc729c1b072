/*
 * Builds a column of settings rows and keeps them in step with the store and the services in
 * SettingsEnvironment. refresh() is the entry point: it compares rowKeys() with the keys of the
 * last build, calls rebuild() when they differ, then copies current values into the controls that
 * exist. User actions go the other way, through setPreference() into the store or through the
 * environment's callbacks and services. A drag or a run of keys on the slider passes through
 * delayGesture_ and becomes one undo step. Control pointers are null while their row is absent.
 */
#include "VeskaDock/settings/GeneralPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/settings/EditGesture.h"
#include "VeskaDock/settings/GeneralPaneRules.h"
#include "VeskaDock/settings/MinimizeToApplicationSetting.h"
#include "VeskaDock/settings/SettingsBlocks.h"
#include "VeskaDock/settings/SettingsCaption.h"
#include "VeskaDock/settings/ShortcutRecorder.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppPreferences.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;
namespace prefs = zavorovu::AppPreferences;
using Note = GeneralPaneRules::Note;

namespace {

// The slider counts hundredths of a second.
constexpr int delaySteps = 100;

QCheckBox* switchBox(const std::string& label, const char* name) {
    auto* box = new QCheckBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(QString::fromStdString(label));
    return box;
}

QWidget* beside(std::initializer_list<QWidget*> widgets, int spacing) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    return holder;
}

GeneralPaneRules::SwitcherStatus statusOf(const SettingsEnvironment& environment) {
    return environment.switcherStatus ? environment.switcherStatus() : GeneralPaneRules::SwitcherStatus{};
}

// rowKeys() and rebuild() both take their notes from here, so the keys compared and the rows built
// follow the same rules. A null permission service counts as permission not granted.
std::vector<Note> notesOf(const SettingsEnvironment& environment) {
    return GeneralPaneRules::switcherNotes({environment.store.config(), statusOf(environment),
                                            environment.permissions && environment.permissions->accessibility(),
                                            environment.permissionName});
}

}  // namespace

// Keeps a reference to the environment, which must outlive the pane. The closing refresh() finds
// no content yet and so does the first build; layout_ has to exist by then because rebuild() adds
// to it.
GeneralPane::GeneralPane(const SettingsEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      delayGesture_(std::make_unique<EditGesture>(environment.store, environment.scheduler)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("generalPane"));
    layout_->setContentsMargins(0, 0, 0, 0);
    if (environment_.minimizeToApplication)
        connect(environment_.minimizeToApplication, &MinimizeToApplicationSetting::changed, this,
                [this] { refresh(); });
    refresh();
}

// Defined here because unique_ptr needs the full EditGesture type to delete it, and the header
// merely declares that class.
GeneralPane::~GeneralPane() = default;

void GeneralPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Someone else may have changed it while the pane was away.
    if (environment_.minimizeToApplication) environment_.minimizeToApplication->refresh();
}

// Names the rows that should be on screen, in display order, without creating a widget. A row that
// comes and goes needs its condition both here and in rebuild(); otherwise refresh() sees equal
// keys and keeps stale rows. Granting the permission turns bring-allow into bring, which forces a
// rebuild without the Allow… button.
std::vector<std::string> GeneralPane::rowKeys() const {
    const bool trusted = environment_.permissions && environment_.permissions->accessibility();
    std::vector<std::string> keys{trusted ? "bring" : "bring-allow"};
    if (environment_.switcherStatus && environment_.chooseSwitcher) {
        keys.push_back("switcher");
        for (const Note& note : notesOf(environment_)) keys.push_back("note-" + std::to_string(int(note.kind)));
    }
    if (environment_.minimizeToApplication) keys.push_back("minimize");
    keys.push_back("previews");
    if (prefs::windowPreviews(environment_.store.config().preferences)) keys.push_back("delay");
    if (environment_.loginEnabled && environment_.setLogin) keys.push_back("login");
    keys.push_back("shortcut");
    return keys;
}

// An empty value erases the key instead of storing a blank. The bring switch erases when turned on
// and the previews switch when turned off, so an absent key stands for on in the first case and
// for off in the second.
void GeneralPane::setPreference(const std::string& key, std::optional<std::string> value) {
    environment_.store.mutate([&](zavorovu::AppConfig& config) {
        if (value)
            config.preferences.insert_or_assign(key, *value);
        else
            config.preferences.erase(key);
    });
}

void GeneralPane::rebuild() {
    // A gesture on the slider that goes ends with it.
    delayGesture_ = std::make_unique<EditGesture>(environment_.store, environment_.scheduler);
    // The rows may go from inside a signal of one of their controls.
    if (QWidget* old = content_.data()) {
        // Out of the layout and hidden at once, since deleteLater() leaves the old rows alive
        // until control returns to the event loop and they would otherwise show beside the new
        // ones.
        layout_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // These still point into the old rows. Those whose row is not built again must stay null, as
    // refresh() takes a non-null pointer to mean a live control.
    bring_ = minimize_ = previews_ = login_ = nullptr;
    switcher_ = nullptr;
    delay_ = nullptr;
    delayValue_ = nullptr;
    shortcut_ = nullptr;
    titles_.clear();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    DockStore& store = environment_.store;
    auto* windows = new SettingsGroup(L("Windows"));
    const auto add = [this](SettingsGroup* group, const std::string& title, const std::optional<std::string>& subtitle,
                            bool divider, QWidget* control) {
        titles_.push_back(title);
        group->addRow(new SettingsRow(title, subtitle, divider, control));
    };

    const bool trusted = environment_.permissions && environment_.permissions->accessibility();
    bring_ = switchBox(L("Bring windows to the display you click on"), "bringWindows");
    // clicked comes from the user and not from setChecked(), so a redraw writes nothing back to
    // the store.
    connect(bring_, &QCheckBox::clicked, this, [this](bool on) {
        setPreference("bringWindowsToClickedDisplay", on ? std::nullopt : std::optional<std::string>("false"));
    });
    QWidget* bringControl = bring_;
    if (!trusted) {
        auto* allow = new QPushButton(QString::fromStdString(L("Allow…")));
        connect(allow, &QPushButton::clicked, this, [permissions = environment_.permissions] {
            if (permissions) permissions->enableAccessibility();
        });
        bringControl = beside({allow, bring_}, 10);
    }
    add(windows, L("Bring windows to the display you click on"),
        trusted
            ? L("Click an app on the right display, and its window opens there.")
            : LF("%@. Until then, clicking an app just switches to it.", LF("Needs %@", environment_.permissionName)),
        true, bringControl);

    if (environment_.switcherStatus && environment_.chooseSwitcher) {
        switcher_ = new QComboBox;
        switcher_->setObjectName(QStringLiteral("switcherPicker"));
        switcher_->setAccessibleName(QString::fromStdString(L("Window switcher")));
        switcher_->addItem(QString::fromStdString(L("Alt+Tab — replaces the window manager’s")),
                           QStringLiteral("command"));
        switcher_->addItem(QString::fromStdString(statusOf(environment_).optionKeys), QStringLiteral("option"));
        // The separator takes index 2 and moves Off to index 3, so the handler reads the entry's
        // data instead of relying on positions.
        switcher_->insertSeparator(2);
        switcher_->addItem(QString::fromStdString(L("Off")), QStringLiteral("off"));
        // activated fires for a user's choice, not for setCurrentIndex() in refresh(). Off is
        // passed on as an empty optional, command and option as themselves.
        connect(switcher_, &QComboBox::activated, this, [this](int index) {
            const std::string value = switcher_->itemData(index).toString().toStdString();
            environment_.chooseSwitcher(value == "off" ? std::nullopt : std::optional<std::string>(value));
            // A choice that waits for the permission changes nothing the store announces.
            refresh();
        });
        add(windows, L("Window switcher"),
            L("Shows the windows on the display you’re using, and lets you look at the others."), true, switcher_);
        // A permission note gets a button and a contents note a fixed label; unavailable and taken
        // notes have text but no control.
        for (const Note& note : notesOf(environment_)) {
            QWidget* control = nullptr;
            if (note.kind == Note::Kind::permission) {
                auto* allow = new QPushButton(QString::fromStdString(L("Allow…")));
                connect(allow, &QPushButton::clicked, this, [permissions = environment_.permissions] {
                    if (permissions) permissions->enableAccessibility();
                });
                control = allow;
            } else if (note.kind == Note::Kind::contents) {
                // This desktop lets the application read window contents without asking.
                control = new StatusLabel(L("On"), true);
            }
            add(windows, note.title, note.subtitle, true, control);
        }
    }

    if (MinimizeToApplicationSetting* setting = environment_.minimizeToApplication) {
        minimize_ = switchBox(L("Minimize windows into application icon"), "minimizeToApplication");
        connect(minimize_, &QCheckBox::clicked, this, [setting](bool on) { setting->set(on); });
        add(windows, L("Minimize windows into application icon"),
            L("Minimized windows go into their app’s icon instead of their own tile on the Dock."), true, minimize_);
    }

    // Decides two things: whether the delay row exists, and whether the previews row above it is
    // given a divider.
    const bool previewsOn = prefs::windowPreviews(store.config().preferences);
    previews_ = switchBox(L("Window previews when you hover an app"), "windowPreviews");
    connect(previews_, &QCheckBox::clicked, this, [this](bool on) {
        setPreference("windowPreviews", on ? std::optional<std::string>("true") : std::nullopt);
    });
    add(windows, L("Window previews when you hover an app"), L("Previews stay in memory and are never saved."),
        previewsOn, previews_);
    if (previewsOn) {
        delay_ = new QSlider(Qt::Horizontal);
        delay_->setObjectName(QStringLiteral("previewDelay"));
        delay_->setRange(int(prefs::windowPreviewDelayMinimum * delaySteps),
                         int(prefs::windowPreviewDelayMaximum * delaySteps));
        delay_->setAccessibleName(QString::fromStdString(L("Preview delay")));
        delay_->setFixedWidth(130);
        connect(delay_, &QSlider::sliderPressed, this, [this] { delayGesture_->press(); });
        connect(delay_, &QSlider::sliderReleased, this, [this] { delayGesture_->release(); });
        connect(delay_, &QSlider::valueChanged, this, [this](int value) {
            // A change while the slider is not held, as from an arrow key, belongs to a key run
            // and has to open the gesture before the write that follows. The position is then
            // snapped: 57 gives 0.57, which steps to 0.55 and is stored as that text.
            if (!delay_->isSliderDown()) delayGesture_->key();
            const double stepped = GeneralPaneRules::steppedDelay(double(value) / delaySteps);
            setPreference("windowPreviewDelay", GeneralPaneRules::shortestText(stepped));
        });
        delayValue_ = settingsCaption({});
        delayValue_->setObjectName(QStringLiteral("previewDelayValue"));
        delayValue_->setFixedWidth(56);
        delayValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        add(windows, L("Preview delay"), L("How long the pointer rests on an app before its windows appear."), false,
            beside({settingsCaption(L("Short")), delay_, settingsCaption(L("Long")), delayValue_}, 8));
    }
    column->addWidget(windows);

    auto* startup = new SettingsGroup(L("Startup and shortcut"));
    if (environment_.loginEnabled && environment_.setLogin) {
        login_ = switchBox(L("Open at login"), "openAtLogin");
        // setLogin returns a failure text, or nothing when it worked. loginEnabled() is asked
        // again either way, so a change that did not take flips the switch back.
        connect(login_, &QCheckBox::clicked, this, [this, &store](bool on) {
            if (const std::optional<std::string> failure = environment_.setLogin(on)) store.setMessage(*failure);
            // The switch shows what the desktop really holds.
            const QSignalBlocker blocker(login_);
            login_->setChecked(environment_.loginEnabled());
        });
        add(startup, L("Open at login"), std::nullopt, true, login_);
    }
    shortcut_ = new ShortcutRecorder(store, environment_.shortcutRecording);
    add(startup, L("Show or hide all Docks"), L("Click to type a new shortcut: it needs Ctrl, Alt or Super."), false,
        shortcut_);
    column->addWidget(startup);

    layout_->addWidget(content);
    // Shown now, not when the layout gets to it: the window is fitted to it at once.
    content->show();
    // Held in a QPointer, so it turns null if the widget is destroyed elsewhere, and the next
    // refresh() then builds again.
    content_ = content;
}

// Rows come first and values second, because rebuild() creates the switches and the slider without
// setting their values. With unchanged keys the same widgets stay, and so do the focus and a drag
// under way.
void GeneralPane::refresh() {
    std::vector<std::string> keys = rowKeys();
    if (!content_ || keys != keys_) {
        keys_ = std::move(keys);
        rebuild();
    }
    const zavorovu::AppConfig& config = environment_.store.config();
    // Tolerates a null box, as rows may be absent, and blocks the box's signals so that a redraw
    // can't be taken for a user's change.
    const auto check = [](QCheckBox* box, bool on) {
        if (!box) return;
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    };
    check(bring_, config.bringWindowsToClickedDisplay());
    check(previews_, prefs::windowPreviews(config.preferences));
    if (switcher_) {
        const QSignalBlocker blocker(switcher_);
        // While a takeover waits for its permission this is command, even if the store holds
        // something else. A value no entry carries gives index -1 and leaves the picker blank.
        const std::string selected = GeneralPaneRules::switcherSelection(config, statusOf(environment_));
        switcher_->setCurrentIndex(switcher_->findData(QString::fromStdString(selected)));
    }
    if (MinimizeToApplicationSetting* setting = environment_.minimizeToApplication; setting && minimize_) {
        check(minimize_, setting->enabled());
        // The switch is locked while the setting is applying a change, so a second click can't
        // overlap it.
        minimize_->setEnabled(!setting->applying());
    }
    const double delay = prefs::windowPreviewDelay(config.preferences);
    // Setting the value during a drag would pull the handle from under the pointer to the stepped
    // position, as from 57 to 55. The caption below still follows.
    if (delay_ && !delay_->isSliderDown()) {
        const QSignalBlocker blocker(delay_);
        // Rounded rather than cut, since the product can fall just short: 1.15 * 100 is
        // 114.99999999999999 as a double, and a plain cast would give 114.
        delay_->setValue(int(std::lround(delay * delaySteps)));
    }
    if (delayValue_)
        delayValue_->setText(QString::fromStdString(LF("%@ s", QLocale().toString(delay, 'f', 2).toStdString())));
    if (login_) check(login_, environment_.loginEnabled());
    if (shortcut_) shortcut_->refresh();
}

}  // namespace veskadock
