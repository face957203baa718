#include "call_context.h"

#include "wegrix.h"

namespace wegrix {

namespace {

thread_local int tBusyDepth = 0;
thread_local std::int32_t tLastResult = WG_RESULT_OK;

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
}

std::int32_t lastResult() {
    return tLastResult;
}

} // namespace wegrix
