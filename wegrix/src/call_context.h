// What the library knows about the calling thread: whether it is already
// inside a device call or a report callback (so a nested call is refused
// instead of deadlocking), and the result code of its last call with the
// words for why it failed.
#pragma once

#include <cstdint>
#include <string>

namespace wegrix {

// Marks the thread as busy in the library for the scope's lifetime. Scopes nest.
class ThreadBusyScope {
public:
    ThreadBusyScope();
    ~ThreadBusyScope();
    ThreadBusyScope(const ThreadBusyScope&) = delete;
    ThreadBusyScope& operator=(const ThreadBusyScope&) = delete;
};

bool threadIsBusy();

// Sets the code and forgets the reason of the call before.
void setLastResult(std::int32_t code);
void setLastResult(std::int32_t code, std::string reason);
std::int32_t lastResult();
const std::string& lastReason();

} // namespace wegrix
