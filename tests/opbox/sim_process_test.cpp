// The real opbox-sim process: ready line, alias file, control channel, a raw
// loopback TCP client, and a clean stop by SIGTERM.
#include "protocol/commands.h"
#include "protocol/frame_codec.h"
#include "protocol/payload.h"
#include "wegrix/include/wegrix.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(5);

int msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// opbox-sim with its stdin and stdout on pipes (stderr to a file if given).
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args, const std::string& stderrPath = {}) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (!stderrPath.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        args.insert(args.begin(), OPBOX_SIM_PATH);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, OPBOX_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start opbox-sim");
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~SimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(stdin_);
        ::close(stdout_);
    }

    std::optional<std::string> readLine() {
        const auto deadline = Clock::now() + kPatience;
        for (;;) {
            if (auto eol = buffer_.find('\n'); eol != std::string::npos) {
                std::string line = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                return line;
            }
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, msLeft(deadline)) <= 0)
                return std::nullopt;
            char buf[4096];
            const ssize_t n = ::read(stdout_, buf, sizeof buf);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(buf, std::size_t(n));
        }
    }
    std::optional<std::string> command(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(stdin_, text.data(), text.size()) != ssize_t(text.size()))
            return std::nullopt;
        return readLine();
    }
    // SIGTERM, then the exit status.
    int stop() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string buffer_;
};

class Client {
public:
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const wire::Frame& f) {
        const auto bytes = wire::encodeFrame(f);
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads frames until one satisfies `want`.
    std::optional<wire::Frame> until(const std::function<bool(const wire::Frame&)>& want) {
        const auto deadline = Clock::now() + kPatience;
        for (;;) {
            while (auto m = parser_.next()) {
                if (auto* f = std::get_if<wire::Frame>(&*m); f && want(*f))
                    return *f;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, msLeft(deadline)) <= 0)
                return std::nullopt;
            std::uint8_t buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                return std::nullopt;
            parser_.push(std::span(buf, std::size_t(n)));
        }
    }
    const wire::ParserStats& stats() const { return parser_.stats(); }

private:
    int fd_ = -1;
    bool connected_ = false;
    wire::FrameParser parser_;
};

std::vector<std::uint8_t> password() {
    return wire::PayloadWriter().text("480913").take();
}

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int portOf(const std::string& ready) {
    return std::stoi(ready.substr(ready.rfind(':') + 1));
}

constexpr std::uint8_t kWeight = static_cast<std::uint8_t>(wire::Report::Weight);

} // namespace

TEST(SimProcess, ServesALoopbackClientUnderControlAndStopsCleanly) {
    const auto aliasDir =
        std::filesystem::temp_directory_path() / ("opbox-sim-test-" + std::to_string(::getpid()));
    ::setenv("WEGRIX_ALIAS_DIR", aliasDir.c_str(), 1);
    SimProcess sim({"--tcp", "127.0.0.1:0", "--alias", "COM7", "--seed", "3"});

    const auto ready = sim.readLine();
    ASSERT_TRUE(ready);
    const std::string prefix = "listening 127.0.0.1:";
    ASSERT_TRUE(ready->starts_with(prefix)) << *ready;
    const std::string portText = ready->substr(prefix.size());
    ASSERT_FALSE(portText.empty());
    ASSERT_EQ(portText.find_first_not_of("0123456789"), std::string::npos) << *ready;
    const int port = std::stoi(portText);
    ASSERT_GT(port, 0);
    EXPECT_EQ(sim.readLine(), "alias COM7 " + (aliasDir / "COM7").string());
    std::string aliasTarget;
    std::getline(std::ifstream(aliasDir / "COM7"), aliasTarget);
    EXPECT_EQ(aliasTarget, "127.0.0.1:" + std::to_string(port));

    Client host(port);
    ASSERT_TRUE(host.connected());
    ASSERT_TRUE(host.until([](auto& f) { return f.cmd == kWeight && f.seq == 0; }))
        << "the stream starts on connection";

    EXPECT_EQ(sim.command("load 10000"), "ok load 10000");
    const auto settled = host.until([](const wire::Frame& f) {
        if (f.cmd != kWeight)
            return false;
        wire::PayloadReader r(f.payload);
        r.f64();
        r.f64();
        const double gross = r.f64().value_or(0);
        for (int i = 0; i < 3; ++i)
            r.u8();
        for (int i = 0; i < 4; ++i)
            r.i32();
        return gross == 10.0 && (r.u16().value_or(0) & WG_STATUS_STABLE);
    });
    ASSERT_TRUE(settled) << "a stable 10 kg report";

    const auto state = sim.command("state");
    ASSERT_TRUE(state && state->starts_with("ok {"));
    const auto j = nlohmann::json::parse(state->substr(3));
    EXPECT_DOUBLE_EQ(j["reading"]["gross"].get<double>(), 10.0);
    EXPECT_EQ(j["link"]["attached"], true);

    host.send({1, 0x01, password()});
    const auto event = host.until([](auto& f) { return f.seq == 1; });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->cmd, 0xE6);
    const auto connected = host.until([](auto& f) { return f.seq == 1; });
    ASSERT_TRUE(connected);
    EXPECT_EQ(*connected, (wire::Frame{1, 0x81, {0x00}}));

    EXPECT_EQ(sim.command("fault badcrc 1"), "ok fault badcrc 1");
    host.send({2, 0x13, password()}); // Lock
    host.send({3, 0x13, password()});
    const auto next = host.until([](auto& f) { return f.cmd == 0x93; });
    ASSERT_TRUE(next);
    EXPECT_EQ(next->seq, 3) << "the answer to 2 arrived damaged";
    EXPECT_EQ(host.stats().crcErrors, 1u);

    EXPECT_EQ(sim.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(aliasDir / "COM7")) << "alias removed on SIGTERM";
    std::filesystem::remove_all(aliasDir);
}

TEST(SimProcess, RefusesAPortItWouldNotListenOnExactly) {
    for (const char* address :
         {"127.0.0.1:99999", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:80x"}) {
        SimProcess sim({"--tcp", address});
        EXPECT_EQ(sim.readLine(), std::nullopt) << address << " gave a ready line";
        EXPECT_EQ(sim.stop(), 1) << address;
    }
}

TEST(SimProcess, StateFileIsWrittenOnlyOnChangeAndAFailedWriteRefusesTheChange) {
    namespace fs = std::filesystem;
    const auto dir = fs::temp_directory_path() / ("opbox-sim-state-" + std::to_string(::getpid()));
    const auto log =
        fs::temp_directory_path() / ("opbox-sim-stderr-" + std::to_string(::getpid()) + ".log");
    fs::create_directories(dir);
    const auto state = dir / "box.json";
    const std::string original = R"({"wind_level":2,"bay":"4"})";
    std::ofstream(state) << original;
    {
        SimProcess sim({"--tcp", "127.0.0.1:0", "--state", state.string()});
        ASSERT_TRUE(sim.readLine());
        EXPECT_EQ(sim.command("quit"), "ok quit");
        EXPECT_EQ(sim.stop(), 0);
        EXPECT_EQ(fileText(state), original) << "nothing changed, nothing written";
    }
    SimProcess sim({"--tcp", "127.0.0.1:0", "--state", state.string()}, log.string());
    const auto ready = sim.readLine();
    ASSERT_TRUE(ready);
    Client host(portOf(*ready));
    ASSERT_TRUE(host.connected());
    fs::remove_all(dir); // the box's EEPROM fails
    const auto setUnit = wire::PayloadWriter().i32(6).text("480913").take();
    for (std::uint8_t seq : {1, 2}) {
        host.send({seq, 0x0B, setUnit});
        const auto answer = host.until([&](auto& f) { return f.seq == seq; });
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, (wire::Frame{seq, 0x8B, {0x03}})) << "refused: the box cannot keep it";
    }
    const auto reply = sim.command("state");
    ASSERT_TRUE(reply && reply->starts_with("ok {"));
    const auto j = nlohmann::json::parse(reply->substr(3));
    EXPECT_EQ(j["nonvolatile"]["main_unit"], 0) << "the old value stays";
    EXPECT_EQ(j["nonvolatile"]["wind_level"], 2);
    EXPECT_EQ(reply->find("480913"), std::string::npos) << "the password is never shown";
    EXPECT_EQ(sim.command("quit"), "ok quit");
    EXPECT_EQ(sim.stop(), 1) << "changes were lost";
    const std::string errors = fileText(log);
    std::size_t refusals = 0;
    for (auto at = errors.find("refused"); at != std::string::npos;
         at = errors.find("refused", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u) << errors;
    fs::remove(log);
}
