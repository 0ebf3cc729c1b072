#pragma once

#include <string>
#include <vector>

#include <QRectF>

namespace veskadock {

// One thing a screen reader names inside a custom-drawn widget: a switcher card, a display's
// tile, the search field, a button, a key hint, or a Dock's icon.
struct AccessibleElement {
    enum class Role { button, searchField, tile, label };
    Role role = Role::button;
    std::string name;
    // The search field's text.
    std::string value;
    // In the window's own points.
    QRectF frame;
    bool selected = false;

    friend bool operator==(const AccessibleElement&, const AccessibleElement&) = default;
};

// A widget that shows the switcher, or a Dock's icons, and names its elements.
class AccessibleSource {
public:
    virtual ~AccessibleSource() = default;
    virtual std::vector<AccessibleElement> accessibleElements() const = 0;
    // The container's own name; empty: "Switch windows".
    virtual std::string accessibleName() const { return {}; }
};

// Lets the accessibility of Qt find an `AccessibleSource` widget as one container (labelled
// "Switch windows" unless it names itself) with its elements as children. Once per process
// is enough.
void installAccessibleSources();

}  // namespace veskadock
