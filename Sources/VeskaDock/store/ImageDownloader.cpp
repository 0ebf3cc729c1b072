/*
 * Runs one image download as a coroutine. downloadImage() keeps a Download in its frame, the
 * awaiter starts the transfer as the task suspends, and take() then yields the body or throws the
 * stored error. The client's calls, the deadline and a cancellation all meet in complete(),
 * through fail() unless the body arrived whole. The first outcome wins, because whatever comes
 * after it finds done_ set and returns.
 */
#include "VeskaDock/store/ImageDownloader.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "Platform/Cancellable.h"
#include "Platform/CancellationToken.h"
#include "ZavoRovu/foundation/Url.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {

namespace {

std::optional<std::string> schemeOf(const std::string& url) {
    auto parsed = zavorovu::Url::parse(url);
    if (!parsed.url) return std::nullopt;
    return parsed.url->scheme;
}

std::exception_ptr refused() {
    return std::make_exception_ptr(zavorovu::ConfigError::invalid(zavorovu::L("图片下载失败或过大")));
}

// One download in flight: applies the rules to what the client reports and wakes the
// awaiting task once the outcome is known. Lives in the task's frame.
class Download final : public HttpGetObserver {
public:
    Download(platform::Scheduler& scheduler, HttpClient& client, std::string url)
        : scheduler_(scheduler), client_(client), url_(std::move(url)) {}
    // The timer, the cancellation callback and the client all hold this object's address, so it
    // must neither be copied nor moved.
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    bool isDone() const { return done_; }

    // Starts the transfer for the task that `self` resumes. The deadline's timer holds
    // the task while the network is read, as a sleep would.
    void begin(std::coroutine_handle<> self, platform::detail::TaskContext& context) {
        const auto& token = context.token;
        // An outcome reached here, before waiter_ is set, posts no resume; the awaiter sees
        // isDone() and lets the task go on at once.
        if (token.isCancelled()) return fail(std::make_exception_ptr(zavorovu::CancellationError()));
        const auto scheme = schemeOf(url_);
        if (!scheme || (*scheme != "https" && *scheme != "http")) return fail(refused());
        scheme_ = *scheme;
        deadline_ = scheduler_.after(ImageDownloader::timeout, [this, holder = context.shared_from_this()] {
            fail(std::make_exception_ptr(UrlLoadingError(UrlLoadingError::Code::timedOut, "The request timed out.")));
        });
        cancelRegistration_ = token.onCancel([this] { fail(std::make_exception_ptr(zavorovu::CancellationError())); });
        get_ = client_.get(url_, *this);
        // If an observer call made inside get() already settled the download, get_ was still null
        // then and complete() could not stop the transfer, so it is stopped here.
        if (done_) {
            get_->stop();
            return;
        }
        // Set last, so only an outcome that comes after begin() resumes the task through the
        // scheduler. The context is held weakly because this object lives in the task's own frame.
        waiter_ = self;
        context_ = context.weak_from_this();
    }

    // Moves the body out, so it can be called only once.
    std::string take() {
        if (error_) std::rethrow_exception(error_);
        return std::move(body_);
    }

    bool shouldFollowRedirect(const std::string& url) override {
        if (done_) return false;
        const auto scheme = schemeOf(url);
        // Once on https, the download never falls back to another scheme.
        if (++redirects_ > ImageDownloader::maximumRedirects || !scheme || (*scheme != "https" && *scheme != "http") ||
            (scheme_ == "https" && *scheme != "https")) {
            fail(refused());
            return false;
        }
        // Remembering the newest scheme lets http move up to https but not back: http, https, http
        // is refused at the second redirect.
        scheme_ = *scheme;
        return true;
    }

    void receivedHead(const HttpResponseHead& head) override {
        if (done_) return;
        // This is the address that answered, not the one asked for, so an http address succeeds
        // only if redirects led to https. An address that cannot be parsed gives no scheme and is
        // refused too.
        const auto scheme = schemeOf(head.url);
        if (head.statusCode != 200 || scheme != "https" ||
            (head.expectedLength && *head.expectedLength >= ImageDownloader::byteLimit))
            return fail(refused());
        if (head.expectedLength) body_.reserve(static_cast<std::size_t>(*head.expectedLength));
        headReceived_ = true;
    }

    void receivedData(std::string_view bytes) override {
        if (done_) return;
        if (!headReceived_) return fail(refused());
        // The body held is always below the limit, so the subtraction cannot wrap. With 9,999,000
        // bytes held, 999 more pass and 1,000 more are refused.
        if (bytes.size() >= ImageDownloader::byteLimit - body_.size())
            return fail(std::make_exception_ptr(zavorovu::ConfigError::invalid(zavorovu::L("图片超过 10MB"))));
        body_.append(bytes);
    }

    void finished(const std::optional<UrlLoadingError>& error) override {
        if (done_) return;
        if (error) return fail(std::make_exception_ptr(*error));
        if (!headReceived_) return fail(refused());
        complete();
    }

private:
    void fail(std::exception_ptr error) {
        if (done_) return;
        error_ = std::move(error);
        body_.clear();
        body_.shrink_to_fit();
        complete();
    }

    void complete() {
        // Set before stop(), so that an observer call made while stopping finds the download done
        // and changes nothing.
        done_ = true;
        if (get_) get_->stop();
        // The task resumes on the scheduler's next turn, never inside the caller.
        if (auto waiter = std::exchange(waiter_, {})) {
            // The posted call owns the context until the task has resumed; if the context is
            // already gone, nothing is left to resume.
            if (auto holder = context_.lock()) scheduler_.post([waiter, holder] { waiter.resume(); });
        }
        deadline_.cancel();
        cancelRegistration_.cancel();
    }

    platform::Scheduler& scheduler_;
    HttpClient& client_;
    std::string url_;
    std::string scheme_;
    int redirects_ = 0;
    bool headReceived_ = false;
    bool done_ = false;
    std::string body_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
    std::weak_ptr<platform::detail::TaskContext> context_;
    platform::ScopedCancellable deadline_;
    platform::ScopedCancellable cancelRegistration_;
    // Declared last and so destroyed first, while the members that observer calls use still exist.
    std::unique_ptr<HttpGet> get_;
};

struct DownloadAwaiter {
    Download& download;

    bool await_ready() const noexcept { return false; }
    template <platform::detail::TaskPromise P>
    bool await_suspend(std::coroutine_handle<P> self) {
        download.begin(self, *self.promise().context);
        // False resumes the task at once, as for a cancelled token or an ftp address, and
        // await_resume() then throws the stored error.
        return !download.isDone();
    }
    std::string await_resume() { return download.take(); }
};

platform::Task<std::string> downloadImage(platform::Scheduler& scheduler, HttpClient& client, std::string url) {
    Download download(scheduler, client, std::move(url));
    co_return co_await DownloadAwaiter{download};
}

}  // namespace

// The coroutine receives the scheduler and the client themselves and nothing of this object, which
// may therefore go away while a download runs.
platform::Task<std::string> ImageDownloader::download(std::string url) const {
    return downloadImage(*scheduler_, *client_, std::move(url));
}

}  // namespace veskadock
