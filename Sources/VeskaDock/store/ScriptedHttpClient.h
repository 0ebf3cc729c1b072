#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Scheduler.h"
#include "VeskaDock/store/HttpClient.h"

namespace veskadock {

// A URL-loading service for tests: each address answers with a script of steps played
// on the scheduler's clock, and every GET is recorded with what it was given.
class ScriptedHttpClient final : public HttpClient {
public:
    struct Wait {
        double seconds = 0;
    };
    struct Redirect {
        std::string url;
    };
    struct Head {
        HttpResponseHead head;
    };
    struct Data {
        std::string bytes;
    };
    // `size` bytes of `fill` in chunks of `chunk` bytes, `interval` seconds apart.
    struct Body {
        std::size_t size = 0;
        std::size_t chunk = 4096;
        double interval = 0;
        char fill = 'x';
    };
    struct Finish {
        std::optional<UrlLoadingError> error;
    };
    using Step = std::variant<Wait, Redirect, Head, Data, Body, Finish>;

    struct Record {
        std::string url;
        double startedAt = 0;
        std::vector<std::string> followedRedirects;
        std::size_t bytesDelivered = 0;
        bool stopped = false;  // by its caller, before the script ended
        std::optional<double> endedAt;
    };

    explicit ScriptedHttpClient(platform::Scheduler& scheduler) : scheduler_(scheduler) {}

    // The script for `url`. An address without one fails to connect.
    void respond(const std::string& url, std::vector<Step> steps) { scripts_[url] = std::move(steps); }

    // A head with status 200 at `url`, `body` and the end; the length announced.
    static std::vector<Step> ok(const std::string& url, std::string body);

    const std::vector<std::shared_ptr<Record>>& requests() const { return requests_; }

    std::unique_ptr<HttpGet> get(const std::string& url, HttpGetObserver& observer) override;

private:
    platform::Scheduler& scheduler_;
    std::map<std::string, std::vector<Step>> scripts_;
    std::vector<std::shared_ptr<Record>> requests_;
};

}  // namespace veskadock
