// A fresh simulated box per test and kq3-cli pointed at it. The box runs on
// the wall clock (held answers and kq3-cli's own watch of the stream need real
// time) unless a test asks for the manual clock to settle loads.
#pragma once

#include "cli_process.h"
#include "temp_dir.h"
#include "tests/support/sim_process.h"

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

    nlohmann::json state() { return sim_.state(); }

    // Puts a load on the platform and lets the box come to rest.
    void settleAt(double grams) {
        ASSERT_TRUE(placeAndSettle(grams)) << grams << " g never settled";
    }

    // As settleAt, for threads other than the test's: false if it never settles.
    bool placeAndSettle(double grams) {
        try {
            sim_.settleAt(grams);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    opbox::testing::SimProcess sim_;
    wegrix::testing::TempDir dir_;

private:
    static std::vector<std::string> withTcp(std::vector<std::string> args) {
        args.insert(args.begin(), {"--tcp", "127.0.0.1:0"});
        return args;
    }
};

} // namespace kq3::testing
