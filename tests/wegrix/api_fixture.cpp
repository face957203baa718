/*
 * Plain C callbacks turn every library report into a Report stamped with the delivering thread and
 * time, and append it to one process-wide log. Tests read, filter or wait on that log, and it can
 * run one queued action from inside the next callback of a chosen kind. configureLibrary hands
 * these callbacks to the library. ApiTest configures the library before each test and closes the
 * link after it, and starts a simulator and opens the link to it. It also stops or settles the
 * weight stream, so the reports a test checks are the ones it provoked.
 */
#include "api_fixture.h"

#include <cmath>

namespace wegrix::testing {

namespace {

// The thread stamp lets tests tell reports delivered inside their own call from those sent by the
// library's stream thread.
Report now(ReportKind kind, std::vector<double> numbers, std::vector<std::string> texts = {}) {
    return {kind, std::this_thread::get_id(), std::chrono::steady_clock::now(), std::move(numbers),
            std::move(texts)};
}

void onIgnored(int32_t value) {
    Reports::log().add(now(ReportKind::Ignored, {double(value)}));
}

// Numbers are stored in argument order, which matches the WeightField indexes kNet to kStatus.
void onWeight(double net, double tare, double gross, int32_t kind, int32_t decimals,
              int32_t unitIndex, int32_t rawAd, int32_t filteredAd, int32_t zeroAd,
              int32_t weightAd, int32_t status) {
    Reports::log().add(
        now(ReportKind::Weight,
            {net, tare, gross, double(kind), double(decimals), double(unitIndex), double(rawAd),
             double(filteredAd), double(zeroAd), double(weightAd), double(status)}));
}

void onOpBoxInfo(int32_t soft, int32_t hard, int32_t unit, int32_t scale, int32_t precision,
                 int32_t gravity) {
    Reports::log().add(
        now(ReportKind::OpBoxInfo, {double(soft), double(hard), double(unit), double(scale),
                                    double(precision), double(gravity)}));
}

void onVersion(const char* version, int32_t d1, int32_t d2, int32_t d3) {
    Reports::log().add(now(ReportKind::Version, {double(d1), double(d2), double(d3)}, {version}));
}

void onTextWeight(const char* state, const char* head, const char* value, const char* tail,
                  int32_t indicators) {
    Reports::log().add(
        now(ReportKind::TextWeight, {double(indicators)}, {state, head, value, tail}));
}

void onTemperature(int32_t compensating, int32_t level, int32_t count, WgTemperaturePoints points) {
    std::vector<double> numbers{double(compensating), double(level), double(count)};
    for (const auto& p : points.points) {
        numbers.push_back(p.temperature);
        numbers.push_back(p.zeroAd);
        numbers.push_back(p.span);
    }
    Reports::log().add(now(ReportKind::Temperature, std::move(numbers)));
}

void onCountry(int32_t code) {
    Reports::log().add(now(ReportKind::Country, {double(code)}));
}

} // namespace

// A function-local static is built on first use with thread-safe initialization, and is shared by
// the test and the library's threads.
Reports& Reports::log() {
    static Reports reports;
    return reports;
}

// A pending action is taken and cleared under the lock only for a matching kind, so it runs once.
// It runs with the lock released because it may call into the library, which can report again and
// re-enter add. The report itself is logged, and waiters woken, only after the action returns.
void Reports::add(Report r) {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        if (action_ && actionKind_ == r.kind) {
            action = std::move(action_);
            action_ = nullptr;
        }
    }
    if (action)
        action();
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(r));
    changed_.notify_all();
}

// Also drops a pending action, so it cannot fire on a later report.
void Reports::clear() {
    std::lock_guard lock(mutex_);
    reports_.clear();
    action_ = nullptr;
}

// Returns a copy, so callers read it without the lock while callbacks keep adding.
std::vector<Report> Reports::all() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

std::vector<Report> Reports::of(ReportKind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<Report> out;
    for (const auto& r : reports_) {
        if (r.kind == kind)
            out.push_back(r);
    }
    return out;
}

// Reports logged before the call count too, which is why tests clear the log first. The predicate
// is rechecked on every wake, and false means the limit passed.
bool Reports::waitFor(ReportKind kind, std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        std::size_t n = 0;
        for (const auto& r : reports_)
            n += r.kind == kind;
        return n >= count;
    });
}

bool Reports::waitUntil(ReportKind kind, const std::function<bool(const Report&)>& test,
                        std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        for (const auto& r : reports_) {
            if (r.kind == kind && test(r))
                return true;
        }
        return false;
    });
}

// Only one action is held; a second call replaces the first.
void Reports::onNext(ReportKind kind, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actionKind_ = kind;
    action_ = std::move(action);
}

void configureLibrary(int byteGapMs, int timeoutMs, int attempts) {
    __Config(byteGapMs, timeoutMs, attempts, onIgnored, onWeight, onOpBoxInfo, onVersion,
             onTextWeight, onTemperature);
    // The country callback is not part of __Config, so it is set separately, cast to the generic
    // callback type.
    __SetCallBackFunc(WG_CALLBACK_COUNTRY_CODE, reinterpret_cast<WgCallback>(onCountry));
}

void ApiTest::SetUp() {
    // Short answer time-outs keep fault tests quick; the gap is wide enough for
    // a loaded machine running the sanitizers.
    configureLibrary(20, 1000, 1);
    // Set for every test, because the library's state lasts for the whole process.
    __SetCommMode(WG_MODE_SERIAL);
    Reports::log().clear();
}

// The result is ignored, so tests that already closed or never opened end the same way.
void ApiTest::TearDown() {
    __Close();
    Reports::log().clear();
}

void ApiTest::openSim(std::vector<std::string> extra) {
    // Port 0 lets the system choose; endpoint() gives the address actually used.
    std::vector<std::string> args{"--tcp", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    sim_.emplace(args);
    ASSERT_TRUE(__Open(sim_->endpoint().c_str(), 115200)) << __WegrixLastResult();
}

void ApiTest::quietStream() {
    ASSERT_TRUE(__Frequency(0, kPassword)) << __WegrixLastResult();
    // Reports already on their way when the rate changed carry SEQ 0 and come
    // in before the answer; once the answer is in, the stream is quiet.
    Reports::log().clear();
}

Report ApiTest::weigh() {
    Reports::log().clear();
    EXPECT_TRUE(__Weight(kPassword)) << __WegrixLastResult();
    const auto got = Reports::log().of(ReportKind::Weight);
    EXPECT_EQ(got.size(), 1u) << "the report must be in before __Weight returns";
    if (got.empty())
        return {ReportKind::Weight, {}, {}, std::vector<double>(kStatus + 1, -1), {}};
    EXPECT_EQ(got[0].thread, std::this_thread::get_id());
    return got[0];
}

// Noise is switched off first so the reading can come to rest. quietStream runs before the ASSERT,
// so the stream is stopped even when the wait timed out.
void ApiTest::settleAt(double grams) {
    ASSERT_EQ(sim_->command("noise 0"), "ok noise 0");
    Reports::log().clear();
    ASSERT_TRUE(__Frequency(50, kPassword)) << __WegrixLastResult();
    sim_->settleAt(grams);
    // The box has sent the stable reading; the library delivers it.
    const bool settled = Reports::log().waitUntil(ReportKind::Weight, [grams](const Report& r) {
        // With unit index 1 the gross is in kilograms, so 29.998 / 0.001 = 29998 g lies within 5 g
        // of 30000 and passes once status bit 0 is set. Any other unit index is taken as grams.
        const double perGram = r.numbers[kUnit] == 1 ? 0.001 : 1; // kg or g
        return (int(r.numbers[kStatus]) & 1) && std::fabs(r.numbers[kGross] / perGram - grams) <= 5;
    });
    quietStream();
    ASSERT_TRUE(settled) << "the box never settled at " << grams << " g";
}

} // namespace wegrix::testing
