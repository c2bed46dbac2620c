// Global memory blocks: allocations addressed through handles with a lock count.
#include <cstdlib>
#include <unordered_set>

#include "KivImageTransform/PlatformMemory.h"
#include "common/Memory.h"
#include "common/NoThrow.h"

namespace KivPlatform {

namespace {

// Hands out heap blocks behind handles that are really pointers to a small record of address, size
// and lock count. GlobalAlloc enters each record in a set of live ones, and the other calls go
// through Find, so a freed or foreign handle is looked up there before it is followed. Locking
// only counts: the bytes never move.
struct GlobalBlock {
    void* bytes = nullptr;
    std::size_t size = 0;
    unsigned locks = 0;
};

std::unordered_set<const GlobalBlock*>& LiveBlocks() {
    return KivCommon::Lasting<std::unordered_set<const GlobalBlock*>>();
}

GlobalBlock* Find(HGLOBAL block) {
    if (!block) return nullptr;
    auto& live = LiveBlocks();
    auto it = live.find(reinterpret_cast<const GlobalBlock*>(block));
    return it == live.end() ? nullptr : const_cast<GlobalBlock*>(*it);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) noexcept {
    auto* b = static_cast<GlobalBlock*>(KivCommon::TryAllocateZeroed(sizeof(GlobalBlock)));
    if (!b) return nullptr;
    const std::size_t n = bytes == 0 ? 1 : bytes;
    b->bytes = (flags & GMEM_ZEROINIT) ? KivCommon::TryAllocateZeroed(n) : KivCommon::TryAllocate(n);
    b->size = bytes;
    const bool registered =
        b->bytes && KivCommon::NoThrow(false, [&] { return LiveBlocks().insert(b).second; });
    if (!registered) {
        KivCommon::Release(b->bytes);
        KivCommon::Release(b);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(b);
}

void* GlobalLock(HGLOBAL block) noexcept {
    GlobalBlock* b = Find(block);
    if (!b) return nullptr;
    ++b->locks;
    return b->bytes;
}

BOOL GlobalUnlock(HGLOBAL block) noexcept {
    GlobalBlock* b = Find(block);
    if (!b || b->locks == 0) return FALSE;
    --b->locks;
    // TRUE means locks remain; releasing the last one gives FALSE.
    return b->locks != 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) noexcept {
    GlobalBlock* b = Find(block);
    if (!b) return block;
    LiveBlocks().erase(b);
    KivCommon::Release(b->bytes);
    KivCommon::Release(b);
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL block) noexcept {
    const GlobalBlock* b = Find(block);
    return b ? b->size : 0;
}

}  // namespace KivPlatform
