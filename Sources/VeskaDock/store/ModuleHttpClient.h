#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Scheduler.h"
#include "VeskaDock/store/HttpClient.h"

namespace veskadock {

// The URL-loading service of the network module, opened at the first request on the
// thread that makes it (the main thread, where the module's client must live), never
// at start. When the module cannot be opened, that request and every later one end
// with an error that says why, from the event loop, and the reason is told once to
// the system's log. Main thread only.
class ModuleHttpClient final : public HttpClient {
public:
    // `places`: where the module may be, in order; the first that exists is opened.
    // `report`: where the reason goes when it cannot be.
    ModuleHttpClient(platform::Scheduler& scheduler, std::vector<std::filesystem::path> places,
                     std::function<void(const std::string&)> report);
    ~ModuleHttpClient() override;

    // Beside the executable (the build tree), then where the package installs it.
    static std::vector<std::filesystem::path> placesFor(const std::filesystem::path& executableDirectory);

    std::unique_ptr<HttpGet> get(const std::string& url, HttpGetObserver& observer) override;

private:
    void open();

    platform::Scheduler& scheduler_;
    std::vector<std::filesystem::path> places_;
    std::function<void(const std::string&)> report_;
    bool opened_ = false;
    std::unique_ptr<HttpClient> client_;
    std::optional<std::string> failure_;
};

}  // namespace veskadock
