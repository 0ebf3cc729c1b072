#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "Platform/Cancellable.h"

namespace veskadock {

// Tells of changes to the Focus filter file: to its folder's entries (a writer that
// replaces the file) and to the file itself while it is there. `changed` runs on the main
// thread until the watch is cancelled or destroyed. Main thread only.
class FocusFileWatch final : public platform::Cancellable::Target {
public:
    FocusFileWatch(const std::string& folder, const std::string& file, std::function<void()> changed);
    ~FocusFileWatch() override;

    void cancel() override;
    bool isPending() const override;

private:
    void follow();

    struct Watcher;
    QString file_;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace veskadock
