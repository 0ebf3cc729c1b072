#pragma once

namespace platform {

// Holds one instance of each platform service; handed to the application at start.
// Services join it together with the code that first needs them.
class Platform {
public:
    virtual ~Platform() = default;
};

}  // namespace platform
