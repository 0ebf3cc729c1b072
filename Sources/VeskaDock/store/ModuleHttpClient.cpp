/*
 * Opens the network module at the first get() and passes that request and later ones to the client
 * it makes. open() runs once and leaves either client_ or failure_ set, and get() relies on this
 * when it reads failure_ without a test. Requests that cannot be served get a FailedGet.
 */
#include "VeskaDock/store/ModuleHttpClient.h"

#include "Platform/Cancellable.h"
#include "VeskaDock/store/HttpModule.h"

#include <dlfcn.h>

#include <system_error>
#include <utility>

namespace veskadock {

namespace {

// A GET that can only fail: the observer hears the failure on the scheduler's next turn.
class FailedGet final : public HttpGet {
public:
    // The zero delay keeps the observer from being called inside get(), before the caller holds
    // the returned object.
    FailedGet(platform::Scheduler& scheduler, HttpGetObserver& observer, std::string reason)
        : pending_(scheduler.after(0, "network module failure", [&observer, reason = std::move(reason)] {
              observer.finished(UrlLoadingError(UrlLoadingError::Code::failed, reason));
          })) {}

    void stop() override { pending_.cancel(); }

private:
    platform::ScopedCancellable pending_;
};

std::string joined(const std::vector<std::filesystem::path>& places) {
    std::string text;
    for (const auto& place : places) {
        if (!text.empty()) text += ", ";
        text += place.string();
    }
    return text;
}

}  // namespace

ModuleHttpClient::ModuleHttpClient(platform::Scheduler& scheduler, std::vector<std::filesystem::path> places,
                                   std::function<void(const std::string&)> report)
    : scheduler_(scheduler), places_(std::move(places)), report_(std::move(report)) {}

// The module stays loaded: its code runs the client until here, and Qt's network
// library is not made to be unloaded.
ModuleHttpClient::~ModuleHttpClient() = default;

std::vector<std::filesystem::path> ModuleHttpClient::placesFor(const std::filesystem::path& executableDirectory) {
    return {executableDirectory / HttpModule::fileName,
            (executableDirectory / HttpModule::installedFolder / HttpModule::fileName).lexically_normal()};
}

void ModuleHttpClient::open() {
    // Set before any attempt, so a failed opening is neither tried nor reported again.
    opened_ = true;
    const std::filesystem::path* found = nullptr;
    for (const auto& place : places_) {
        std::error_code error;
        // With the error code given, a place that cannot be examined counts as absent instead of
        // throwing.
        if (std::filesystem::exists(place, error)) {
            found = &place;
            break;
        }
    }
    if (!found) {
        failure_ = "The network module is missing (looked for " + joined(places_) + ").";
        return;
    }
    // RTLD_NOW makes an unresolved symbol fail here, with a reason to report, rather than at some
    // later call.
    void* module = ::dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        failure_ = "The network module could not be loaded: " + std::string(reason ? reason : found->string());
        return;
    }
    const auto factory = reinterpret_cast<HttpModule::Factory>(::dlsym(module, HttpModule::factorySymbol));
    if (!factory) {
        failure_ = "The network module " + found->string() + " has no " + HttpModule::factorySymbol + ".";
    } else {
        client_.reset(factory());
        if (!client_) failure_ = "The network module " + found->string() + " could not make its client.";
    }
    // Only a module that made no client is closed, as a living client runs the module's code.
    if (!client_) ::dlclose(module);
}

std::unique_ptr<HttpGet> ModuleHttpClient::get(const std::string& url, HttpGetObserver& observer) {
    if (!opened_) {
        open();
        if (failure_) report_(*failure_);
    }
    if (!client_) return std::make_unique<FailedGet>(scheduler_, observer, *failure_);
    return client_->get(url, observer);
}

}  // namespace veskadock
