#include "ZavoRovu/fileops/FolderDropOperation.h"

#include "ZavoRovu/localization/Localization.h"

#include <array>
#include <utility>

namespace zavorovu {

namespace {

constexpr std::array<std::pair<FolderDropOperation, std::string_view>, 3> operations{{
    {FolderDropOperation::move, "move"},
    {FolderDropOperation::copy, "copy"},
    {FolderDropOperation::alias, "alias"},
}};

constexpr std::array<std::pair<FolderDropChoice, std::string_view>, 5> choices{{
    {FolderDropChoice::proceed, "proceed"},
    {FolderDropChoice::replace, "replace"},
    {FolderDropChoice::keepBoth, "keepBoth"},
    {FolderDropChoice::skip, "skip"},
    {FolderDropChoice::cancel, "cancel"},
}};

template <typename Value, std::size_t N>
std::string_view nameOf(const std::array<std::pair<Value, std::string_view>, N>& table, Value value) {
    for (const auto& [candidate, name] : table)
        if (candidate == value) return name;
    return {};
}

template <typename Value, std::size_t N>
std::optional<Value> valueNamed(const std::array<std::pair<Value, std::string_view>, N>& table, std::string_view raw) {
    for (const auto& [value, name] : table)
        if (name == raw) return value;
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(FolderDropOperation operation) { return nameOf(operations, operation); }
std::optional<FolderDropOperation> folderDropOperation(std::string_view raw) { return valueNamed(operations, raw); }
std::string_view rawValue(FolderDropChoice choice) { return nameOf(choices, choice); }
std::optional<FolderDropChoice> folderDropChoice(std::string_view raw) { return valueNamed(choices, raw); }

FolderDropFailure::FolderDropFailure(Kind kind)
    : kind_(kind),
      message_(kind == Kind::destinationChanged ? L("目标项目已改变，请重新选择处理方式。")
                                                : L("源项目已改变，请重新拖入。")) {}

}  // namespace zavorovu
