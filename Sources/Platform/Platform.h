#pragma once

namespace platform {

class Accessibility;
class Spaces;
class WindowServer;
class Workspace;

// Holds one instance of each platform service; handed to the application at start.
// It refers to the services; whoever builds it keeps them alive for as long.
// Services join it together with the code that first needs them.
class Platform {
public:
    // Every service is required.
    struct Services {
        Workspace* workspace = nullptr;
        WindowServer* windowServer = nullptr;
        Spaces* spaces = nullptr;
        Accessibility* accessibility = nullptr;
    };

    // Throws std::invalid_argument when a service is missing.
    explicit Platform(Services services);

    Workspace& workspace() const { return *services_.workspace; }
    WindowServer& windowServer() const { return *services_.windowServer; }
    Spaces& spaces() const { return *services_.spaces; }
    Accessibility& accessibility() const { return *services_.accessibility; }

private:
    Services services_;
};

}  // namespace platform
