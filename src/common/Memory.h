// Raw memory for the library's own work buffers (flood stacks, visited sets, read-back
// pixels, global memory blocks), taken through the global allocation functions so that
// running out of memory, and the tests that make the allocator fail, reach these paths
// as they reach every container. Null on failure; nothing is thrown.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

namespace KivCommon {

// `bytes` bytes (at least one), uninitialised; null when the memory is not there.
inline void* TryAllocate(std::size_t bytes) noexcept {
    return ::operator new(bytes ? bytes : 1, std::nothrow);
}

// `bytes` zero bytes (at least one); null when the memory is not there.
inline void* TryAllocateZeroed(std::size_t bytes) noexcept {
    void* p = TryAllocate(bytes);
    if (p) std::memset(p, 0, bytes);
    return p;
}

// Releases memory from the functions above; null is allowed.
inline void Release(void* p) noexcept { ::operator delete(p); }

// Moves a block of `oldBytes` into a new one of `newBytes` (>= oldBytes) and releases
// the old one; false, with the block unchanged, when the memory is not there.
inline bool TryGrow(void*& block, std::size_t oldBytes, std::size_t newBytes) noexcept {
    void* grown = TryAllocate(newBytes);
    if (!grown) return false;
    if (block) std::memcpy(grown, block, oldBytes);
    Release(block);
    block = grown;
    return true;
}

}  // namespace KivCommon
