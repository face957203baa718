/*
 * Replaces the global plain operator new and delete forms with wrappers over malloc and free,
 * steered by one thread_local flag. A FailingAllocations object sets the flag while it lives, so
 * every plain allocation on its thread fails: the throwing forms throw std::bad_alloc, the nothrow
 * forms return null. Other threads keep allocating as usual.
 */
#include "failing_allocations.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so a guard on one thread leaves the allocations of the others alone.
thread_local bool failing = false;

void* allocate(std::size_t size) {
    if (failing)
        return nullptr;
    // Size 0 is raised to 1, since malloc(0) may return null, which would look like a failure.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    void* p = allocate(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

namespace wegrix::testing {

FailingAllocations::FailingAllocations() {
    failing = true;
}

FailingAllocations::~FailingAllocations() {
    // The flag goes back to false, not to any earlier value.
    failing = false;
}

} // namespace wegrix::testing

// Every plain form is replaced, so that what one form allocates another frees
// consistently (the aligned forms stay the runtime's and pair among themselves).
void* operator new(std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    // All plain forms allocate with malloc, so each delete form frees with free.
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
