#pragma once

#include <optional>
#include <string>

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace veskadock {

// A box of settings rows under an optional caption; rows stack without spacing.
class SettingsGroup final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsGroup(const std::optional<std::string>& title, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    QLabel* titleLabel() const { return title_; }
    QWidget* box() const { return box_; }

private:
    QLabel* title_ = nullptr;
    QWidget* box_;
    QVBoxLayout* rows_;
};

// One row: title and optional subtitle at the leading end, the control at the trailing
// end, at least 40 pt tall, and a line under it when `divider`.
class SettingsRow final : public QWidget {
    Q_OBJECT

public:
    SettingsRow(const std::string& title, const std::optional<std::string>& subtitle, bool divider, QWidget* control,
                QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    bool divider() const { return divider_; }
    QWidget* control() const { return control_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QLabel* subtitle_ = nullptr;
    bool divider_;
    QWidget* control_;
};

// A short status: a check when good, else a warning mark.
class StatusLabel final : public QWidget {
    Q_OBJECT

public:
    StatusLabel(const std::string& text, bool good, QWidget* parent = nullptr);
    bool good() const { return good_; }

private:
    bool good_;
};

}  // namespace veskadock
