/*
 * Plays a prepared list of steps to an observer as if it were a network transfer. `get` records
 * the request, copies the script for its address and gives both to a ScriptedGet, whose `run` loop
 * plays steps until one takes time and then schedules itself again. The record is shared with the
 * client, so it can still be read after the GET is gone.
 */
#include "VeskaDock/store/ScriptedHttpClient.h"

#include <algorithm>
#include <utility>

#include "Platform/Cancellable.h"

namespace veskadock {

namespace {

class ScriptedGet final : public HttpGet {
public:
    ScriptedGet(platform::Scheduler& scheduler, HttpGetObserver& observer, std::vector<ScriptedHttpClient::Step> steps,
                std::shared_ptr<ScriptedHttpClient::Record> record)
        : scheduler_(scheduler), observer_(observer), steps_(std::move(steps)), record_(std::move(record)) {
        schedule(0);
    }
    ~ScriptedGet() override { stop(); }

    // Does nothing once the GET has ended, so destroying a finished one leaves `stopped` false in
    // its record.
    void stop() override {
        if (ended_) return;
        record_->stopped = true;
        end();
    }

private:
    void schedule(double delay) {
        next_ = scheduler_.after(delay, [this] { run(); });
    }

    void end() {
        ended_ = true;
        record_->endedAt = scheduler_.uptime();
        next_.cancel();
    }

    // Plays steps up to the next one that takes time.
    void run() {
        // Tested again after each step, because an observer may call stop() from inside its
        // callback.
        while (!ended_) {
            // A script that runs out without a Finish ends without calling finished().
            if (index_ == steps_.size()) {
                end();
                return;
            }
            auto& step = steps_[index_];
            if (auto* wait = std::get_if<ScriptedHttpClient::Wait>(&step)) {
                // Advanced before scheduling, so that the next run starts behind the wait.
                ++index_;
                return schedule(wait->seconds);
            }
            if (auto* body = std::get_if<ScriptedHttpClient::Body>(&step)) {
                // A body of 10000 bytes with a chunk of 4096 arrives as 4096, 4096 and 1808.
                const std::size_t length = std::min(body->chunk, body->size - bodyOffset_);
                bodyOffset_ += length;
                const bool last = bodyOffset_ >= body->size;
                if (last) {
                    ++index_;
                    bodyOffset_ = 0;
                }
                const double interval = body->interval;
                if (length > 0) deliver(std::string(length, body->fill));
                // The last chunk is followed by the next step in the same run, with no interval
                // after it.
                if (!last && interval > 0 && !ended_) return schedule(interval);
                continue;
            }
            ++index_;
            if (auto* redirect = std::get_if<ScriptedHttpClient::Redirect>(&step)) {
                // A refusal counts as a stop: the address is not listed as followed and finished()
                // is not called.
                if (!observer_.shouldFollowRedirect(redirect->url)) {
                    stop();
                    return;
                }
                record_->followedRedirects.push_back(redirect->url);
            } else if (auto* head = std::get_if<ScriptedHttpClient::Head>(&step)) {
                observer_.receivedHead(head->head);
            } else if (auto* data = std::get_if<ScriptedHttpClient::Data>(&step)) {
                deliver(data->bytes);
            } else if (auto* finish = std::get_if<ScriptedHttpClient::Finish>(&step)) {
                // Ended first, so that a stop() or a destructor called from finished() does not
                // mark the record as stopped.
                end();
                observer_.finished(finish->error);
                return;
            }
        }
    }

    void deliver(const std::string& bytes) {
        record_->bytesDelivered += bytes.size();
        observer_.receivedData(bytes);
    }

    platform::Scheduler& scheduler_;
    HttpGetObserver& observer_;
    std::vector<ScriptedHttpClient::Step> steps_;
    std::shared_ptr<ScriptedHttpClient::Record> record_;
    std::size_t index_ = 0;
    std::size_t bodyOffset_ = 0;
    bool ended_ = false;
    platform::ScopedCancellable next_;
};

}  // namespace

std::vector<ScriptedHttpClient::Step> ScriptedHttpClient::ok(const std::string& url, std::string body) {
    // The length is read here, while `body` still holds its bytes; the next line moves them away.
    HttpResponseHead head{200, url, body.size()};
    return {Head{std::move(head)}, Data{std::move(body)}, Finish{}};
}

std::unique_ptr<HttpGet> ScriptedHttpClient::get(const std::string& url, HttpGetObserver& observer) {
    auto record = std::make_shared<Record>();
    record->url = url;
    record->startedAt = scheduler_.uptime();
    requests_.push_back(record);
    std::vector<Step> steps;
    if (auto found = scripts_.find(url); found != scripts_.end())
        steps = found->second;
    else
        steps = {Finish{UrlLoadingError(UrlLoadingError::Code::cannotConnect, "Could not connect to the server.")}};
    return std::make_unique<ScriptedGet>(scheduler_, observer, std::move(steps), std::move(record));
}

}  // namespace veskadock
