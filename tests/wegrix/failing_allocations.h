// Makes every allocation of the calling thread fail for a scope, to prove that
// running out of memory inside the library never reaches its C caller as an
// exception. The test executable replaces the global operator new for this.
#pragma once

namespace wegrix::testing {

class FailingAllocations {
public:
    FailingAllocations();
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace wegrix::testing
