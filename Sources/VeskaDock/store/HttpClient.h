#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace veskadock {

// A failure of the URL-loading service itself (no connection, a refused certificate,
// the time-out), with the service's own description.
class UrlLoadingError : public std::runtime_error {
public:
    enum class Code { timedOut, cannotConnect, secureConnectionFailed, failed };

    UrlLoadingError(Code code, const std::string& description) : std::runtime_error(description), code_(code) {}

    Code code() const { return code_; }

private:
    Code code_;
};

struct HttpResponseHead {
    int statusCode = 0;  // 0 when the answer is no HTTP response
    std::string url;     // the address that answered, after every redirect
    std::optional<std::uint64_t> expectedLength;

    bool operator==(const HttpResponseHead&) const = default;
};

// Told, on the main thread, what one GET brings: redirects, then the head, then the
// body in chunks, then the end. Never called once the GET is stopped or destroyed.
class HttpGetObserver {
public:
    virtual ~HttpGetObserver() = default;
    // The server redirects to `url`; answering false stops the GET at once.
    virtual bool shouldFollowRedirect(const std::string& url) = 0;
    virtual void receivedHead(const HttpResponseHead& head) = 0;
    virtual void receivedData(std::string_view bytes) = 0;
    virtual void finished(const std::optional<UrlLoadingError>& error) = 0;
};

// One running GET. Stopping (also from inside an observer call) or destroying it ends
// the transfer; nothing more reaches the observer.
class HttpGet {
public:
    virtual ~HttpGet() = default;
    virtual void stop() = 0;
};

// The URL-loading service: plain GETs with the protocol's default cache policy.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Starts a GET of `url`. The observer is first called after this returns, from the
    // event loop, and must outlive the returned GET.
    virtual std::unique_ptr<HttpGet> get(const std::string& url, HttpGetObserver& observer) = 0;
};

}  // namespace veskadock
