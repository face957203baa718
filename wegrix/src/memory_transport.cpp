/*
 * Joins two Transport ends through one shared Cable, which holds a mutex, a condition variable, a
 * byte queue toward each end and a closed flag per end. write appends to the other end's queue and
 * wakes waiters, read waits for bytes or any close, and close marks its own end. Both ends share
 * ownership of the Cable, so either end may outlive the other.
 */
#include "memory_transport.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace wegrix {

namespace {

struct Cable {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::uint8_t> toward[2]; // bytes waiting for end 0 and end 1
    bool closed[2] = {false, false};
};

class MemoryEnd : public Transport {
public:
    MemoryEnd(std::shared_ptr<Cable> cable, int side)
        : cable_(std::move(cable)), side_(side), name_(side == 0 ? "memory:a" : "memory:b") {}
    // Destroying an end closes it, which wakes a reader blocked on the other end.
    ~MemoryEnd() override { close(); }

    ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        std::unique_lock lock(cable_->mutex);
        auto& in = cable_->toward[side_];
        auto ready = [&] { return !in.empty() || cable_->closed[0] || cable_->closed[1]; };
        // A negative timeout waits with no limit. Otherwise wait_for returning false means nothing
        // arrived in time.
        if (timeout.count() < 0)
            cable_->changed.wait(lock, ready);
        else if (!cable_->changed.wait_for(lock, timeout, ready))
            return {ReadStatus::Timeout, 0, {}};
        // This end's own close wins even over queued bytes. The other end's close is reported only
        // after its bytes have been drained.
        if (cable_->closed[side_])
            return {ReadStatus::Closed, 0, "closed"};
        if (in.empty())
            return {ReadStatus::Closed, 0, "the other end closed the link"};
        // Takes at most the buffer's size; the rest stays queued for the next read.
        const std::size_t n = std::min(buffer.size(), in.size());
        std::copy_n(in.begin(), n, buffer.begin());
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
        return {ReadStatus::Data, n, {}};
    }

    bool write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds) override {
        std::lock_guard lock(cable_->mutex);
        // Once either end is closed, every write fails.
        if (cable_->closed[0] || cable_->closed[1])
            return false;
        auto& out = cable_->toward[1 - side_];
        out.insert(out.end(), bytes.begin(), bytes.end());
        cable_->changed.notify_all();
        return true;
    }

    void close() override {
        std::lock_guard lock(cable_->mutex);
        cable_->closed[side_] = true;
        cable_->changed.notify_all();
    }

    const std::string& name() const override { return name_; }

private:
    std::shared_ptr<Cable> cable_;
    int side_;
    std::string name_;
};

} // namespace

std::pair<std::unique_ptr<Transport>, std::unique_ptr<Transport>> makeMemoryPair() {
    auto cable = std::make_shared<Cable>();
    return {std::make_unique<MemoryEnd>(cable, 0), std::make_unique<MemoryEnd>(cable, 1)};
}

} // namespace wegrix
