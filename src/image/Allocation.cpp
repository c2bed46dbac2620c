#include "KivImageTransform/Allocation.h"

#include <atomic>
#include <cstdlib>

#include "image/AllocationBudget.h"

namespace KivImageTransform {

namespace {
std::atomic<long long> g_budget{-1};
}  // namespace

void testing::SetBitmapAllocationBudget(long long allowed) { g_budget.store(allowed); }

void* AllocateBitmapBlock(std::size_t bytes) {
    for (long long left = g_budget.load(std::memory_order_relaxed); left >= 0;) {
        if (left == 0) return nullptr;
        if (g_budget.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
    }
    // calloc checks nothing we need beyond the size; a zero-byte request still gets a
    // distinct block so that callers can release it.
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void ReleaseBitmapBlock(void* block) { std::free(block); }

}  // namespace KivImageTransform
