#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Where a drag that entered one of our windows comes from, as the window server names
// its source window: the process behind it and the application entry that process runs.
struct DragSource {
    // None when the server names no local process for the source.
    std::optional<std::int32_t> pid;
    // The desktop entry id ("org.example.Files.desktop") of the application the source
    // belongs to; empty when none is known.
    std::string entry;

    friend bool operator==(const DragSource&, const DragSource&) = default;
};

// The source of the drag under way. Main thread.
class DragSources {
public:
    virtual ~DragSources() = default;

    // The source of the drag that last entered one of our windows; none before any did,
    // or when nothing is known of it.
    virtual std::optional<DragSource> current() = 0;
};

}  // namespace platform
