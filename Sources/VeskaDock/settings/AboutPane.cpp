/*
 * Builds the settings pane that shows the version, two permission rows and a line of link buttons,
 * and runs the actions behind those buttons. The constructor looks at which callbacks the
 * environment holds and creates a button only for an action it can carry out; each click then
 * leads to the method that calls that callback. Exporting passes through a preview and a file
 * chooser before the write, and uninstalling through a confirmation. Failed relaunches and failed
 * writes are reported in two labels that are created hidden and afterwards only shown or hidden.
 */
#include "VeskaDock/settings/AboutPane.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "VeskaDock/settings/SettingsBlocks.h"
#include "VeskaDock/settings/SettingsEnvironment.h"
#include "ZavoRovu/diagnostics/DiagnosticsExport.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

namespace {

// The button is returned without a parent; the layout it is added to gives it one, and with that
// an owner. The name is read as Latin-1, so it has to stay within that range, while the text may
// be any UTF-8.
QPushButton* linkButton(const std::string& text, const char* name) {
    auto* button = new QPushButton(QString::fromStdString(text));
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPointSize(10);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 2px 0; }"));
    return button;
}

}  // namespace

AboutPane::AboutPane(const SettingsEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment), error_(new QLabel), relaunchError_(new QLabel) {
    setObjectName(QStringLiteral("aboutPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* group = new SettingsGroup(std::nullopt);
    group->addRow(new SettingsRow(environment.productName, LF("Version %@", environment.version), false, nullptr));
    layout->addWidget(group);
    // This desktop grants both without asking: the rows say so rather than offer a button.
    auto* permissions = new SettingsGroup(L("Permissions"));
    permissions->addRow(new SettingsRow(
        environment.permissionName.empty() ? L("Window control") : environment.permissionName,
        L("Moving and focusing windows on the display you click on."), true, new StatusLabel(L("Allowed"), true)));
    permissions->addRow(new SettingsRow(L("Window contents"), L("Window previews and the switcher’s cards."), false,
                                        new StatusLabel(L("Allowed"), true)));
    layout->addWidget(permissions);

    // The line appears for a report or a relaunch callback. Uninstalling is offered only next to
    // the export button: with relaunch and uninstall set but no report, the relaunch button stands
    // alone.
    if (environment.diagnosticsReport || environment.relaunch) {
        auto* actions = new QHBoxLayout;
        actions->setContentsMargins(4, 0, 4, 0);
        actions->setSpacing(20);
        if (environment.diagnosticsReport) {
            QPushButton* exporting = linkButton(L("Export Diagnostics…"), "exportDiagnostics");
            connect(exporting, &QPushButton::clicked, this, [this] { exportDiagnostics(); });
            actions->addWidget(exporting);
        }
        if (environment.diagnosticsReport && environment.uninstall) {
            QPushButton* uninstalling = linkButton(L("Uninstall Wharfline…"), "uninstall");
            connect(uninstalling, &QPushButton::clicked, this, [this] { uninstall(); });
            actions->addWidget(uninstalling);
        }
        if (environment.relaunch) {
            QPushButton* relaunching = linkButton(L("Relaunch Wharfline"), "relaunch");
            connect(relaunching, &QPushButton::clicked, this, [this] { relaunch(); });
            actions->addWidget(relaunching);
        }
        // The stretch takes the spare width, so the buttons stay together at the leading edge
        // instead of spreading out.
        actions->addStretch(1);
        layout->addLayout(actions);
    }
    error_->setObjectName(QStringLiteral("diagnosticsError"));
    error_->setText(
        QString::fromStdString(L("Couldn’t save the diagnostics file. Choose another location and try again.")));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #d70015;"));
    // An explicit hide outlasts the pane being shown; without it the label would appear along with
    // its parent.
    error_->hide();
    layout->addWidget(error_);
    relaunchError_->setObjectName(QStringLiteral("relaunchError"));
    relaunchError_->setText(QString::fromStdString(L("Couldn’t relaunch Wharfline. Quit it and open it again.")));
    relaunchError_->setWordWrap(true);
    relaunchError_->setStyleSheet(QStringLiteral("color: #d70015;"));
    relaunchError_->hide();
    layout->addWidget(relaunchError_);
}

void AboutPane::relaunch() {
    if (!environment_.relaunch) return;
    // The callback returns whether the relaunch succeeded: false shows the message, and true
    // clears one left by an earlier attempt.
    relaunchError_->setVisible(!environment_.relaunch());
}

// Turns a failed write into the visible message and a false result. Only exceptions derived from
// std::exception are handled here; others pass on to the caller. A successful write hides the
// message of an earlier failure.
bool AboutPane::save(const zavorovu::DiagnosticsExport& report, const std::string& path) {
    try {
        report.write(path);
    } catch (const std::exception&) {
        error_->show();
        return false;
    }
    error_->hide();
    return true;
}

void AboutPane::uninstall() {
    if (!environment_.uninstall) return;
    QMessageBox alert(window());
    alert.setObjectName(QStringLiteral("uninstallAlert"));
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QString::fromStdString(L("Uninstall Wharfline?")));
    alert.setInformativeText(QString::fromStdString(L(
        "Wharfline will stop opening at login and quit. Then remove Wharfline with the tool you installed it with.")));
    // Stays null when the question about settings isn't asked, which the final call must tell
    // apart from an unticked box.
    QCheckBox* removeSettings = nullptr;
    if (environment_.uninstallRemovesSettings && environment_.uninstallRemovesSettings()) {
        removeSettings = new QCheckBox(QString::fromStdString(L("Also remove my Dock settings")));
        removeSettings->setChecked(true);
        // The message box takes ownership of the check box, so the pointer is good for as long as
        // alert lives, which includes the read after exec.
        alert.setCheckBox(removeSettings);
    }
    QPushButton* confirm = alert.addButton(QString::fromStdString(L("Uninstall")), QMessageBox::DestructiveRole);
    alert.addButton(QString::fromStdString(L("Cancel")), QMessageBox::RejectRole);
    alert.setDefaultButton(confirm);
    alert.exec();
    // Escape and closing the box count as the reject button, so anything but an explicit
    // confirmation leaves without calling the callback.
    if (alert.clickedButton() != confirm) return;
    // Three outcomes reach the callback: true for a ticked box, false for an unticked one, and
    // nullopt when no box was offered.
    environment_.uninstall(removeSettings ? std::optional<bool>(removeSettings->isChecked()) : std::nullopt);
}

// One report object is held across both modal dialogs and serves the preview as well as the write.
// A null report, or a cancel in either dialog, ends the export without a message and leaves an
// earlier error label as it was.
void AboutPane::exportDiagnostics() {
    if (!environment_.diagnosticsReport) return;
    // Gathered when asked: what the user reads is what gets written.
    const std::shared_ptr<const zavorovu::DiagnosticsExport> report = environment_.diagnosticsReport();
    if (!report) return;

    QDialog preview(window());
    preview.setObjectName(QStringLiteral("diagnosticsPreview"));
    preview.setWindowTitle(QString::fromStdString(L("Diagnostics")));
    auto* column = new QVBoxLayout(&preview);
    auto* note = new QLabel(QString::fromStdString(
        L("This is everything the file holds. It names no Dock, item or file; displays are shown by a code that "
          "changes with each export.")));
    note->setWordWrap(true);
    column->addWidget(note);
    auto* text = new QPlainTextEdit(QString::fromStdString(report->text()));
    text->setObjectName(QStringLiteral("diagnosticsText"));
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setMinimumSize(460, 360);
    column->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox;
    QPushButton* saving = buttons->addButton(QString::fromStdString(L("Save…")), QDialogButtonBox::AcceptRole);
    saving->setObjectName(QStringLiteral("saveDiagnostics"));
    saving->setDefault(true);
    buttons->addButton(QString::fromStdString(L("Cancel")), QDialogButtonBox::RejectRole);
    // The button box only emits signals; these two connections are what close the preview and set
    // the result tested below.
    connect(buttons, &QDialogButtonBox::accepted, &preview, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &preview, &QDialog::reject);
    column->addWidget(buttons);
    if (preview.exec() != QDialog::Accepted) return;

    QFileDialog chooser(window(), QString::fromStdString(L("Export Diagnostics")));
    chooser.setObjectName(QStringLiteral("diagnosticsSavePanel"));
    chooser.setOption(QFileDialog::DontUseNativeDialog, true);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setNameFilter(QStringLiteral("JSON (*.json)"));
    // A name typed without an extension gets this one: "report" is saved as "report.json".
    chooser.setDefaultSuffix(QStringLiteral("json"));
    if (!environment_.homeFolder.empty()) chooser.setDirectory(QString::fromStdString(environment_.homeFolder));
    chooser.selectFile(QString::fromLatin1(exportFileName));
    // The empty check protects the front() call below, which is undefined on an empty list.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    // The result can be dropped because save has already updated the error label.
    save(*report, chooser.selectedFiles().front().toStdString());
}

}  // namespace veskadock
