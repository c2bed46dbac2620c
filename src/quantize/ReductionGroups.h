// Runs of the octree's reduction list. The list is ordered by (level, pixel count),
// and nodes that enter a key join the end of the nodes already there, so the nodes of
// one key form a contiguous run in list order. A node that must move past equal
// neighbours jumps from the run's first node to its last instead of visiting each.
//
// Runs are records taken from a free list that grows in chunks: a quantizer needs at
// most one per list node, and once that many exist no pixel allocates again. A node
// for which no record can be had stays outside every run and is walked one by one,
// which gives the same order.
#pragma once

#include <memory>
#include <vector>

#include "KivImageTransform/Quantize.h"

namespace KivImageTransform {

struct CKivReductionGroup {
    CKivOctreeNode* head = nullptr;
    CKivOctreeNode* tail = nullptr;
    CKivReductionGroup* nextFree = nullptr;
};

class CKivReductionGroups {
public:
    // A record with head and tail set to `node`, or null when memory is short.
    CKivReductionGroup* Take(CKivOctreeNode* node) noexcept;
    void Give(CKivReductionGroup* group) noexcept {
        group->nextFree = m_free;
        m_free = group;
    }

private:
    static constexpr int kChunk = 256;
    std::vector<std::unique_ptr<CKivReductionGroup[]>> m_chunks;
    CKivReductionGroup* m_free = nullptr;
};

}  // namespace KivImageTransform
