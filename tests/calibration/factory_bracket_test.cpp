// The factory bracket against the recording fake: which calls open and close
// it, with the factory page hidden or shown, on a refused login or unlock, and
// when an error ends the command inside it.
#include "calibration/FactoryBracket.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

using Bracket = kq3::FactoryBracket;
using wegrix_fake::Call;

namespace {

const std::string pw = "480913";

// Turns (name, first argument) pairs into expected calls with the password appended; an empty
// first argument means the call takes the password alone.
std::vector<Call> withPassword(const std::vector<std::pair<std::string, std::string>>& calls) {
    std::vector<Call> out;
    for (const auto& [name, first] : calls) {
        out.push_back(first.empty() ? Call{name, {pw}} : Call{name, {first, pw}});
    }
    return out;
}

// Each case scripts login and unlock and sends __Weight only when the bracket reports open. The
// button stays disabled while the bracket lives. Login, unlock, lock and logout appear only with
// the page hidden, and a refused login skips unlock. The policy decides whether a refused unlock
// closes the bracket, but every hidden case still ends with lock, logout and frequency 10.
TEST(FactoryBracketTest, OpensAndClosesByTheFactoryPageAndTheBoxsAnswers) {
    struct Case {
        const char* name;
        bool pageShown;
        std::int32_t login;
        std::int32_t unlock;
        Bracket::UnlockFailure policy;
        bool open;
        std::vector<std::pair<std::string, std::string>> calls;
    } cases[] = {
        {"page hidden",
         false,
         1,
         1,
         Bracket::UnlockFailure::Ignored,
         true,
         {{"__Frequency", "0"},
          {"__LoginfactoryMode", ""},
          {"__UnlockSafe", ""},
          {"__Weight", ""},
          {"__lockSafe", ""},
          {"__LogoutfactoryMode", ""},
          {"__Frequency", "10"}}},
        {"page shown",
         true,
         1,
         1,
         Bracket::UnlockFailure::EndsCommand,
         true,
         {{"__Frequency", "0"}, {"__Weight", ""}, {"__Frequency", "10"}}},
        {"login refused",
         false,
         0,
         1,
         Bracket::UnlockFailure::Ignored,
         false,
         {{"__Frequency", "0"},
          {"__LoginfactoryMode", ""},
          {"__lockSafe", ""},
          {"__LogoutfactoryMode", ""},
          {"__Frequency", "10"}}},
        {"unlock refused, ignored",
         false,
         1,
         0,
         Bracket::UnlockFailure::Ignored,
         true,
         {{"__Frequency", "0"},
          {"__LoginfactoryMode", ""},
          {"__UnlockSafe", ""},
          {"__Weight", ""},
          {"__lockSafe", ""},
          {"__LogoutfactoryMode", ""},
          {"__Frequency", "10"}}},
        {"unlock refused, ends the command",
         false,
         1,
         0,
         Bracket::UnlockFailure::EndsCommand,
         false,
         {{"__Frequency", "0"},
          {"__LoginfactoryMode", ""},
          {"__UnlockSafe", ""},
          {"__lockSafe", ""},
          {"__LogoutfactoryMode", ""},
          {"__Frequency", "10"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wegrix_fake::reset();
        wegrix_fake::setResult("__LoginfactoryMode", c.login);
        wegrix_fake::setResult("__UnlockSafe", c.unlock);
        QPushButton button;
        {
            // The constructor makes the opening calls and the destructor the closing ones, so this
            // inner scope bounds the command.
            const Bracket bracket(
                &button, QByteArray::fromStdString(pw), [&] { return c.pageShown; }, c.policy);
            EXPECT_FALSE(button.isEnabled());
            EXPECT_EQ(bracket.isOpen(), c.open);
            if (bracket.isOpen()) {
                __Weight(pw.c_str());
            }
        }
        EXPECT_TRUE(button.isEnabled());
        EXPECT_EQ(wegrix_fake::calls(), withPassword(c.calls));
    }
}

// The destructor runs during stack unwinding, so a thrown error still sends lock, logout and
// frequency 10 and re-enables the button.
TEST(FactoryBracketTest, AnErrorInsideStillLocksLogsOutAndRestartsTheStream) {
    wegrix_fake::reset();
    QPushButton button;
    try {
        const Bracket bracket(
            &button, QByteArray::fromStdString(pw), [] { return false; },
            Bracket::UnlockFailure::Ignored);
        throw std::runtime_error("Floating point division by zero");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(wegrix_fake::calls(), withPassword({{"__Frequency", "0"},
                                                  {"__LoginfactoryMode", ""},
                                                  {"__UnlockSafe", ""},
                                                  {"__lockSafe", ""},
                                                  {"__LogoutfactoryMode", ""},
                                                  {"__Frequency", "10"}}));
}

TEST(FactoryBracketTest, ThePageIsAskedAgainWhenTheBracketCloses) {
    // An access code typed while the command runs reveals the page: the
    // technician now owns factory mode, so the bracket leaves it alone.
    wegrix_fake::reset();
    bool pageShown = false;
    QPushButton button;
    {
        const Bracket bracket(
            &button, QByteArray::fromStdString(pw), [&] { return pageShown; },
            Bracket::UnlockFailure::Ignored);
        // Changed after construction, so only the closing sees it: login and unlock were already
        // sent, lock and logout are skipped, and the frequency is still restored.
        pageShown = true;
    }
    EXPECT_EQ(wegrix_fake::calls(), withPassword({{"__Frequency", "0"},
                                                  {"__LoginfactoryMode", ""},
                                                  {"__UnlockSafe", ""},
                                                  {"__Frequency", "10"}}));
}

} // namespace
