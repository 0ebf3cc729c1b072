#include "ZavoRovu/fileops/FolderDropPlan.h"

#include "ZavoRovu/fileops/BrowserDuplicate.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropAlias.h"
#include "ZavoRovu/fileops/FolderDropRecords.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/FolderTransfer.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <set>

namespace zavorovu {

namespace {

bool isApplicationBundle(const std::string& folder) {
    const std::string name = paths::lastComponent(folder);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension == "app";
}

}  // namespace

FolderDropPlan FolderDropPlan::prepare(const std::vector<std::string>& paths, const std::string& folderPath,
                                       FolderDropOperation operation, const MoveContext& context) {
    FileSystem& fs = context.fs();
    if (paths.empty() || paths.size() > maximumItems) refuse("一次可拖入 1 至 128 个项目");
    requireLocalPath(folderPath);
    for (const auto& path : paths) requireLocalPath(path);

    FolderDropPlan plan;
    plan.operation = operation;
    plan.folder = paths::resolve(fs, folderPath);
    plan.folderIdentity = FileEntryIdentity::read(plan.folder, fs);
    if (!plan.folderIdentity.isDirectory() || isApplicationBundle(plan.folder)) refuse("请选择普通文件夹作为目标");

    std::set<std::string> seen;
    for (const auto& dropped : paths) {
        const std::string trimmed = paths::trimmed(dropped);
        const std::string name = paths::lastComponent(trimmed);
        // "." and ".." would name another entry than the one dropped.
        if (trimmed == "/" || !validName(name)) refuse("拖入项目重复或不是普通文件");
        const std::string source = paths::join(paths::resolve(fs, paths::parent(trimmed)), name);
        if (!seen.insert(source).second) refuse("拖入项目重复或不是普通文件");

        const FileEntrySnapshot state = FileEntrySnapshot::read(source, fs);
        const FileEntryIdentity& identity = state.identity;
        if (!identity.isRegularFile() && !identity.isDirectory() && !identity.isSymbolicLink())
            throw ConfigError::invalid(LF("不支持这个文件类型：%@", name));
        if (identity.isDirectory() && folderLiesWithin(plan.folder, identity, fs))
            refuse("不能将文件夹放入自身或其子目录");
        if (operation == FolderDropOperation::move &&
            FileEntryIdentity::read(paths::parent(source), fs).device != identity.device)
            refuse("不能移动磁盘挂载点");
        plan.items.push_back(Item{source, state, paths::join(plan.folder, name)});
    }
    for (const auto& outer : plan.items) {
        if (!outer.directory()) continue;
        for (const auto& inner : plan.items)
            if (inner.source != outer.source && paths::liesBelow(inner.source, outer.source))
                refuse("请不要同时拖入文件夹和它里面的项目");
    }
    return plan;
}

void FolderDropPlan::validate(const Item& item, const MoveContext& context) const {
    if (FileEntryIdentity::read(folder, context.fs()) != folderIdentity) throw FolderDropFailure::destinationChanged();
    if (FileEntrySnapshot::read(item.source, context.fs()) != item.state) throw FolderDropFailure::sourceChanged();
}

std::optional<FileEntrySnapshot> FolderDropPlan::collision(const Item& item, const MoveContext& context) const {
    validate(item, context);
    return FileEntrySnapshot::optional(item.target, context.fs());
}

FolderDropPlan::Result FolderDropPlan::perform(const Item& item, FolderDropChoice choice,
                                               const std::optional<FileEntrySnapshot>& expected,
                                               FileTransferControl& control, const std::string& recoveryDirectory,
                                               const MoveContext& context) const {
    control.checkCancellation();
    if (choice == FolderDropChoice::skip) return {};
    if (choice == FolderDropChoice::cancel) throw CancellationError();
    validate(item, context);

    const bool moving = operation == FolderDropOperation::move;
    const auto transferred = [&](const std::string& target) {
        return transfer(item.source, item.state, target, operation, &control, recoveryDirectory, context);
    };
    const bool alreadyThere = item.source == item.target;
    if (alreadyThere && moving) return {};
    if (alreadyThere || choice == FolderDropChoice::keepBoth)
        return transferred(BrowserDuplicate::destination(item.target, context.fs()));

    const auto present = FileEntrySnapshot::optional(item.target, context.fs());
    if (!present && !expected) return transferred(item.target);
    if (!present || !expected || *present != *expected || choice != FolderDropChoice::replace)
        throw FolderDropFailure::destinationChanged();

    if (expected->identity.isDirectory() && paths::liesBelow(item.source, item.target))
        refuse("源项目位于待替换的文件夹内，不能替换其父文件夹");
    auto replaced = FolderDropReplacement::replace(item.source, item.state, item.target, *expected, folderIdentity,
                                                   operation, &control, recoveryDirectory, context);
    return Result{item.target, moving, replaced.replacement, std::move(replaced.durabilityWarning),
                  std::move(replaced.commitWarning)};
}

FolderDropPlan::Result FolderDropPlan::transfer(const std::string& source, const FileEntrySnapshot& state,
                                                const std::string& target, FolderDropOperation operation,
                                                FileTransferControl* control, const std::string& data,
                                                const MoveContext& context) {
    if (FileEntrySnapshot::read(source, context.fs()) != state) throw FolderDropFailure::sourceChanged();
    switch (operation) {
        case FolderDropOperation::move:
            return Result{FolderMove::moveResult(source, target, state.identity, control, data, context).url, true,
                          std::nullopt, std::nullopt, std::nullopt};
        case FolderDropOperation::copy: {
            auto copied = FolderTransfer::copy(source, target, control, data, std::nullopt, context);
            return Result{std::move(copied.path), false, std::nullopt, std::move(copied.durabilityWarning),
                          std::nullopt};
        }
        case FolderDropOperation::alias: {
            auto made = FolderDropAlias::make(source, state, target, control, data, context);
            return Result{std::move(made.url), false, std::nullopt, std::move(made.durabilityWarning), std::nullopt};
        }
    }
    throw FolderDropFailure::sourceChanged();
}

}  // namespace zavorovu
