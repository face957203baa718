/*
 * Keeps per-thread state. ThreadBusyScope raises and lowers a nesting counter that threadIsBusy()
 * reads, and the thread's last result code is stored with its reason. Being thread_local, no
 * thread sees another's.
 */
#include "call_context.h"

#include "wegrix.h"

namespace wegrix {

namespace {

thread_local int tBusyDepth = 0;
thread_local std::int32_t tLastResult = WG_RESULT_OK;
thread_local std::string tLastReason;

} // namespace

ThreadBusyScope::ThreadBusyScope() {
    ++tBusyDepth;
}

ThreadBusyScope::~ThreadBusyScope() {
    --tBusyDepth;
}

bool threadIsBusy() {
    return tBusyDepth > 0;
}

void setLastResult(std::int32_t code) {
    tLastResult = code;
    // Clearing the reason keeps an old reason from being read alongside a new code.
    tLastReason.clear();
}

void setLastResult(std::int32_t code, std::string reason) {
    tLastResult = code;
    tLastReason = std::move(reason);
}

std::int32_t lastResult() {
    return tLastResult;
}

const std::string& lastReason() {
    return tLastReason;
}

} // namespace wegrix
