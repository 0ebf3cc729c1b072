/*
 * Runs ImageDownloader against a scripted HTTP client on a virtual clock, so sizes, redirects,
 * timeouts and cancellation are tested without a network or real waiting. A test scripts the steps
 * of an answer for an address, starts the download as a task that fills a DownloadOutcome, and
 * advances the scheduler. It then compares the outcome's summary and often the client's record of
 * the request, which shows whether the transfer was stopped and how much was delivered. Nothing
 * moves between advances, so a script must be in place before the clock runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/store/ImageDownloader.h"
#include "VeskaDock/store/ScriptedHttpClient.h"
#include "VeskaDockApp/store/DownloadOutcome.h"

namespace veskadock {
namespace {

using Client = ScriptedHttpClient;
using test::DownloadOutcome;
using test::urlError;

// Used for refusals that do not come from counting the body: a bad status, a bad address, no
// usable head, or too large an announced length. The next message is for a body that reaches the
// limit while it arrives.
const std::string failedOrTooLarge = "图片下载失败或过大";
const std::string overTenMegabytes = "图片超过 10MB";
const std::string image = "https://icons.example/image.png";

// Built one step at a time: braced lists of variants trip a false warning of GCC 12.
template <class... Steps>
std::vector<Client::Step> script(Steps... steps) {
    std::vector<Client::Step> result;
    (result.emplace_back(std::move(steps)), ...);
    return result;
}

// The url is the address that finally answered, which may differ from the one requested. Without a
// length the answer announces no size, so the body has to be counted.
Client::Head head(int status, const std::string& url, std::optional<std::uint64_t> length = std::nullopt) {
    return {{status, url, length}};
}

class ImageDownloaderTest : public ::testing::Test {
protected:
    // Advances 60 virtual seconds, well past the 15-second limit, so the task has ended and filled
    // the outcome before it is returned. Tests that look at a download midway start the task
    // themselves.
    DownloadOutcome download(const std::string& url, platform::CancellationToken token = {}) {
        DownloadOutcome outcome;
        platform::start(scheduler_, test::capture(downloader_.download(url), outcome), token);
        scheduler_.advance(60);
        return outcome;
    }

    // Call it after a request has been sent, since it reads the first record. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    const Client::Record& only() const {
        EXPECT_EQ(client_.requests().size(), 1u);
        return *client_.requests().front();
    }

    // The order matters: the client is built on the scheduler and the downloader on both, and
    // members are constructed in the order of declaration.
    platform::ManualScheduler scheduler_{platform::failTestOnReport()};
    Client client_{scheduler_};
    ImageDownloader downloader_{scheduler_, client_};
};

// The limit is exclusive: 9,999,999 bytes pass and 10,000,000 do not. A small announced length
// gives no pass either, because the bytes that arrive are counted: 100 announced with 10,000,000
// sent is refused.
TEST_F(ImageDownloaderTest, AcceptsBodiesBelowTenMillionBytes) {
    const struct {
        const char* name;
        std::optional<std::uint64_t> announced;
        std::size_t size;
        std::string outcome;
    } cases[] = {
        {"9,999,999 unannounced", std::nullopt, 9'999'999, "bytes"},
        {"9,999,999 announced", 9'999'999, 9'999'999, "bytes"},
        {"empty", 0, 0, "bytes"},
        {"10,000,000 unannounced", std::nullopt, 10'000'000, overTenMegabytes},
        {"a longer body than announced", 100, 10'000'000, overTenMegabytes},
        {"far too long", std::nullopt, 50'000'000, overTenMegabytes},
    };
    for (const auto& entry : cases) {
        // A fresh client for each row makes record 0 the request of that row.
        Client client(scheduler_);
        client.respond(image,
                       script(head(200, image, entry.announced), Client::Body{entry.size, 65'536}, Client::Finish{}));
        DownloadOutcome outcome;
        // The downloader is a temporary, gone at the end of this statement, while the task goes on
        // during advance(). The task must therefore not need the downloader object once started.
        platform::start(scheduler_, test::capture(ImageDownloader(scheduler_, client).download(image), outcome));
        scheduler_.advance(1);
        EXPECT_EQ(outcome.summary(), entry.outcome) << entry.name;
        const auto& record = *client.requests().at(0);
        if (entry.outcome == "bytes") {
            EXPECT_EQ(outcome.bytes, std::string(entry.size, 'x')) << entry.name;
        } else {
            // Stopped at the first chunk that reaches the limit.
            EXPECT_TRUE(record.stopped) << entry.name;
            // One chunk of overshoot is allowed. With 65,536-byte chunks, 152 of them make
            // 9,961,472 bytes and the 153rd makes 10,027,008, so a 50,000,000-byte body is stopped
            // there.
            EXPECT_LT(record.bytesDelivered, ImageDownloader::byteLimit + 65'536) << entry.name;
        }
    }
}

// The announced length alone settles this case: the request is stopped at the head with no body
// byte delivered, and the message is the general one rather than that of a counted body.
TEST_F(ImageDownloaderTest, RefusesAnAnnouncedTenMillionBytesBeforeTheBody) {
    client_.respond(image, script(head(200, image, 10'000'000), Client::Body{10'000'000}, Client::Finish{}));
    EXPECT_EQ(download(image).summary(), failedOrTooLarge);
    EXPECT_TRUE(only().stopped);
    EXPECT_EQ(only().bytesDelivered, 0u);
}

// The answer must be a 200 that came over https. Starting at http is allowed if a redirect leads
// to https, but once on https no hop may drop back, even if the last address is https again.
// Checking just the final address would let that last case through.
TEST_F(ImageDownloaderTest, JudgesTheStatusAndEveryAddressOnTheWay) {
    const std::string http = "http://icons.example/image.png";
    const std::string moved = "https://cdn.example/image.png";
    // Builds a chain of count redirects that ends in a good answer. Five are followed and the
    // sixth is refused, so the two rows that use it differ in nothing but the length of the chain.
    auto hops = [](int count) {
        std::vector<Client::Step> steps;
        for (int hop = 1; hop <= count; ++hop)
            steps.push_back(Client::Redirect{"https://cdn.example/" + std::to_string(hop)});
        steps.push_back(head(200, "https://cdn.example/last", 3));
        steps.push_back(Client::Data{"png"});
        steps.push_back(Client::Finish{});
        return steps;
    };
    const struct {
        const char* name;
        std::string url;
        std::vector<Client::Step> script;
        std::string outcome;
    } cases[] = {
        {"200 at https", image, Client::ok(image, "png"), "bytes"},
        {"404", image, script(head(404, image), Client::Data{"not found"}, Client::Finish{}), failedOrTooLarge},
        {"301 then 200 at https", image,
         script(Client::Redirect{moved}, head(200, moved), Client::Data{"png"}, Client::Finish{}), "bytes"},
        {"http redirected to https", http,
         script(Client::Redirect{moved}, head(200, moved), Client::Data{"png"}, Client::Finish{}), "bytes"},
        {"https redirected to http", image, script(Client::Redirect{http}, head(200, http), Client::Finish{}),
         failedOrTooLarge},
        {"back to http after a hop", image,
         script(Client::Redirect{moved}, Client::Redirect{http}, Client::Redirect{moved}, head(200, moved),
                Client::Finish{}),
         failedOrTooLarge},
        {"answered over http", http, Client::ok(http, "png"), failedOrTooLarge},
        {"redirected to a file", http, script(Client::Redirect{"file:///etc/passwd"}, Client::Finish{}),
         failedOrTooLarge},
        {"five redirects", image, hops(5), "bytes"},
        {"six redirects", image, hops(6), failedOrTooLarge},
        {"no HTTP answer", image, script(Client::Data{"?"}, Client::Finish{}), failedOrTooLarge},
        {"ended without a head", image, script(Client::Finish{}), failedOrTooLarge},
    };
    for (const auto& entry : cases) {
        Client client(scheduler_);
        client.respond(entry.url, entry.script);
        DownloadOutcome outcome;
        platform::start(scheduler_, test::capture(ImageDownloader(scheduler_, client).download(entry.url), outcome));
        scheduler_.advance(1);
        EXPECT_EQ(outcome.summary(), entry.outcome) << entry.name;
        if (entry.outcome == "bytes") {
            EXPECT_EQ(outcome.bytes, "png") << entry.name;
        }
        // Redirects belong to the one request and add no records. The assertion also guards the
        // index below.
        ASSERT_EQ(client.requests().size(), 1u) << entry.name;
        // A refused download must end its request too, not leave it running.
        EXPECT_TRUE(client.requests()[0]->endedAt) << entry.name;
    }
}

// The address is checked before the client is used: the caller gets the usual refusal and no
// request is recorded.
TEST_F(ImageDownloaderTest, SendsNothingToAnAddressThatIsNeitherHttpNorHttps) {
    for (const char* url : {"file:///etc/passwd", "ftp://icons.example/a.png", "not a url", ""})
        EXPECT_EQ(download(url).summary(), failedOrTooLarge) << url;
    EXPECT_TRUE(client_.requests().empty());
}

TEST_F(ImageDownloaderTest, PassesTheServiceErrorOnUnchanged) {
    // An address without a script makes the client fail to connect, and that error must arrive as
    // it is, not as the downloader's own message.
    EXPECT_EQ(download(image).summary(), urlError(UrlLoadingError::Code::cannotConnect));  // nothing scripted

    const std::string broken = "https://icons.example/broken.png";
    client_.respond(
        broken,
        script(head(200, broken), Client::Data{"partial"},
               Client::Finish{UrlLoadingError(UrlLoadingError::Code::failed, "The network connection was lost.")}));
    const auto outcome = download(broken);
    // This must be an ASSERT: std::rethrow_exception needs a stored exception, and the check
    // proves that there is one.
    ASSERT_EQ(outcome.summary(), urlError(UrlLoadingError::Code::failed));
    try {
        // The expected summary is built from the error code alone, so the message has to be read
        // from the exception itself.
        std::rethrow_exception(outcome.error);
    } catch (const UrlLoadingError& error) {
        EXPECT_STREQ(error.what(), "The network connection was lost.");
    }
}

// The limit runs from the start of the download and is not renewed by arriving data. The trickle
// sends 100 bytes at 0.2 s each, 20 s in all, and times out; 14 s of waiting plus 9 bytes at 0.1 s
// each makes 14.9 s and passes.
TEST_F(ImageDownloaderTest, FifteenSecondsBoundTheWholeDownload) {
    const struct {
        const char* name;
        std::vector<Client::Step> script;
        std::string outcome;
    } cases[] = {
        {"no answer", script(Client::Wait{20}, head(200, image), Client::Finish{}),
         urlError(UrlLoadingError::Code::timedOut)},
        // No gap is longer than a fifth of a second, yet the body takes 20 s.
        {"a trickle", script(head(200, image), Client::Body{100, 1, 0.2}, Client::Finish{}),
         urlError(UrlLoadingError::Code::timedOut)},
        {"done in 14.9 s", script(Client::Wait{14}, head(200, image), Client::Body{9, 1, 0.1}, Client::Finish{}),
         "bytes"},
    };
    for (const auto& entry : cases) {
        Client client(scheduler_);
        client.respond(image, entry.script);
        DownloadOutcome outcome;
        // The rows share one scheduler whose clock keeps running, so the end is measured from this
        // moment rather than from zero.
        const double started = scheduler_.uptime();
        platform::start(scheduler_, test::capture(ImageDownloader(scheduler_, client).download(image), outcome));
        // Lies between 14.9 s and 15 s: the successful row must be done by now, and the two others
        // must still be running.
        scheduler_.advance(14.95);
        EXPECT_EQ(outcome.done, entry.outcome == "bytes") << entry.name;
        scheduler_.advance(10);
        EXPECT_EQ(outcome.summary(), entry.outcome) << entry.name;
        const auto& record = *client.requests().at(0);
        ASSERT_TRUE(record.endedAt) << entry.name;
        if (entry.outcome != "bytes") {
            EXPECT_TRUE(record.stopped) << entry.name;
            EXPECT_DOUBLE_EQ(*record.endedAt - started, ImageDownloader::timeout) << entry.name;
        }
    }
}

TEST_F(ImageDownloaderTest, CancellingStopsTheTransferAndEndsTheTaskOnTheNextTurn) {
    // Ten bytes a second make this body last 100 s, so the cancel after 3 s falls in the middle of
    // the transfer.
    client_.respond(image, script(head(200, image), Client::Body{1000, 10, 1}, Client::Finish{}));
    platform::CancellationToken token;
    DownloadOutcome outcome;
    platform::start(scheduler_, test::capture(downloader_.download(image), outcome), token);
    scheduler_.advance(3);
    token.cancel();
    // Cancelling has two stages: the request is stopped inside cancel(), while the task resumes
    // and ends on the scheduler's next turn.
    EXPECT_TRUE(only().stopped);
    EXPECT_FALSE(outcome.done) << "resumed by the scheduler, not inside cancel()";
    scheduler_.runPending();
    EXPECT_EQ(outcome.summary(), "cancelled");
    EXPECT_EQ(scheduler_.pendingCount(), 0u) << "no deadline left behind";

    // A token cancelled before the start ends the task before it reaches the client, so the count
    // stays at the one request from above.
    platform::CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(download(image, cancelled).summary(), "cancelled");
    EXPECT_EQ(client_.requests().size(), 1u) << "a cancelled task sends nothing";
}

TEST_F(ImageDownloaderTest, DownloadsRunSideBySide) {
    const std::string other = "https://icons.example/other.png";
    client_.respond(image, script(Client::Wait{2}, head(200, image), Client::Data{"first"}, Client::Finish{}));
    client_.respond(other, script(Client::Wait{1}, head(404, other), Client::Finish{}));
    DownloadOutcome first;
    DownloadOutcome second;
    platform::start(scheduler_, test::capture(downloader_.download(image), first));
    platform::start(scheduler_, test::capture(downloader_.download(other), second));
    scheduler_.advance(1.5);
    EXPECT_FALSE(first.done);
    EXPECT_EQ(second.summary(), failedOrTooLarge);
    scheduler_.advance(1);
    EXPECT_EQ(first.bytes, "first");
}

}  // namespace
}  // namespace veskadock
