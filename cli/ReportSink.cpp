/*
 * Keeps the reports that the weighing library delivers through callbacks in one process-wide
 * store, guarded by a single mutex. A weight report raised on the thread that first touched the
 * store replaces the latest reading. One from any other thread joins a queue only once collecting
 * is on, and it wakes a waiter through the condition variable. Info, version, temperature and
 * country reports replace the latest of their kind, whichever thread raises them.
 * registerReportCallbacks creates the store, so the thread that calls it first decides which
 * weights count as provoked and which as streamed.
 */
#include "cli/ReportSink.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kq3::cli {

namespace {

struct Store {
    std::mutex mutex;
    std::condition_variable streamed;
    // Fixed when the static store is constructed, so it is the first thread to call store(), not
    // necessarily the thread that later raises callbacks.
    std::thread::id callingThread = std::this_thread::get_id();
    std::optional<WeightReading> weight;
    std::optional<BoxInfo> info;
    std::optional<VersionInfo> version;
    std::optional<TemperatureTable> temperature;
    std::optional<std::int32_t> country;
    bool collecting = false;
    std::deque<WeightReading> stream;
    std::int64_t textLines = 0;
};

Store& store() {
    static Store instance;
    return instance;
}

void onIgnored(std::int32_t) {}

void onWeight(double net, double tare, double gross, std::int32_t kind, std::int32_t decimals,
              std::int32_t unitIndex, std::int32_t rawAd, std::int32_t filteredAd,
              std::int32_t zeroAd, std::int32_t weightAd, std::int32_t status) {
    const WeightReading reading{weightReportOf(net, tare, gross, kind, decimals, unitIndex, rawAd,
                                               filteredAd, zeroAd, weightAd, status),
                                std::chrono::system_clock::now()};
    auto& s = store();
    std::lock_guard lock(s.mutex);
    // A weight on the calling thread is the answer to a request just made, so only the newest one
    // is kept, and collecting plays no part.
    if (std::this_thread::get_id() == s.callingThread) {
        s.weight = reading;
    } else if (s.collecting) {
        s.stream.push_back(reading);
        s.streamed.notify_one();
    }
}

void onInfo(std::int32_t softUnlocked, std::int32_t hardUnlocked, std::int32_t mainUnit,
            std::int32_t scaleType, std::int32_t precision, std::int32_t gravityMicro) {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    s.info = BoxInfo{softUnlocked, hardUnlocked, mainUnit, scaleType, precision, gravityMicro};
}

void onVersion(const char* text, std::int32_t year, std::int32_t month, std::int32_t day) {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    s.version = VersionInfo{text ? text : "", year, month, day};
}

void onTextWeight(const char*, const char*, const char*, const char*, std::int32_t) {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    if (s.collecting) {
        ++s.textLines;
    }
}

void onTemperature(std::int32_t compensating, std::int32_t level, std::int32_t count,
                   WgTemperaturePoints points) {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    s.temperature = TemperatureTable{compensating, level, count, points};
}

void onCountry(std::int32_t code) {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    s.country = code;
}

// Copies one optional member out through a pointer to member while holding the lock, so readers
// never see a half-written report.
template <typename T> std::optional<T> read(std::optional<T> Store::*member) {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    return s.*member;
}

} // namespace

void registerReportCallbacks() {
    // Builds the store before the library can fire any callback, so this thread becomes the
    // calling thread rather than the library's reader thread.
    store();
    __Config(5, 2000, 1, onIgnored, onWeight, onInfo, onVersion, onTextWeight, onTemperature);
    __SetCallBackFunc(WG_CALLBACK_COUNTRY_CODE, reinterpret_cast<WgCallback>(onCountry));
}

void forgetProvokedReports() {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    s.weight.reset();
    s.info.reset();
    s.version.reset();
    s.temperature.reset();
    s.country.reset();
}

std::optional<WeightReading> lastWeight() {
    return read(&Store::weight);
}
std::optional<BoxInfo> lastInfo() {
    return read(&Store::info);
}
std::optional<VersionInfo> lastVersion() {
    return read(&Store::version);
}
std::optional<TemperatureTable> lastTemperature() {
    return read(&Store::temperature);
}
std::optional<std::int32_t> lastCountryCode() {
    return read(&Store::country);
}

void startCollecting() {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    s.stream.clear();
    s.textLines = 0;
    s.collecting = true;
}

std::int64_t textWeightLinesSeen() {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    return s.textLines;
}

std::optional<WeightReading> nextStreamedWeight(std::chrono::milliseconds limit) {
    auto& s = store();
    std::unique_lock lock(s.mutex);
    // The predicate guards against spurious wakeups. wait_for returns false only if the queue is
    // still empty when the limit runs out, so a limit of 0 ms just checks the queue once.
    if (!s.streamed.wait_for(lock, limit, [&] { return !s.stream.empty(); })) {
        return std::nullopt;
    }
    WeightReading reading = s.stream.front();
    s.stream.pop_front();
    return reading;
}

} // namespace kq3::cli
