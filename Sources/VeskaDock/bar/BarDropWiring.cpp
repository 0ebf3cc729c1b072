#include "VeskaDock/bar/BarDropWiring.h"

#include <fcntl.h>

#include <algorithm>
#include <set>
#include <system_error>

#include <QDropEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include "Platform/Workspace.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/browser/FileTransferState.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/drops/DockFolderDrop.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/strip/DockStripView.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/rules/CollapseExpansion.h"

namespace veskadock {

namespace {

const zavorovu::DockConfig* findDock(const zavorovu::AppConfig& config, const zavorovu::Uuid& id) {
    for (const auto& dock : config.docks)
        if (dock.id == id) return &dock;
    return nullptr;
}

DragOperations operations(Qt::DropActions actions) {
    DragOperations result = 0;
    if (actions & Qt::CopyAction) result |= static_cast<unsigned>(DragOperation::copy);
    if (actions & Qt::MoveAction) result |= static_cast<unsigned>(DragOperation::move);
    if (actions & Qt::LinkAction) result |= static_cast<unsigned>(DragOperation::link);
    return result;
}

Qt::DropAction action(DragOperation operation) {
    switch (operation) {
        case DragOperation::copy: return Qt::CopyAction;
        case DragOperation::move: return Qt::MoveAction;
        case DragOperation::link: return Qt::LinkAction;
        case DragOperation::none: break;
    }
    return Qt::IgnoreAction;
}

DragModifiers modifiers(Qt::KeyboardModifiers held) {
    return {held.testFlag(Qt::AltModifier), held.testFlag(Qt::ControlModifier)};
}

}  // namespace

std::vector<std::string> BarDropWiring::draggedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls()) return files;
    const auto urls = data->urls();
    if (urls.size() > static_cast<qsizetype>(BarFileDrop::maximumFiles)) return files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) return {};
        files.push_back(url.toLocalFile().toLocal8Bit().toStdString());
    }
    return files;
}

namespace {

// The text of a small file, through the seam; empty when it cannot be read.
std::string smallFile(zavorovu::FileSystem& fileSystem, const std::string& path) {
    std::string text;
    try {
        const int fd = fileSystem.open(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        std::size_t count = 0;
        while (text.size() < 256 * 1024 && (count = fileSystem.read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, count);
        fileSystem.close(fd);
    } catch (const std::system_error&) {
        return {};
    }
    return text;
}

}  // namespace

bool BarDropWiring::desktopEntryOpens(zavorovu::FileSystem& fileSystem, const std::string& entry,
                                      const std::vector<std::string>& files) {
    const std::string text = smallFile(fileSystem, entry);
    std::set<std::string> types;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        auto lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.rfind("MimeType=", 0) != 0) continue;
        std::size_t start = 9;
        while (start < line.size()) {
            const auto end = line.find(';', start);
            const auto type = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!type.empty()) types.insert(type);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (types.empty() || files.empty()) return false;
    const QMimeDatabase database;
    return std::all_of(files.begin(), files.end(), [&](const std::string& file) {
        const QMimeType type = database.mimeTypeForFile(QString::fromLocal8Bit(file.data(), qsizetype(file.size())));
        if (types.count(type.name().toStdString())) return true;
        const auto parents = type.allAncestors();
        return std::any_of(parents.begin(), parents.end(),
                           [&](const QString& parent) { return types.count(parent.toStdString()) != 0; });
    });
}

bool BarDropWiring::sameVolume(zavorovu::FileSystem& fileSystem, const std::vector<std::string>& files,
                               const std::string& folder) {
    try {
        const auto target = fileSystem.status(AT_FDCWD, folder, 0);
        return std::all_of(files.begin(), files.end(), [&](const std::string& file) {
            return fileSystem.status(AT_FDCWD, file, AT_SYMLINK_NOFOLLOW).device == target.device;
        });
    } catch (const std::system_error&) {
        return false;
    }
}

bool BarDropWiring::exists(zavorovu::FileSystem& fileSystem, const std::string& path) {
    try {
        fileSystem.status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

BarDropWiring::BarDropWiring(Services services, zavorovu::Uuid dock, DockBarView& view, DockPanel& panel,
                             PanelState& state)
    : services_(services), dock_(dock), view_(view), panel_(panel), state_(state) {
    BarFileDrop::Hooks hooks;
    hooks.ready = [this] { return !view_.closed() && view_.isVisible() && view_.panel().has_value(); };
    // The bar paints its faces where the pose presents the cells: the icon under the
    // pointer is the presented cell there, the frontmost first.
    hooks.itemAt = [this](zavorovu::Point point) -> std::optional<DockRenderedItem> {
        const auto frame = view_.presentedStripScreenFrame();
        if (!frame) return std::nullopt;
        const auto& cells = view_.strip()->model().cells();
        for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
            if ((*cell)->entry.isRecentAppsDivider() || (*cell)->hidden) continue;
            const zavorovu::Rect r = StripCellGeometry::toScreen(*frame, (*cell)->presentedRect);
            if (point.x >= r.minX() && point.x < r.maxX() && point.y >= r.minY() && point.y < r.maxY())
                return (*cell)->entry;
        }
        return std::nullopt;
    };
    hooks.dockArea = [this]() -> std::optional<zavorovu::Rect> {
        const zavorovu::Rect frame = panel_.window().frame();
        const zavorovu::Rect logical = panel_.logicalFrame();
        zavorovu::Rect area = logical.w > 0 && logical.h > 0
                                  ? zavorovu::Rect{logical.x + frame.x, logical.y + frame.y, logical.w, logical.h}
                                  : frame;
        if (const auto& slide = panel_.slideFrame()) {
            const double x0 = std::max(area.minX(), slide->minX()), x1 = std::min(area.maxX(), slide->maxX());
            const double y0 = std::max(area.minY(), slide->minY()), y1 = std::min(area.maxY(), slide->maxY());
            area = x1 > x0 && y1 > y0 ? zavorovu::Rect{x0, y0, x1 - x0, y1 - y0} : zavorovu::Rect{};
        }
        return area;
    };
    hooks.dock = [this] { return dock_; };
    hooks.config = [this]() -> const zavorovu::AppConfig& { return services_.store.config(); };
    hooks.fileOperationsClosing = [this] { return services_.store.fileOperationsClosing().fileOperationsClosing(); };
    zavorovu::FileSystem& fileSystem = services_.store.fileContext().fs();
    hooks.sameVolume = [&fileSystem](const std::vector<std::string>& files, const std::string& folder) {
        return sameVolume(fileSystem, files, folder);
    };
    hooks.opens = [&fileSystem](const zavorovu::DockItem& item, const std::vector<std::string>& files) {
        return desktopEntryOpens(fileSystem, item.target, files);
    };
    hooks.exists = [&fileSystem](const std::string& path) { return exists(fileSystem, path); };
    hooks.entered = [this] {
        if (const auto* dock = findDock(services_.store.config(), dock_)) {
            state_.hover(true, *dock, std::nullopt);
            if (zavorovu::CollapseExpansion::allowsDrop(dock->behavior)) state_.setExpanded(true);
        }
    };
    hooks.left = [this] {
        if (const auto* dock = findDock(services_.store.config(), dock_)) state_.hover(false, *dock, std::nullopt);
    };
    hooks.addURLs = [this](const std::vector<std::string>& paths, const zavorovu::Uuid& dock,
                           const std::optional<zavorovu::Uuid>& before) {
        services_.store.addURLs(paths, dock, before);
    };
    hooks.open = [this](const std::vector<std::string>& paths, const zavorovu::DockItem& item, const BarDropTicket&) {
        return services_.workspace && !item.target.empty() && services_.workspace->openFiles(paths, item.target);
    };
    hooks.folder = [this](const std::vector<std::string>& paths, const std::string& folder,
                          const BarDropTicket& ticket) {
        const auto operation = ticket.folderOperation.value_or(zavorovu::FolderDropOperation::copy);
        std::weak_ptr<int> alive = life_;
        const auto done = [this, alive](const DockFolderDrop::Outcome& outcome) {
            if (!alive.expired() && !outcome.error.empty()) services_.store.setMessage(outcome.error);
        };
        DockStore& store = services_.store;
        if (services_.fileQueue)
            return DockFolderDrop::begin(paths, folder, operation, store.fileContext(), store.directory(),
                                         *services_.fileQueue, services_.scheduler, done);
        platform::Scheduler& scheduler = services_.scheduler;
        done(DockFolderDrop::run(paths, folder, operation, store.fileContext(), store.directory(),
                                 [&scheduler] { return scheduler.uptime(); }));
        return true;
    };
    hooks.message = [this](const std::string& text) { services_.store.setMessage(text); };
    hooks.failure = [this](const std::string& text, const BarDropTicket&) { services_.store.setMessage(text); };
    drop_ = std::make_unique<BarFileDrop>(view_.strip()->model(), std::move(hooks));

    view_.fileDragMoved = [this](QDropEvent& event, bool entered) {
        const BarFileDrag drag = read(event, entered);
        const zavorovu::Point point = screenPoint(event);
        const auto allowed = operations(event.possibleActions());
        const auto op = entered ? drop_->enter(drag, point, modifiers(event.modifiers()), allowed)
                                : drop_->propose(drag, point, modifiers(event.modifiers()), allowed);
        if (op == DragOperation::none) return false;
        event.setDropAction(action(op));
        event.accept();
        return true;
    };
    view_.fileDropped = [this](QDropEvent& event) {
        const BarFileDrag drag = read(event, false);
        const zavorovu::Point point = screenPoint(event);
        const auto allowed = operations(event.possibleActions());
        const bool done = drop_->perform(drag, point, modifiers(event.modifiers()), allowed);
        if (done) event.acceptProposedAction();
        return done;
    };
    view_.fileDragLeft = [this] { drop_->end(); };
}

BarDropWiring::~BarDropWiring() {
    view_.fileDragMoved = nullptr;
    view_.fileDropped = nullptr;
    view_.fileDragLeft = nullptr;
    if (drop_) drop_->end();
}

zavorovu::Point BarDropWiring::screenPoint(const QDropEvent& event) const {
    // The bar view's frame on screen is the panel's: y grows upward there.
    const QPointF local = event.position();
    if (!view_.panel()) return {local.x(), local.y()};
    const zavorovu::Rect& frame = view_.panel()->view;
    return {frame.minX() + local.x(), frame.maxY() - local.y()};
}

BarFileDrag BarDropWiring::read(const QDropEvent& event, bool entered) {
    // The pasteboard is read once per drag; every enter starts a new sequence.
    if (!entered && drop_->drag()) return *drop_->drag();
    ++sequence_;
    BarFileDrag drag;
    drag.paths = draggedFiles(event.mimeData());
    drag.sequence = sequence_;
    return drag;
}

}  // namespace veskadock
