// The far end of an in-memory link, played by a test: every frame or line the
// host sends is handed to the test's script, which answers as a box would.
#pragma once

#include "memory_transport.h"
#include "protocol/commands.h"
#include "protocol/frame_codec.h"
#include "protocol/payload.h"
#include "wegrix/include/wegrix.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wegrix::testing {

class ScriptedBox {
public:
    using Script = std::function<void(const wire::Message&, ScriptedBox&)>;

    // `hostEnd` receives the other end of the pair for the session.
    ScriptedBox(std::unique_ptr<Transport>& hostEnd, Script script) : script_(std::move(script)) {
        auto [host, box] = makeMemoryPair();
        hostEnd = std::move(host);
        end_ = std::move(box);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedBox() {
        end_->close();
        thread_.join();
    }

    void send(const wire::Frame& frame) { sendBytes(wire::encodeFrame(frame)); }
    void sendBytes(const std::vector<std::uint8_t>& bytes) {
        end_->write(bytes, std::chrono::milliseconds(1000));
    }
    void sendLine(std::string_view text) { sendBytes(wire::encodeTextLine(text)); }
    // The answer a box gives to `request`: status, then `data`.
    void answer(const wire::Frame& request, wire::Status status,
                std::vector<std::uint8_t> data = {}) {
        data.insert(data.begin(), static_cast<std::uint8_t>(status));
        send({request.seq, static_cast<std::uint8_t>(request.cmd | wire::kAnswerBit),
              std::move(data)});
    }
    // Pulls the cable.
    void disconnect() { end_->close(); }

    std::vector<wire::Message> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Waits until the box has seen `count` messages.
    bool waitForMessages(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return received_.size() >= count; });
    }

private:
    void run() {
        wire::FrameParser parser;
        std::uint8_t buffer[1024];
        for (;;) {
            const auto got = end_->read(buffer, std::chrono::milliseconds(-1));
            if (got.status != ReadStatus::Data)
                return;
            parser.push(std::span(buffer, got.size));
            while (auto message = parser.next()) {
                {
                    std::lock_guard lock(mutex_);
                    received_.push_back(*message);
                    changed_.notify_all();
                }
                script_(*message, *this);
            }
        }
    }

    Script script_;
    std::unique_ptr<Transport> end_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<wire::Message> received_;
    std::thread thread_;
};

inline wire::Frame weightReportFrame(std::uint8_t seq, double net, std::int32_t weightAd = 0,
                                     std::uint16_t status = WG_STATUS_STABLE) {
    wire::PayloadWriter w;
    w.f64(net).f64(0).f64(net).u8(0).u8(3).u8(1).i32(100).i32(101).i32(102).i32(weightAd).u16(
        status);
    return {seq, static_cast<std::uint8_t>(wire::Report::Weight), w.take()};
}

} // namespace wegrix::testing
