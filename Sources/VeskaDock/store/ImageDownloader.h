#pragma once

#include <cstddef>
#include <string>

#include "Platform/Scheduler.h"
#include "Platform/Task.h"
#include "VeskaDock/store/HttpClient.h"

namespace veskadock {

// The one image download the application makes (custom icons, site icons): a single
// GET that is accepted only from an https address, with status 200 and a body below
// `byteLimit`, all within `timeout`.
class ImageDownloader {
public:
    // Bounds the whole download, however slowly the bytes arrive.
    static constexpr double timeout = 15;
    static constexpr std::size_t byteLimit = 10'000'000;
    static constexpr int maximumRedirects = 5;

    // Both must outlive every download started through this object.
    ImageDownloader(platform::Scheduler& scheduler, HttpClient& client) : scheduler_(&scheduler), client_(&client) {}

    // The body's bytes. Throws zavorovu::ConfigError with L("图片下载失败或过大") for a
    // wrong status, a redirect from https to another scheme, too many redirects, a
    // final address that is not https, an announced length of `byteLimit` or more, or
    // an address that is neither http nor https; with L("图片超过 10MB") as soon as the
    // body reaches `byteLimit`; UrlLoadingError for a failure of the service or the
    // time-out; zavorovu::CancellationError when the task is cancelled. The transfer
    // stops at once in every one of these cases. Touches no other state, so several
    // downloads may run at once.
    platform::Task<std::string> download(std::string url) const;

private:
    platform::Scheduler* scheduler_;
    HttpClient* client_;
};

}  // namespace veskadock
