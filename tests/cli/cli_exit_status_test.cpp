// The exit status table as a script relies on it: each status provoked for
// real, and under --json exactly one object of the one shape per failure.
#include "cli_fixture.h"

#include "protocol/commands.h"
#include "protocol/frame_codec.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>

namespace kq3::testing {
namespace {

// The objects kq3-cli printed on stdout, one a line.
std::vector<nlohmann::json> objectsOf(const std::string& out) {
    // Each line is parsed on its own, so the output must be one complete JSON value per line. Any
    // line that is not JSON makes nlohmann::json::parse throw, which fails the test. Empty output
    // gives an empty vector.
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    return objects;
}

// A failure under --json: one object, and nothing else, of the documented shape.
void expectOneFailureObject(const Finished& run, const nlohmann::json& command,
                            const nlohmann::json& resultCode) {
    SCOPED_TRACE("out: " + run.out + "\nerr: " + run.err);
    const auto objects = objectsOf(run.out);
    ASSERT_EQ(objects.size(), 1u);
    const auto& failure = objects.front();
    // Five members, and the checks below name five keys (command, ok, error, exit_status,
    // result_code), so together they leave no room for any other key.
    EXPECT_EQ(failure.size(), 5u);
    EXPECT_EQ(failure["command"], command);
    EXPECT_EQ(failure["ok"], false);
    EXPECT_TRUE(failure["error"].is_string());
    EXPECT_FALSE(failure["error"].get<std::string>().empty());
    EXPECT_EQ(failure["exit_status"], run.status);
    // contains is asserted before the comparison so that a missing result_code fails even when
    // null is expected: the key must be present, null or not.
    ASSERT_TRUE(failure.contains("result_code"));
    EXPECT_EQ(failure["result_code"], resultCode);
    // The same reason for people on stderr.
    EXPECT_NE(run.err.find(failure["error"].get<std::string>()), std::string::npos);
}

// A box that is nothing but a bootloader rejecting every image's checksum, as
// a box does when the image arrived damaged: answers BootEnter with a block
// size, BootWrite with 0 and BootFinish with status 4.
class ChecksumRejectingBox {
public:
    // The address is zeroed, so port zero lets the kernel pick a free loopback port, and
    // getsockname reads that port back into endpoint_. The serving thread starts last, once the
    // listener is bound and listening.
    ChecksumRejectingBox() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        endpoint_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        serving_ = std::thread([this] { serve(); });
    }
    // stop_ is set before the join, and serve sees it within one 50 ms poll slice. The listener is
    // closed only after the thread has stopped using it.
    ~ChecksumRejectingBox() {
        stop_ = true;
        serving_.join();
        ::close(listener_);
    }
    const std::string& endpoint() const { return endpoint_; }

private:
    // Waits at most 50 ms, so every loop in serve rechecks stop_ at least that often instead of
    // blocking in accept or read.
    static bool readable(int fd) {
        pollfd ready{fd, POLLIN, 0};
        return ::poll(&ready, 1, 50) > 0;
    }
    // Serves a single connection. It waits for that connection in poll slices, accepts it once,
    // then answers every frame it parses until the peer closes, a read fails or stop_ is set.
    void serve() {
        while (!stop_ && !readable(listener_)) {
        }
        if (stop_) {
            return;
        }
        const int link = ::accept(listener_, nullptr, nullptr);
        wire::FrameParser parser;
        while (!stop_) {
            if (!readable(link)) {
                continue;
            }
            std::uint8_t bytes[1024];
            const ssize_t n = ::read(link, bytes, sizeof bytes);
            // Zero means the peer closed the connection; the loop ends and the link is closed
            // below.
            if (n <= 0) {
                break;
            }
            parser.push(std::span(bytes, static_cast<std::size_t>(n)));
            // One read may carry several frames or only part of one. The parser keeps the partial
            // bytes, and next() yields each complete message in turn.
            while (const auto message = parser.next()) {
                const auto* request = std::get_if<wire::Frame>(&*message);
                if (!request) {
                    continue;
                }
                // The answer echoes the request's seq and sets the top bit of its command byte.
                // Every command other than the two below, BootWrite among them, gets the single
                // byte 0 as its payload.
                wire::Frame answer{
                    request->seq, static_cast<std::uint8_t>(request->cmd | 0x80), {0}};
                if (request->cmd == static_cast<std::uint8_t>(wire::Command::BootEnter)) {
                    answer.payload = {0, 0x00, 0x01}; // blocks of 256 bytes
                } else if (request->cmd == static_cast<std::uint8_t>(wire::Command::BootFinish)) {
                    answer.payload = {static_cast<std::uint8_t>(wire::Status::ChecksumError)};
                }
                const auto out = wire::encodeFrame(answer);
                EXPECT_EQ(::write(link, out.data(), out.size()), static_cast<ssize_t>(out.size()));
            }
        }
        ::close(link);
    }

    int listener_ = -1;
    std::string endpoint_;
    std::atomic<bool> stop_{false};
    std::thread serving_;
};

class CliExitStatus : public CliTest {};

// Each row names the arguments, the expected exit status, the command field and the result_code of
// the one failure object. The command field is null for an unknown command.
TEST_F(CliExitStatus, EveryFailureUnderJsonIsOneObjectOfTheOneShape) {
    const auto wrong = dir_.write("wrong.ini", "[Device]\nPassword=000000\n");
    const auto corrupt = dir_.write("corrupt.hex", ":0400000001020304F3\n:00000001FF\n");
    const struct {
        std::vector<std::string> args;
        int status;
        nlohmann::json command;
        nlohmann::json resultCode;
        std::string says;
    } cases[] = {
        {{"frobnicate"}, 2, nullptr, nullptr, "unknown command 'frobnicate'"},
        {{"weight", "--rate", "0"}, 2, "weight", nullptr, "--rate"},
        {{"weight", "--count"}, 2, "weight", nullptr, "--count"},
        {{"unit", "stone"}, 2, "unit", nullptr, "unknown unit 'stone'"},
        {{"set", "precision", "10"}, 2, "set", nullptr, "no precision row 10 (rows 0 to 9)"},
        {{"set", "wind", "9"}, 2, "set", nullptr, "no wind level 9 (0 to 3)"},
        {{"set", "country", "256"}, 2, "set", nullptr, "no country code 256 (0 to 255)"},
        {{"set", "capacity", "12345"}, 2, "set", nullptr, "no capacity of 12345 g (150, 300"},
        {{"correct-gravity", "--reference", "-5"},
         2,
         "correct-gravity",
         nullptr,
         "a reference weight of -5 g"},
        {{"calibrate", "--cal-city", "Atlantis"}, 2, "calibrate", nullptr, "unknown city"},
        {{"learn", "zero"}, 5, "learn", 3, "the box is locked; run it with --factory"},
        {{"--factory", "learn", "zero"}, 5, "learn", 3, "the load is not stable"},
        {{"--factory", "correct-gravity", "--reference", "10000"},
         5,
         "correct-gravity",
         nullptr,
         "no stable weight"},
        {{"--password-file", wrong.string(), "zero"}, 6, "zero", 6, "refused the password"},
        {{"download", corrupt.string()}, 8, "download", nullptr, "nothing was sent to the box"},
        {{"weight", "--csv", (dir_.path() / "no" / "such" / "x.csv").string()},
         8,
         "weight",
         nullptr,
         "cannot write"},
    };
    // The box does not settle while a stream of pushes moves it, so no
    // stable weight is there for the correction.
    ASSERT_EQ(sim_.command("vibration 100000").rfind("ok", 0), 0u);
    for (const auto& c : cases) {
        // --json comes first here, and cli() then puts --port and the box endpoint ahead of it.
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const auto& arg : args) {
            shown += arg + " ";
        }
        SCOPED_TRACE(shown);
        const Finished run = cli(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        expectOneFailureObject(run, c.command, c.resultCode);
        // English only, in the words of the tool.
        EXPECT_EQ(run.err.find("无效"), std::string::npos) << run.err;
    }

    // runCli is called directly, so the only --port is this one and the fixture's box is not
    // involved. The expected result code for it is -2.
    const Finished closed = runCli({"--json", "--port", "127.0.0.1:1", "zero"}, dir_.path());
    EXPECT_EQ(closed.status, 3);
    expectOneFailureObject(closed, "zero", -2);

    // The hang is set only after the table, because every case above needs a box that answers.
    // From here on the box stays silent and the tool must give up with status 4 and result code
    // 50004.
    ASSERT_EQ(sim_.command("fault hang").rfind("ok", 0), 0u);
    const Finished silent = cli({"--json", "zero"});
    EXPECT_EQ(silent.status, 4);
    expectOneFailureObject(silent, "zero", 50004);
}

TEST_F(CliExitStatus, ARepairAfterAHardShockBlamesTheCell) {
    // Far more than a repair takes back, yet the converter still reads it.
    // 60000 counts of 300000 for 30 kg: the empty platform reads 6 kg.
    ASSERT_EQ(sim_.command("shock 60000").rfind("ok", 0), 0u);
    // Polls the simulator state up to 100000 times with no pause, until the reading is stable and
    // within 100 g of 6000 g: 5950 g passes, 5890 g does not.
    bool settled = false;
    for (int asked = 0; asked < 100000 && !settled; ++asked) {
        const auto reading = state()["reading"];
        settled = reading["stable"].get<bool>() &&
                  std::abs(reading["gross_g"].get<double>() - 6000) < 100;
    }
    ASSERT_TRUE(settled);
    // The repair must fail with status 5 and result code 1.
    const Finished run = cli({"--json", "--factory", "repair"});
    EXPECT_EQ(run.status, 5);
    EXPECT_NE(run.err.find("the load cell may be damaged"), std::string::npos) << run.err;
    expectOneFailureObject(run, "repair", 1);
}

TEST_F(CliExitStatus, AFirmwareImageTheBoxRejectsIsABadFile) {
    // 600 bytes: the version header, then 0x5a filler. That is more than two of the 256-byte
    // blocks the fake box announces in its BootEnter answer.
    std::string image = "OPBOX-VERSION=1300;DATE=2026-01-02";
    image.resize(600, '\x5a');
    const auto file = dir_.write("good.bin", image);
    // The fake box takes the simulator's place, so runCli is pointed at its endpoint. Every write
    // is accepted and only the finish is rejected with ChecksumError, which the tool must report
    // as status 7 with result code 4.
    const ChecksumRejectingBox box;
    const Finished run =
        runCli({"--json", "--port", box.endpoint(), "download", file.string()}, dir_.path());
    EXPECT_EQ(run.status, 7) << run.err;
    // The progress lines, then the one failure.
    auto objects = objectsOf(run.out);
    ASSERT_FALSE(objects.empty());
    const auto failure = objects.back();
    EXPECT_EQ(failure["ok"], false) << run.out;
    EXPECT_EQ(failure["exit_status"], 7);
    EXPECT_EQ(failure["result_code"], 4);
    // Every object but the last must be a progress line; with a single object this loop checks
    // nothing.
    for (std::size_t i = 0; i + 1 < objects.size(); ++i) {
        EXPECT_EQ(objects[i]["progress"], true) << run.out;
    }
}

TEST_F(CliExitStatus, ALinkLostUnderAWatchIsALinkError) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "simulator killed" : "link dropped");
        // A simulator of its own rather than sim_, because one of the two passes kills it.
        opbox::testing::SimProcess sim({"--tcp", "127.0.0.1:0"});
        ChildProcess child(KQ3_CLI_PATH, {"--json", "--port", sim.endpoint(), "weight", "--watch"},
                           dir_.path());
        // Streaming: the box has sent reports since it took the report rate.
        for (int asked = 0; asked < 100000 && sim.stateNumber("link.requests") < 1; ++asked) {
        }
        // The report count is taken once the first request is seen. Waiting for three more reports
        // shows the stream is flowing before the link is cut. Both waits are bounded busy polls
        // and assert nothing.
        const long long rateSet = sim.stateNumber("link.reports");
        for (int asked = 0; asked < 100000 && sim.stateNumber("link.reports") < rateSet + 3;
             ++asked) {
        }
        if (killed) {
            sim.kill();
        } else {
            ASSERT_EQ(sim.command("fault disconnect").rfind("ok", 0), 0u);
        }
        // Whether the simulator dies or only drops the connection, the tool must end with status 3
        // and a last object that says so.
        const Finished run = child.wait();
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find("the link went away"), std::string::npos) << run.err;
        const auto objects = objectsOf(run.out);
        ASSERT_FALSE(objects.empty());
        EXPECT_EQ(objects.back()["exit_status"], 3);
        EXPECT_EQ(objects.back()["ok"], false);
    }
}

TEST_F(CliExitStatus, AWatchWithoutWeightReportsNamesTheProtocol) {
    const struct {
        const char* protocol;
        const char* says;
    } cases[] = {{"passive", "passive protocol"}, {"active", "active protocol"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        // The protocol switch goes through the tool itself and must succeed before the weight
        // request.
        ASSERT_EQ(cli({"protocol", c.protocol}).status, 0);
        const Finished run = cli({"--json", "weight", "--count", "1"});
        EXPECT_EQ(run.status, 5) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("kq3-cli protocol digital"), std::string::npos) << run.err;
        // result_code must be present and null for this failure.
        expectOneFailureObject(run, "weight", nullptr);
    }
    // Switching back to digital and weighing once shows the same weight command succeeds when the
    // box sends weight reports.
    ASSERT_EQ(cli({"protocol", "digital"}).status, 0);
    EXPECT_EQ(cli({"weight", "--count", "1"}).status, 0);
}

TEST_F(CliExitStatus, CtrlCEndsAWatchAndACountAlikeWith130) {
    for (const char* until : {"--watch", "--count"}) {
        SCOPED_TRACE(until);
        // ChildProcess adds no --port, so the endpoint is passed here explicitly.
        std::vector<std::string> args{"--json", "--port", sim_.endpoint(), "weight"};
        if (std::string(until) == "--count") {
            // A million readings keeps the count running long enough for the interrupt to land in
            // the middle of the stream.
            args.insert(args.end(), {"--count", "1000000"});
        } else {
            args.push_back(until);
        }
        ChildProcess child(KQ3_CLI_PATH, args, dir_.path());
        // Waits until the link counts a new request, so SIGINT arrives once the tool is talking to
        // the box.
        const long long before = state()["link"]["requests"].get<long long>();
        for (int asked = 0;
             asked < 100000 && state()["link"]["requests"].get<long long>() <= before; ++asked) {
        }
        ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
        const Finished run = child.wait();
        // wait() gives 130 both for an exit with 130 and for death by SIGINT (128 + 2). The last
        // JSON object carrying exit_status 130 is what shows the tool itself wrote its ending.
        EXPECT_EQ(run.status, 130) << run.err;
        const auto objects = objectsOf(run.out);
        ASSERT_FALSE(objects.empty());
        EXPECT_EQ(objects.back()["exit_status"], 130);
        EXPECT_EQ(objects.back()["result_code"], nullptr);
        // Every object before the last must be a successful reading.
        for (std::size_t i = 0; i + 1 < objects.size(); ++i) {
            EXPECT_EQ(objects[i]["ok"], true);
        }
    }
}

} // namespace
} // namespace kq3::testing
