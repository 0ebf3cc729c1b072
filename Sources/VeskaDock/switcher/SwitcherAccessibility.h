#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VeskaDock/switcher/SwitcherLayout.h"
#include "VeskaDock/switcher/SwitcherState.h"
#include "VeskaDock/view/AccessibleSources.h"

class QAccessibleEvent;
class QWidget;

namespace veskadock {

struct SwitcherPanelHits;
struct SwitcherViewModel;

// The title, the application and the state's word, joined by ", " without the empty ones.
std::string switcherCardLabel(const SwitcherWindow& window);
std::string switcherMoreLabel(int count, const std::string& displayName);
std::string switcherTileLabel(int number, const std::string& displayName);
// The keys joined by spaces, then the label.
std::string switcherKeyLabel(const std::vector<std::string>& keys, const std::string& label);
// The format with every "%@" replaced by the key.
std::string switcherInlineKeyLabel(const std::string& format, const std::string& key);

// A key hint as read aloud: the sentence with its key in place, a range of keys with its
// words, or the keys and then the words.
std::string switcherChipLabel(const SwitcherLayout::Chip& chip);

// What a paint of `model` that landed at `hits` offers a screen reader, in reading order:
// the search field, the header's hints, the displays' tiles, the cards in the order of the
// items, the footer's key hints and buttons.
std::vector<AccessibleElement> switcherAccessibleElements(const SwitcherViewModel& model,
                                                                  const SwitcherPanelHits& hits);

// Tells a screen reader that the selection is now on `window`'s selected card: focus and
// selection move to it. Nothing when no card is selected. The events go to `send`, or
// without one to Qt's accessibility, which hands them on while a screen reader listens.
void announceSwitcherSelection(QWidget* window, const std::function<void(QAccessibleEvent*)>& send = {});

}  // namespace veskadock
