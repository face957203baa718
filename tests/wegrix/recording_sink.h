// A report sink that keeps what it is given, with the thread it ran on.
#pragma once

#include "call_context.h"
#include "session.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace wegrix::testing {

struct Delivery {
    DeviceReport report;
    std::thread::id thread;
    bool threadBusy; // the thread was marked busy while the sink ran
};

class RecordingSink : public ReportSink {
public:
    void deliver(const DeviceReport& report) override {
        std::lock_guard lock(mutex_);
        deliveries_.push_back({report, std::this_thread::get_id(), threadIsBusy()});
        changed_.notify_all();
    }
    std::vector<Delivery> deliveries() const {
        std::lock_guard lock(mutex_);
        return deliveries_;
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return deliveries_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Delivery> deliveries_;
};

} // namespace wegrix::testing
