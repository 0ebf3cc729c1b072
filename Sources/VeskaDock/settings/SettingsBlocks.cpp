/*
 * Builds the pieces of a settings page from Qt widgets and layouts: a titled group whose rounded
 * box stacks rows, a row with texts on the left and a control on the right, and a coloured status
 * line. Softer shades are the palette's text colour at a lower opacity. Widgets handed in become
 * children of the piece they are added to, through its layout, and are deleted with it.
 */
#include "VeskaDock/settings/SettingsBlocks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace veskadock {

namespace {

// The window's text colour at that opacity.
QColor primary(const QWidget& widget, double opacity) {
    QColor colour = widget.palette().color(QPalette::WindowText);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// The colour is worked out once, from the palette the label has at the call. The box and the
// dividers read theirs at each paint instead.
void secondaryText(QLabel& label) {
    QPalette palette = label.palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

// Works on a copy of the font, so the family is kept; the weight is replaced too, by Normal unless
// another is given.
QFont sized(QFont font, double points, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The rounded box behind a group's rows.
class GroupBox final : public QWidget {
public:
    GroupBox() { setObjectName(QStringLiteral("settingsGroupBox")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The outline is 0.5 wide and centred on the path, so it reaches 0.25 to either side. The
        // inset keeps it whole: in a box 100 wide the path runs from 0.25 to 99.75 and the stroke
        // from 0 to 100.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
        painter.fillPath(shape, primary(*this, 0.04));
        painter.setPen(QPen(primary(*this, 0.06), 0.5));
        painter.drawPath(shape);
    }
};

}  // namespace

// `rows_` is built on `box_`, and members are initialized in the order of their declaration, so
// `box_` has to be declared first.
SettingsGroup::SettingsGroup(const std::optional<std::string>& title, QWidget* parent)
    : QWidget(parent), box_(new GroupBox), rows_(new QVBoxLayout(box_)) {
    setObjectName(QStringLiteral("settingsGroup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (title) {
        title_ = new QLabel(QString::fromStdString(*title));
        title_->setObjectName(QStringLiteral("settingsGroupTitle"));
        title_->setFont(sized(title_->font(), 12, QFont::DemiBold));
        title_->setContentsMargins(4, 0, 4, 0);
        secondaryText(*title_);
        layout->addWidget(title_);
    }
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    layout->addWidget(box_);
}

// Rows stack from top to bottom in the order of the calls, with no spacing between them; a line
// between two rows is drawn by the row itself.
void SettingsGroup::addRow(QWidget* row) { rows_->addWidget(row); }

SettingsRow::SettingsRow(const std::string& title, const std::optional<std::string>& subtitle, bool divider,
                         QWidget* control, QWidget* parent)
    : QWidget(parent), title_(new QLabel(QString::fromStdString(title))), divider_(divider), control_(control) {
    setObjectName(QStringLiteral("settingsRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 9, 14, 9);
    layout->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_->setFont(sized(title_->font(), 13));
    texts->addWidget(title_);
    if (subtitle) {
        subtitle_ = new QLabel(QString::fromStdString(*subtitle));
        subtitle_->setFont(sized(subtitle_->font(), 11));
        subtitle_->setWordWrap(true);
        secondaryText(*subtitle_);
        texts->addWidget(subtitle_);
    }
    // The stretch of 1 gives spare width to the texts, which holds the control at the right edge.
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    // A row may have no control; the texts then take the whole width.
    if (control_) layout->addWidget(control_, 0, Qt::AlignVCenter | Qt::AlignRight);
    setMinimumHeight(40);
}

QString SettingsRow::title() const { return title_->text(); }
QString SettingsRow::subtitle() const { return subtitle_ ? subtitle_->text() : QString(); }

void SettingsRow::paintEvent(QPaintEvent*) {
    if (!divider_) return;
    QPainter painter(this);
    // The 14 matches the side margins of the row's layout, so the line starts where the texts do.
    // A row 460 wide and 40 high gets it from x 14 to 446, in the lowest half unit.
    painter.fillRect(QRectF(14, height() - 0.5, width() - 28, 0.5), primary(*this, 0.07));
}

StatusLabel::StatusLabel(const std::string& text, bool good, QWidget* parent) : QWidget(parent), good_(good) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* mark = new QLabel(good ? QStringLiteral("✓") : QStringLiteral("!"));
    auto* label = new QLabel(QString::fromStdString(text));
    // Mark and text share one font and colour, green when good and orange otherwise; the mark
    // itself differs too, so the state does not rest on colour alone.
    for (QLabel* part : {mark, label}) {
        part->setFont(sized(part->font(), 12));
        QPalette palette = part->palette();
        palette.setColor(QPalette::WindowText, good ? QColor(40, 160, 70) : QColor(230, 130, 20));
        part->setPalette(palette);
        layout->addWidget(part);
    }
}

}  // namespace veskadock
