#pragma once

#include <QWidget>

class QLabel;

namespace veskadock {

// A placeholder for an empty list: a symbol, a title and a description, centred in all
// the room it is given.
class VeskaEmptyState final : public QWidget {
    Q_OBJECT

public:
    VeskaEmptyState(const QString& title, const QIcon& symbol, const QString& description, QWidget* parent = nullptr);

    QString title() const;
    QString description() const;

private:
    QLabel* symbol_;
    QLabel* title_;
    QLabel* description_;
};

}  // namespace veskadock
