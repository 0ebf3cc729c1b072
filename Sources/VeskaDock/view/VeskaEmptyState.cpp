/*
 * Stacks three labels in a column centred by equal stretches, and reads the title and description
 * back from the labels themselves, so no second copy of the text is kept.
 */
#include "VeskaDock/view/VeskaEmptyState.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace veskadock {

// The labels start without a parent; adding them to this widget's layout below makes the widget
// their owner, so nothing deletes them by hand.
VeskaEmptyState::VeskaEmptyState(const QString& title, const QIcon& symbol, const QString& description, QWidget* parent)
    : QWidget(parent), symbol_(new QLabel), title_(new QLabel(title)), description_(new QLabel(description)) {
    setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addStretch(1);
    symbol_->setPixmap(symbol.pixmap(38, 38));
    symbol_->setAlignment(Qt::AlignCenter);
    QFont heading = title_->font();
    heading.setPointSizeF(17);
    heading.setWeight(QFont::DemiBold);
    title_->setFont(heading);
    title_->setAlignment(Qt::AlignCenter);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    QPalette secondary = description_->palette();
    // Borrowing the palette's placeholder colour keeps the secondary text dimmer than the title
    // under whichever palette is in force at construction.
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    description_->setPalette(secondary);
    symbol_->setPalette(secondary);
    for (QLabel* label : {symbol_, title_, description_}) layout->addWidget(label);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString VeskaEmptyState::title() const { return title_->text(); }
QString VeskaEmptyState::description() const { return description_->text(); }

}  // namespace veskadock
