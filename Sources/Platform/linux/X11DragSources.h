#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>

#include "Platform/DragSources.h"
#include "Platform/Workspace.h"

namespace platform::x11 {

class DesktopEntries;
class XcbConnection;

// What the server tells of a drag's source window.
struct DragSourceWindow {
    std::optional<std::int32_t> pid;
    // WM_CLASS.
    std::string className;
    std::string instanceName;
    // The process's executable, links resolved; empty when unknown.
    std::string executable;
};

// The entry a drag's source belongs to: that of the running application of its process,
// as the workspace matched it; for a process the workspace does not list, or a source
// whose process is not known, the entry its WM_CLASS or executable names. Empty: none.
std::string dragSourceEntry(const DragSourceWindow& source, const std::vector<RunningApplicationPtr>& running,
                            const DesktopEntries& entries);

// The source window of every XDND drag that enters one of our windows, read from the
// XdndEnter message on Qt's own connection as it arrives; the window's process and
// WM_CLASS are read on ours when asked. Qt's source window is no toplevel and carries
// no _NET_WM_PID: the X-Resource extension names the process of the client that made
// it. Main thread.
class X11DragSources final : public DragSources, private QAbstractNativeEventFilter {
public:
    X11DragSources(XcbConnection& connection, Workspace& workspace, const DesktopEntries& entries);
    ~X11DragSources() override;
    X11DragSources(const X11DragSources&) = delete;
    X11DragSources& operator=(const X11DragSources&) = delete;

    std::optional<DragSource> current() override;

    // What the server tells of a window now; none when it is gone.
    std::optional<DragSourceWindow> read(xcb_window_t window);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    XcbConnection& connection_;
    Workspace& workspace_;
    const DesktopEntries& entries_;
    xcb_atom_t enter_ = XCB_ATOM_NONE;
    xcb_window_t source_ = XCB_WINDOW_NONE;
    // The answer for `source_`, once read: a drag asks on every enter.
    std::optional<std::optional<DragSource>> read_;
};

}  // namespace platform::x11
