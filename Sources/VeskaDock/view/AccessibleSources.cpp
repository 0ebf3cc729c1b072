/*
 * Gives assistive technology a tree of elements for widgets that implement AccessibleSource,
 * though those elements are not QObjects. The installed factory wraps such a widget in a
 * container, which creates one child interface per list position when first asked. Container and
 * children hold no copy of the elements: each question fetches the widget's current list, so
 * answers follow its changes without any notification here. Install the factory before Qt first
 * queries such a widget, because Qt caches the interface it made for an object.
 */
#include "VeskaDock/view/AccessibleSources.h"

#include <optional>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;

namespace {

// One element of a source, read anew from its window at every question.
class ElementInterface final : public QAccessibleInterface {
public:
    // The index is a position, not an identity: when the source's list changes, the same interface
    // describes whatever now stands there.
    ElementInterface(QWidget* window, int index) : window_(window), index_(index) {}

    // Turns false when the widget is destroyed or its list gets too short: index 3 needs at least
    // four elements.
    bool isValid() const override { return window_ && element().has_value(); }
    // With no QObject to be found by, an element is known to Qt only through the id that
    // AccessibleWindow::child registers.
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
        // Rounds outward to whole pixels: x 10.4 with width 20.2 ends at 30.6, giving x 10 and
        // width 21. Only the corner needs mapping, since the size is the same in global
        // coordinates.
        const QRect local = found->frame.toAlignedRect();
        return QRect(window_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        const auto found = element();
        if (!found) return QAccessible::NoRole;
        switch (found->role) {
            case AccessibleElement::Role::button: return QAccessible::Button;
            case AccessibleElement::Role::searchField: return QAccessible::EditableText;
            case AccessibleElement::Role::tile: return QAccessible::Grouping;
            case AccessibleElement::Role::label: return QAccessible::StaticText;
        }
        return QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State made;
        // Read once, so all flags below describe the same snapshot of the element.
        const auto found = element();
        if (!found) {
            made.invalid = true;
            return made;
        }
        if (found->role == AccessibleElement::Role::button) {
            made.selectable = true;
            made.selected = found->selected;
            made.focusable = true;
            // Selection stands in for keyboard focus, matching the child that
            // AccessibleWindow::focusChild reports.
            made.focused = found->selected;
        }
        if (found->role == AccessibleElement::Role::label) made.readOnly = true;
        if (found->role == AccessibleElement::Role::searchField) {
            made.editable = true;
            made.focused = true;
        }
        return made;
    }

private:
    std::optional<AccessibleElement> element() const {
        // The cast of a null pointer is null, so a destroyed widget ends here too.
        const auto* source = dynamic_cast<const AccessibleSource*>(window_.data());
        if (!source) return std::nullopt;
        std::vector<AccessibleElement> elements = source->accessibleElements();
        if (index_ < 0 || index_ >= static_cast<int>(elements.size())) return std::nullopt;
        // The vector is this call's own, so moving an element out leaves the source untouched.
        return std::move(elements[static_cast<std::size_t>(index_)]);
    }

    QPointer<QWidget> window_;
    int index_;
};

// A source's widget: one container whose children are its elements.
class AccessibleWindow final : public QAccessibleWidget {
public:
    explicit AccessibleWindow(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
    // The children have no QObject whose destruction would make Qt drop them, so their
    // registrations and interfaces are released here.
    ~AccessibleWindow() override {
        for (const QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            const auto* source = dynamic_cast<const AccessibleSource*>(widget());
            const std::string own = source ? source->accessibleName() : std::string();
            return QString::fromStdString(own.empty() ? L("Switch windows") : own);
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return static_cast<int>(elements().size()); }
    // The selected card holds the focus while the switcher is up.
    QAccessibleInterface* focusChild() const override {
        // The first selected element wins. child() fetches the list again and checks the index
        // against it, so this may still give null.
        const auto found = elements();
        for (std::size_t index = 0; index < found.size(); ++index)
            if (found[index].selected) return child(static_cast<int>(index));
        return nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        // The limit is the current list, not the cache. If five elements shrink to three, child(4)
        // gives null, but its id stays and serves again once the list regrows.
        if (index < 0 || index >= childCount()) return nullptr;
        // Fills every gap up to the index, so that a place in children_ equals the element index:
        // child(4) on an empty cache registers 0 to 4.
        while (static_cast<int>(children_.size()) <= index)
            children_.push_back(QAccessible::registerAccessibleInterface(
                new ElementInterface(widget(), static_cast<int>(children_.size()))));
        return QAccessible::accessibleInterface(children_[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Looks only among children already created and creates none; the pointers can be compared
        // because Qt returns the same registered interface for an id.
        for (std::size_t index = 0; index < children_.size(); ++index)
            if (QAccessible::accessibleInterface(children_[index]) == child) return static_cast<int>(index);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const auto found = elements();
        // Where frames overlap, the earlier element in the list wins; a point outside all of them
        // gives null.
        for (std::size_t index = 0; index < found.size(); ++index)
            if (found[index].frame.contains(local)) return child(static_cast<int>(index));
        return nullptr;
    }

private:
    std::vector<AccessibleElement> elements() const {
        const auto* source = dynamic_cast<const AccessibleSource*>(widget());
        return source ? source->accessibleElements() : std::vector<AccessibleElement>{};
    }

    // Mutable because the const child() fills it on demand. It only grows, and the ids are
    // released in the destructor.
    mutable std::vector<QAccessible::Id> children_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Null leaves the object to Qt's other factories. The class name is ignored because the cast
    // alone decides, which covers any widget that also inherits AccessibleSource.
    if (!widget || !dynamic_cast<AccessibleSource*>(widget)) return nullptr;
    return new AccessibleWindow(widget);
}

}  // namespace

void installAccessibleSources() {
    // The static's initializer runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace veskadock
