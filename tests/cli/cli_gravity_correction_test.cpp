// The gravity correction from a reference weight, after whatever calibration
// came before and wherever the box stands: afterwards the box reads the
// reference weight right. What the box reads is the judge, not a formula.
#include "cli_fixture.h"

namespace kq3::testing {
namespace {

struct EarlierCalibration {
    const char* name;
    std::vector<std::string> simArgs;     // where the box stands
    std::vector<std::string> calibration; // kq3-cli calibrate options; empty: none
};

class Box {
public:
    explicit Box(std::vector<std::string> args) : sim_(withTcp(std::move(args))) {}

    Finished cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", sim_.endpoint()});
        return runCli(args, dir_.path());
    }

    nlohmann::json reading() {
        return nlohmann::json::parse(sim_.command("state").substr(3))["reading"];
    }

    // Puts the load on and waits until the box calls it stable near it
    // (gravity and calibration move it by a few grams).
    void settleAt(double grams) { sim_.settleAt(grams); }

private:
    static std::vector<std::string> withTcp(std::vector<std::string> args) {
        args.insert(args.begin(), {"--tcp", "127.0.0.1:0"});
        return args;
    }

    opbox::testing::SimProcess sim_;
    wegrix::testing::TempDir dir_;
};

TEST(CliGravityCorrection, TheReferenceWeightReadsRightAfterAnyEarlierCalibration) {
    const EarlierCalibration cases[] = {
        {"factory state, the box in Harbin", {"--city", "5"}, {}},
        {"same city Beijing", {}, {"--same-city", "--cal-city", "Beijing"}},
        {"same city Beijing, the box in Beijing",
         {"--city", "1"},
         {"--same-city", "--cal-city", "北京"}},
        {"Beijing to Harbin", {}, {"--cal-city", "Beijing", "--use-city", "Harbin"}},
        {"Harbin to Guangzhou, the box in Guangzhou",
         {"--city", "52"},
         {"--cal-city", "Harbin", "--use-city", "Guangzhou"}},
        {"gravity values",
         {"--gravity", "9795000"},
         {"--cal-gravity", "9.8", "--use-gravity", "9.79"}},
        {"latitude and altitude to a city",
         {},
         {"--cal-lat", "0.6", "--cal-alt", "1500", "--use-city", "Shanghai"}},
        {"a city to latitude and altitude",
         {"--city", "2"},
         {"--cal-city", "Lhasa", "--use-lat", "0.55", "--use-alt", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box box(c.simArgs);
        if (!c.calibration.empty()) {
            std::vector<std::string> args{"--factory", "calibrate"};
            args.insert(args.end(), c.calibration.begin(), c.calibration.end());
            const Finished calibrated = box.cli(args);
            ASSERT_EQ(calibrated.status, 0) << calibrated.err;
        }
        ASSERT_NO_THROW(box.settleAt(10000));

        const Finished corrected =
            box.cli({"--json", "--factory", "correct-gravity", "--reference", "10000"});
        EXPECT_EQ(corrected.status, 0) << corrected.out << corrected.err;

        // What the box itself reports now, to the tool and in its state.
        const Finished weighed = box.cli({"--json", "weight"});
        ASSERT_EQ(weighed.status, 0) << weighed.err;
        const auto weight = nlohmann::json::parse(weighed.out);
        EXPECT_NEAR(weight["weight_ad"].get<int>(), 10000, 2) << weighed.out;
        EXPECT_NEAR(weight["gross"].get<double>(), 10.0, 1e-9) << weighed.out;
        // Inside the box, at internal resolution, a moment later: the
        // correction rests on one stable reading, and "stable" lets the
        // platform still move within a band of one division, so within half
        // a division (what reading right means) is what it can promise.
        const auto inside = box.reading();
        EXPECT_NEAR(inside["gross_g"].get<double>(), 10000.0, inside["e_g"].get<double>() / 2)
            << inside.dump();
    }
}

} // namespace
} // namespace kq3::testing
