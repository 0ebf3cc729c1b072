#pragma once

#include <memory>

#include <QWidget>

#include "VeskaDock/shell/WelcomeFlow.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace veskadock {

class PermissionService;

// The welcome flow's view: the step's content in a column, a divider and the footer with
// the step label, "Back" and the primary button, which Return presses. Rebuilt from the
// flow after every choice, so the plan always matches the displays.
class WelcomeWidget final : public QWidget {
public:
    // `permissions`: the window-control permission the flow asks for; none: no such row.
    WelcomeWidget(WelcomeFlow& flow, PermissionService* permissions, QWidget* parent = nullptr);

    // Reads the flow again (after a display change, or a choice).
    void refresh();
    QPushButton* primaryButton() const { return primary_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildDisplaysStep();
    void buildLayoutStep();
    void press();

    WelcomeFlow& flow_;
    PermissionService* permissions_;
    QWidget* page_ = nullptr;
    QVBoxLayout* pageLayout_ = nullptr;
    QLabel* stepLabel_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* primary_ = nullptr;
};

}  // namespace veskadock
