#include "VeskaDock/switcher/SwitcherHints.h"

#include "VeskaDock/switcher/SwitcherState.h"

#include <algorithm>
#include <cmath>

namespace veskadock {

namespace {

using Hint = SwitcherHint;
using Footer = SwitcherFooterItem;

const SwitcherItem* itemAt(const std::vector<SwitcherItem>& items, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(index)];
}

}  // namespace

std::vector<SwitcherHint> SwitcherState::hints() const {
    if (sendPick) return {Hint::of(Hint::Kind::pickDisplay)};
    const int displayCount = static_cast<int>(displays.size());
    std::vector<SwitcherHint> hints;

    if (mode == SwitcherMode::map) {
        hints.push_back(Hint::of(Hint::Kind::move));
        if (displayCount > 2) hints.push_back(Hint::openDisplayNumbers(displayCount));
        const auto item = selected();
        if (item && item->display != here && display(item->display)) {
            hints.push_back(Hint::mapReturn(shortName(item->display)));
        } else {
            hints.push_back(Hint::mapReturn(std::nullopt));
        }
        return hints;
    }

    if (mode == SwitcherMode::search) {
        const auto cells = items();
        const auto windows =
            std::count_if(cells.begin(), cells.end(), [](const SwitcherItem& cell) { return cell.window.has_value(); });
        return {Hint::matches(static_cast<int>(windows), windowCount())};
    }

    const auto count = static_cast<int>(items().size());
    int rows = 1;
    int row = 0;
    if (count > 0) {
        const auto grid = SwitcherStripGeometry::layout(count, maxInnerWidth);
        rows = grid.rows;
        if (rows >= 2) hints.push_back(Hint::of(Hint::Kind::rows));
        row = static_cast<int>(std::floor(static_cast<double>(selection) / std::max(grid.columns, 1)));
    }
    const bool firstRow = row == 0;
    const bool lastRow = row == rows - 1;

    if (features.has(SwitcherFeature::jump)) {
        const auto up = neighbor(view, -1);
        const auto down = neighbor(view, 1);
        if (up && down && *up == *down) {
            if (firstRow && rows == 1) {
                hints.push_back(Hint::aboveAndBelow(shortName(*up)));
            } else if (firstRow) {
                hints.push_back(Hint::above(shortName(*up)));
            } else if (lastRow) {
                hints.push_back(Hint::below(shortName(*down)));
            }
        } else {
            if (up && firstRow) hints.push_back(Hint::above(shortName(*up)));
            if (down && lastRow) hints.push_back(Hint::below(shortName(*down)));
        }
        if (displayCount >= 2) {
            const bool someElsewhere = std::any_of(displays.begin(), displays.end(), [&](const SwitcherDisplay& other) {
                return other.id != view && other.id != up && other.id != down;
            });
            // With two displays in one row, Up or Down already reaches the other one.
            if (someElsewhere || !(displayCount == 2 && rows == 1)) {
                hints.push_back(Hint::displayNumbers(displayCount));
            }
        }
    }
    if (features.has(SwitcherFeature::map) && displayCount >= 2) hints.push_back(Hint::of(Hint::Kind::allDisplays));
    if (features.has(SwitcherFeature::search)) hints.push_back(Hint::of(Hint::Kind::search));
    return hints;
}

std::vector<SwitcherFooterItem> SwitcherState::footer() const {
    const auto cells = items();
    const SwitcherItem* item = itemAt(cells, selection);
    const bool move = features.has(SwitcherFeature::move);

    if (sendPick && item && item->window) {
        std::vector<SwitcherSendTarget> targets;
        for (const auto& other : displays) {
            if (other.id != here) targets.push_back({other.id, other.number, other.shortName});
        }
        return {Footer::sendPicker(item->window->title, std::move(targets)), Footer::of(Footer::Kind::cancel)};
    }

    std::vector<SwitcherFooterItem> footer;
    if (mode == SwitcherMode::search) {
        if (cells.size() >= 2) footer.push_back(Footer::of(Footer::Kind::tabNext));
        if (!cells.empty()) footer.push_back(Footer::of(Footer::Kind::returnSwitch));
        if (item && item->display != here && move) footer.push_back(Footer::of(Footer::Kind::shiftReturnBring));
        footer.push_back(Footer::of(Footer::Kind::back));
        return footer;
    }

    if (!item) return {Footer::of(Footer::Kind::close)};
    if (!item->window) return {Footer::openDisplay(shortName(item->display)), Footer::of(Footer::Kind::close)};

    const auto& window = *item->window;
    if (item->display == here) {
        if (window.state == SwitcherWindowState::hidden) footer.push_back(Footer::of(Footer::Kind::releaseToShow));
        if (window.state == SwitcherWindowState::minimized)
            footer.push_back(Footer::of(Footer::Kind::releaseToRestore));
        if (move && displays.size() >= 2) {
            std::optional<std::string> target;
            if (const auto other = onlyOtherDisplay(); other && display(*other)) target = shortName(*other);
            footer.push_back(Footer::sendTo(std::move(target)));
        }
    } else {
        footer.push_back(Footer::of(Footer::Kind::releaseToSwitchThere));
        if (move) footer.push_back(Footer::of(Footer::Kind::bringHere));
    }
    footer.push_back(Footer::of(Footer::Kind::closeWindow));
    footer.push_back(Footer::quit(window.appName));
    return footer;
}

}  // namespace veskadock
