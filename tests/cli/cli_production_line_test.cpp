// The production-line script of docs/ calibrates a cleared box end to end.
#include "cli_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <fstream>

namespace kq3::testing {
namespace {

// The line stands in Beijing (city 1); the scale will weigh in Xiamen (city 0).
class CliProductionLine : public CliTest {
protected:
    CliProductionLine() : CliTest({"--city", "1", "--clock", "manual"}) {}
};

TEST_F(CliProductionLine, CalibratesAClearedBoxToReadAReferenceLoadRight) {
    // The script asks for each load through PLACE_LOAD; the test puts it on
    // the simulated platform and answers.
    const auto requests = dir_.path() / "requests";
    const auto answers = dir_.path() / "answers";
    ASSERT_EQ(::mkfifo(requests.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(answers.c_str(), 0600), 0);
    const auto hook = dir_.write("place-load", "#!/bin/sh\necho \"$1\" > '" + requests.string() +
                                                   "'\nread done < '" + answers.string() + "'\n");
    std::filesystem::permissions(hook, std::filesystem::perms::owner_all);

    std::vector<std::string> loads;
    std::thread operatorAtTheLine([&] {
        for (;;) {
            std::ifstream request(requests);
            std::string grams;
            std::getline(request, grams);
            if (grams == "end") {
                return;
            }
            loads.push_back(grams);
            // An operator confirms once the load has come to rest.
            const bool settled = placeAndSettle(std::stod(grams));
            std::ofstream(answers) << (settled ? "placed" : "unsettled") << "\n";
        }
    });

    ChildProcess script("/bin/sh", {PRODUCTION_LINE_SCRIPT}, dir_.path(),
                        {{"KQ3_CLI", KQ3_CLI_PATH},
                         {"PORT", sim_.endpoint()},
                         {"FACTORY_CITY", "北京"},
                         {"USAGE_CITY", "厦门"},
                         {"PLACE_LOAD", hook.string()}});
    const Finished run = script.wait();
    std::ofstream(requests) << "end\n";
    operatorAtTheLine.join();
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("box calibrated"), std::string::npos) << run.out;
    // Seven changes (clear, capacity, precision, three learnings, gravity), each
    // copied into the certification record when its command left factory mode.
    EXPECT_NE(run.out.find("certification seal: 7 changes"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("actual seal: 7 changes"), std::string::npos) << run.out;
    EXPECT_EQ(loads, (std::vector<std::string>{"0", "0", "30000", "15000", "0"}));

    const auto kept = state()["nonvolatile"];
    EXPECT_EQ(kept["capacity_row"], 7);
    EXPECT_EQ(kept["precision_row"], 5);
    EXPECT_EQ(kept["calibration_city"], 1);
    EXPECT_EQ(kept["usage_city"], 0);
    const auto box = state()["box"];
    EXPECT_FALSE(box["factory_mode"].get<bool>());
    EXPECT_FALSE(box["soft_unlocked"].get<bool>());

    // Taken to Xiamen, the scale weighs a reference load right.
    ASSERT_EQ(sim_.command("city 0").rfind("ok", 0), 0u);
    settleAt(10000);
    const Finished reading = cli({"--json", "weight"});
    ASSERT_EQ(reading.status, 0) << reading.err;
    const auto weight = nlohmann::json::parse(reading.out);
    EXPECT_EQ(weight["stable"], true);
    // Within one division (5 g at this precision), the most R76 allows at
    // 2000 e: the box learns from noisy readings, as a real one does. A span
    // learnt without the gravity ratio would be 24 g off.
    EXPECT_NEAR(weight["net"].get<double>(), 10.0, 0.0051) << reading.out;
}

} // namespace
} // namespace kq3::testing
