#pragma once

#include <memory>
#include <string>

#include <QWidget>

class QLabel;

namespace zavorovu {
struct DiagnosticsExport;
}

namespace veskadock {

struct SettingsEnvironment;

// The About pane: the product, its version, the permissions and the diagnostics export.
class AboutPane final : public QWidget {
public:
    static constexpr const char* exportFileName = "Wharfline Diagnostics.json";

    explicit AboutPane(const SettingsEnvironment& environment, QWidget* parent = nullptr);

    // Shows the report read-only; Save asks where and writes it.
    void exportDiagnostics();
    // Writes the report; a failure shows the error line until a later write succeeds.
    bool save(const zavorovu::DiagnosticsExport& report, const std::string& path);
    QLabel* errorLine() const { return error_; }
    // Asks first; Uninstall hands the choice on, Cancel changes nothing.
    void uninstall();
    // Quits and starts again; a failure shows its line, and the application runs on.
    void relaunch();
    QLabel* relaunchError() const { return relaunchError_; }

private:
    const SettingsEnvironment& environment_;
    QLabel* error_;
    QLabel* relaunchError_;
};

}  // namespace veskadock
