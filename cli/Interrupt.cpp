/*
 * Records SIGINT and SIGTERM in a flag that commands poll; the handler does nothing else.
 */
#include "cli/Interrupt.h"

#include <csignal>

namespace kq3::cli {

namespace {

volatile std::sig_atomic_t interruptRaised = 0;

extern "C" void onInterrupt(int) {
    interruptRaised = 1;
}

} // namespace

void installInterruptHandler() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes a system call that the signal interrupted, instead of failing it with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() {
    return interruptRaised != 0;
}

} // namespace kq3::cli
