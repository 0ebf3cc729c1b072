#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/browser/BrowserReferenceOrder.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

class DockStore;

// Files dropped into the browser of a stack that lists its own references: reordered
// when dragged within it (`local`), added when they come from elsewhere. Only the stored
// list changes, in one validated store edit that also switches the stack to its manual
// order, saved at once. Main thread.
namespace BrowserReferenceDrop {

inline constexpr std::string_view quittingText = "正在退出，请重新打开后拖入";
inline constexpr std::string_view itemGoneText = "目标组件已不存在";
inline constexpr std::string_view notReferencesText = "目标不能调整文件引用";
inline constexpr std::string_view reorderedText = "已调整项目顺序，原文件保留。";
inline constexpr std::string_view addedText = "已添加文件引用，使用手动顺序。";

// `urls`: the dropped "file:" URLs; `visible`: the paths the browser shows now, in order.
// True when the drop was applied or changed nothing; false when it was refused, the
// reason then in the store's message (or its save error, when the store refused).
bool perform(const std::vector<std::string>& urls, const zavorovu::BrowserReferenceInsertion& at, bool local,
             const std::vector<std::string>& visible, const zavorovu::Uuid& dock, const zavorovu::Uuid& item,
             DockStore& store);

}  // namespace BrowserReferenceDrop

}  // namespace veskadock
