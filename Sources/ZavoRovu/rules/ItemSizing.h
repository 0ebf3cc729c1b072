#pragma once

#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/DockStyle.h"

namespace zavorovu::ItemSizing {

// The length an item takes along its Dock's bar: the icon size, except for spacers and
// dividers, whose option "length" sets it. The same whether the bar is a row or a column.
double length(const DockItem& item, const DockStyle& style, bool vertical);

}  // namespace zavorovu::ItemSizing
