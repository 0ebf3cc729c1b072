// Under the Chinese localization every text a user meets is Chinese: each English key the
// settings window, the status menu and the Dock menus look up has its entry in the
// shipped Chinese table, and no widget shows an English word that bypassed the lookup.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Platform/Bundle.h"
#include "VeskaDock/menus/DockMenuContent.h"
#include "VeskaDock/settings/SettingsView.h"
#include "VeskaDock/shell/ShellMenuModel.h"
#include "VeskaDockApp/settings/SettingsTestSupport.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

// The shipped Chinese tables, noting every English key they lack.
class RecordingChineseTable final : public zavorovu::LocalizationResources {
public:
    RecordingChineseTable()
        : bundle_(std::filesystem::path(WHARFLINE_SOURCE_DIR) / "Resources", {{"LANG", "zh_CN.UTF-8"}}) {}

    std::optional<std::string> localizedString(std::string_view key) const override {
        auto found = bundle_.localizedString(key);
        const QString text = QString::fromUtf8(key.data(), qsizetype(key.size()));
        const std::lock_guard lock(mutex_);
        if (found && text.contains(QLatin1Char('%')))
            formats_.emplace_back(QRegularExpression::escape(text).replace(filled, QStringLiteral(".*")));
        else if (!found && english(text))
            missing_.insert(text);
        return found;
    }
    std::optional<std::string> resourceData(std::string_view name, std::string_view extension) const override {
        return bundle_.resourceData(name, extension);
    }
    // A filled-in text is looked up whole before its format: only a miss that is no
    // filling of a format the table has counts.
    std::set<std::string> missing() const {
        const std::lock_guard lock(mutex_);
        std::set<std::string> keys;
        for (const QString& text : missing_) {
            const bool filling = std::any_of(formats_.begin(), formats_.end(), [&](const QString& format) {
                return QRegularExpression(QRegularExpression::anchoredPattern(format)).match(text).hasMatch();
            });
            if (!filling) keys.insert(text.toStdString());
        }
        return keys;
    }
    std::optional<std::string> localization() const { return bundle_.localization(); }

    // A text with a Latin word in it and no Chinese: English to a Chinese reader.
    static bool english(const QString& text) {
        static const QRegularExpression chinese(QStringLiteral("[\\x{3400}-\\x{9FFF}]"));
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
        return !chinese.match(text).hasMatch() && word.match(text).hasMatch();
    }

private:
    platform::Bundle bundle_;
    mutable std::mutex mutex_;
    mutable std::set<QString> missing_;
    mutable std::vector<QString> formats_;
    // "%@" and "%2$@" as `QRegularExpression::escape` writes them.
    static inline const QRegularExpression filled{QStringLiteral("\\\\%(\\d\\\\\\$)?\\\\@")};
};

class ChineseTextsTest : public SettingsTest {
protected:
    void SetUp() override {
        table = std::make_shared<RecordingChineseTable>();
        ASSERT_EQ(table->localization(), "zh-Hans");
        zavorovu::installLocalizationResources(table);
        zavorovu::AppConfig config = settledConfig(0);
        config.itemsMode = zavorovu::ItemsMode::separate;
        config.docks = {dockOn("A", "Main"), dockOn("B", "Side")};
        start(config);
    }
    void TearDown() override { zavorovu::installLocalizationResources(nullptr); }

    void settle() {
        for (int turn = 0; turn < 3; ++turn) {
            scheduler.advance(0);
            QCoreApplication::processEvents();
        }
    }

    // What the widgets under `root` show as text, where it reads as English.
    static std::set<std::string> englishWidgetTexts(const QWidget& root) {
        // Names that stay as they are in every language.
        static const QRegularExpression names(
            QStringLiteral("\\b(Dock|Docks|Wharfline|Alt|Tab|Ctrl|Super|Shift|Main|Side|Files|Display [AB])\\b"));
        std::set<std::string> found;
        const auto look = [&](QString text) {
            text.remove(names);
            if (RecordingChineseTable::english(text)) found.insert(text.toStdString());
        };
        for (const QWidget* widget : root.findChildren<QWidget*>()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget)) look(label->text());
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) look(button->text());
            if (const auto* box = qobject_cast<const QComboBox*>(widget))
                for (int row = 0; row < box->count(); ++row) look(box->itemText(row));
            look(widget->accessibleName());
            look(widget->toolTip());
        }
        return found;
    }

    std::shared_ptr<RecordingChineseTable> table;
};

TEST_F(ChineseTextsTest, EveryPaneAndMenuReadsChinese) {
    SettingsSelection selection;
    SettingsView view(*environment, selection, nullptr);
    for (const SettingsPane pane : {SettingsPane::docks, SettingsPane::general, SettingsPane::about}) {
        selection.select(pane);
        settle();
        EXPECT_EQ(englishWidgetTexts(view), std::set<std::string>()) << "pane " << int(pane);
    }

    for (const bool hidden : {false, true}) {
        ShellMenuState state;
        state.displayName = "Wharfline";
        state.canCheckForUpdates = true;
        state.globallyHidden = hidden;
        state.docksHiddenOneByOne = hidden;
        state.offersShowSystemDock = hidden;
        (void)ShellMenuModel::mainMenu(state);
        (void)ShellMenuModel::statusMenu(state);
    }
    for (const zavorovu::DockConfig& dock : store->config().docks) {
        const dockMenuContent::Inputs inputs{*store, uuids, dock, dock.displayIDs.front(), [] {}};
        (void)dockMenuContent::backgroundMenu(inputs);
        (void)dockMenuContent::operationsMenu(inputs);
    }
    EXPECT_EQ(table->missing(), std::set<std::string>()) << "English keys the Chinese table lacks";
}

}  // namespace
}  // namespace veskadock::test
