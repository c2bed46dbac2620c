// Replacement global allocation functions that can be made to fail.
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

// Kept per thread, so a limit set by a test does not starve other threads.
thread_local long t_allowed = -1;  // negative: no limit
thread_local bool t_refused = false;

void* Allocate(std::size_t bytes) noexcept {
    // The count stays at 0 once used up, so later requests fail too: with 2 allowed, the third and
    // those after it are refused.
    if (t_allowed == 0) {
        t_refused = true;
        return nullptr;
    }
    if (t_allowed > 0) --t_allowed;
    // malloc(0) may return null, which would look like a failure.
    return std::malloc(bytes ? bytes : 1);
}

void* AllocateOrThrow(std::size_t bytes) {
    if (void* p = Allocate(bytes)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace kivtest {

FailingAllocation::FailingAllocation(long allowed) {
    t_allowed = allowed;
    // Clears the mark of an earlier scope, so Refused() speaks for this one.
    t_refused = false;
}

// Removes the limit instead of restoring an earlier one, so scopes on one thread must not nest.
FailingAllocation::~FailingAllocation() { t_allowed = -1; }

bool FailingAllocation::Refused() const { return t_refused; }

}  // namespace kivtest

void* operator new(std::size_t bytes) { return AllocateOrThrow(bytes); }
void* operator new[](std::size_t bytes) { return AllocateOrThrow(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
// Memory comes from malloc in Allocate, so each delete form has to use free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
