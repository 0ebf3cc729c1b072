#include "VeskaDock/switcher/SwitcherAccessibility.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include "VeskaDock/switcher/SwitcherPanelView.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

std::string switcherCardLabel(const SwitcherWindow& window) {
    std::vector<std::string> parts{window.title, window.appName};
    if (window.state) {
        switch (*window.state) {
            case SwitcherWindowState::minimized: parts.push_back(L("Minimized")); break;
            case SwitcherWindowState::hidden: parts.push_back(L("Hidden")); break;
            case SwitcherWindowState::fullScreen: parts.push_back(L("Full screen")); break;
        }
    }
    std::string label;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!label.empty()) label += ", ";
        label += part;
    }
    return label;
}

std::string switcherMoreLabel(int count, const std::string& displayName) {
    return LF("%@ more windows on %@", {std::to_string(count), displayName});
}

std::string switcherTileLabel(int number, const std::string& displayName) {
    return LF("Display %@, %@", {std::to_string(number), displayName});
}

std::string switcherKeyLabel(const std::vector<std::string>& keys, const std::string& label) {
    std::string joined;
    for (const std::string& key : keys) joined += key + " ";
    return joined + label;
}

std::string switcherInlineKeyLabel(const std::string& format, const std::string& key) {
    std::string label;
    std::size_t from = 0;
    for (std::size_t at = format.find("%@"); at != std::string::npos; at = format.find("%@", from)) {
        label += format.substr(from, at - from) + key;
        from = at + 2;
    }
    return label + format.substr(from);
}

std::string switcherChipLabel(const SwitcherLayout::Chip& chip) {
    if (chip.after) return chip.text + (chip.keys.empty() ? std::string() : chip.keys.front()) + *chip.after;
    if (chip.range && chip.keys.size() == 2) return chip.keys[0] + "\u2013" + chip.keys[1] + " " + chip.text;
    if (chip.keys.empty()) return chip.text;
    return switcherKeyLabel(chip.keys, chip.text);
}

std::vector<SwitcherAccessibleElement> switcherAccessibleElements(const SwitcherViewModel& model,
                                                                  const SwitcherPanelHits& hits) {
    using Role = SwitcherAccessibleElement::Role;
    std::vector<SwitcherAccessibleElement> elements;
    if (!model.state) return elements;
    const SwitcherState& state = *model.state;
    if (hits.search)
        elements.push_back({Role::searchField, L("Search windows on every display"), state.query, *hits.search});
    for (const auto& [name, frame] : hits.hints) elements.push_back({Role::label, name, {}, frame});
    for (const auto& [id, frame] : hits.tiles)
        if (const SwitcherDisplay* display = state.display(id))
            elements.push_back({Role::tile, switcherTileLabel(display->number, display->name), {}, frame});
    const std::vector<SwitcherItem> items = state.items();
    for (const auto& [index, frame] : hits.cards) {
        if (index < 0 || index >= static_cast<int>(items.size())) continue;
        const SwitcherItem& item = items[static_cast<std::size_t>(index)];
        const SwitcherDisplay* display = state.display(item.display);
        std::string name = item.window ? switcherCardLabel(*item.window)
                                       : switcherMoreLabel(item.more, display ? display->shortName : std::string());
        elements.push_back({Role::button, std::move(name), {}, frame, index == state.selection});
    }
    for (const auto& [name, frame] : hits.footerKeys) elements.push_back({Role::label, name, {}, frame});
    if (hits.contentsNote) elements.push_back({Role::button, L("Turn On\u2026"), {}, *hits.contentsNote});
    for (const auto& [id, frame] : hits.targets)
        if (const SwitcherDisplay* display = state.display(id))
            elements.push_back({Role::button, display->name, {}, frame});
    return elements;
}

namespace {

// One element of the switcher, read anew from its window at every question.
class AccessibleElement final : public QAccessibleInterface {
public:
    AccessibleElement(QWidget* window, int index) : window_(window), index_(index) {}

    bool isValid() const override { return window_ && element().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        const auto found = element();
        if (!found) return {};
        if (kind == QAccessible::Name) return QString::fromStdString(found->name);
        if (kind == QAccessible::Value) return QString::fromStdString(found->value);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto found = element();
        if (!found || !window_) return {};
        const QRect local = found->frame.toAlignedRect();
        return QRect(window_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        const auto found = element();
        if (!found) return QAccessible::NoRole;
        switch (found->role) {
            case SwitcherAccessibleElement::Role::button: return QAccessible::Button;
            case SwitcherAccessibleElement::Role::searchField: return QAccessible::EditableText;
            case SwitcherAccessibleElement::Role::tile: return QAccessible::Grouping;
            case SwitcherAccessibleElement::Role::label: return QAccessible::StaticText;
        }
        return QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State made;
        const auto found = element();
        if (!found) {
            made.invalid = true;
            return made;
        }
        if (found->role == SwitcherAccessibleElement::Role::button) {
            made.selectable = true;
            made.selected = found->selected;
            made.focusable = true;
            made.focused = found->selected;
        }
        if (found->role == SwitcherAccessibleElement::Role::label) made.readOnly = true;
        if (found->role == SwitcherAccessibleElement::Role::searchField) {
            made.editable = true;
            made.focused = true;
        }
        return made;
    }

private:
    std::optional<SwitcherAccessibleElement> element() const {
        const auto* source = dynamic_cast<const SwitcherAccessibleSource*>(window_.data());
        if (!source) return std::nullopt;
        std::vector<SwitcherAccessibleElement> elements = source->accessibleElements();
        if (index_ < 0 || index_ >= static_cast<int>(elements.size())) return std::nullopt;
        return std::move(elements[static_cast<std::size_t>(index_)]);
    }

    QPointer<QWidget> window_;
    int index_;
};

// The switcher's window: one container whose children are its elements.
class AccessibleWindow final : public QAccessibleWidget {
public:
    explicit AccessibleWindow(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
    ~AccessibleWindow() override {
        for (const QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            const auto* source = dynamic_cast<const SwitcherAccessibleSource*>(widget());
            const std::string own = source ? source->accessibleName() : std::string();
            return QString::fromStdString(own.empty() ? L("Switch windows") : own);
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return static_cast<int>(elements().size()); }
    // The selected card holds the focus while the switcher is up.
    QAccessibleInterface* focusChild() const override {
        const auto found = elements();
        for (std::size_t index = 0; index < found.size(); ++index)
            if (found[index].selected) return child(static_cast<int>(index));
        return nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (static_cast<int>(children_.size()) <= index)
            children_.push_back(QAccessible::registerAccessibleInterface(
                new AccessibleElement(widget(), static_cast<int>(children_.size()))));
        return QAccessible::accessibleInterface(children_[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t index = 0; index < children_.size(); ++index)
            if (QAccessible::accessibleInterface(children_[index]) == child) return static_cast<int>(index);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const auto found = elements();
        for (std::size_t index = 0; index < found.size(); ++index)
            if (found[index].frame.contains(local)) return child(static_cast<int>(index));
        return nullptr;
    }

private:
    std::vector<SwitcherAccessibleElement> elements() const {
        const auto* source = dynamic_cast<const SwitcherAccessibleSource*>(widget());
        return source ? source->accessibleElements() : std::vector<SwitcherAccessibleElement>{};
    }

    mutable std::vector<QAccessible::Id> children_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !dynamic_cast<SwitcherAccessibleSource*>(widget)) return nullptr;
    return new AccessibleWindow(widget);
}

}  // namespace

void announceSwitcherSelection(QWidget* window, const std::function<void(QAccessibleEvent*)>& send) {
    const auto* source = dynamic_cast<const SwitcherAccessibleSource*>(window);
    QAccessibleInterface* container = source ? QAccessible::queryAccessibleInterface(window) : nullptr;
    if (!container) return;
    const std::vector<SwitcherAccessibleElement> elements = source->accessibleElements();
    const auto selected = std::find_if(elements.begin(), elements.end(),
                                       [](const SwitcherAccessibleElement& element) { return element.selected; });
    if (selected == elements.end()) return;
    QAccessibleInterface* card = container->child(static_cast<int>(selected - elements.begin()));
    if (!card) return;
    QAccessibleEvent focus(card, QAccessible::Focus);
    QAccessibleEvent selection(card, QAccessible::Selection);
    for (QAccessibleEvent* event : {&focus, &selection}) {
        if (send)
            send(event);
        else
            QAccessible::updateAccessibility(event);
    }
}

void installSwitcherAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace veskadock
