// A fresh simulated box per test and kq3-cli pointed at it.
#pragma once

#include "cli_process.h"
#include "sim_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kq3::testing {

class CliTest : public ::testing::Test {
protected:
    explicit CliTest(std::vector<std::string> simArgs = {}) : sim_(withTcp(std::move(simArgs))) {}

    // kq3-cli --port <the box> args...
    Finished cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", sim_.endpoint()});
        return runCli(args, dir_.path());
    }

    nlohmann::json state() { return nlohmann::json::parse(sim_.command("state").substr(3)); }

    // Puts a load on the platform and waits (by asking, never sleeping) until
    // the box calls it stable.
    void settleAt(double grams) {
        ASSERT_TRUE(placeAndSettle(grams)) << grams << " g never settled";
    }

    // As settleAt, for threads other than the test's: false if it never settles.
    bool placeAndSettle(double grams) {
        if (sim_.command("load " + std::to_string(grams)).rfind("ok", 0) != 0) {
            return false;
        }
        for (int asked = 0; asked < 100000; ++asked) {
            const auto now = state();
            if (now["reading"]["stable"].get<bool>() &&
                std::abs(now["reading"]["gross_g"].get<double>() - grams) < grams * 0.01 + 20) {
                return true;
            }
        }
        return false;
    }

    wegrix::testing::SimProcess sim_;
    wegrix::testing::TempDir dir_;

private:
    static std::vector<std::string> withTcp(std::vector<std::string> args) {
        args.insert(args.begin(), {"--tcp", "127.0.0.1:0"});
        return args;
    }
};

} // namespace kq3::testing
