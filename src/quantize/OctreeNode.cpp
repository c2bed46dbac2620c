// CKivOctreeNode: the octree's nodes, their reduction step and the ordered reduction
// list of internal nodes. The list order decides which leaf merges next, so every
// move gives exactly the place a walk over single nodes would give; runs of equal
// keys (ReductionGroups.h) only let the walk skip them whole.
#include <array>
#include <climits>
#include <new>

#include "common/NoThrow.h"
#include "quantize/ReductionGroups.h"

namespace KivImageTransform {

CKivReductionGroup* CKivReductionGroups::Take(CKivOctreeNode* node) noexcept {
    if (!m_free) {
        auto* chunk = new (std::nothrow) CKivReductionGroup[kChunk];
        if (!chunk) return nullptr;
        std::unique_ptr<CKivReductionGroup[]> owned(chunk);
        if (!KivCommon::Completed([&] { m_chunks.push_back(std::move(owned)); })) return nullptr;
        for (int i = 0; i < kChunk; ++i) Give(&chunk[i]);
    }
    CKivReductionGroup* g = m_free;
    m_free = g->nextFree;
    g->head = g->tail = node;
    g->nextFree = nullptr;
    return g;
}

namespace {

bool SameKey(const CKivOctreeNode& a, const CKivOctreeNode& b) {
    return a.m_nLevel == b.m_nLevel && a.m_nPixelCount == b.m_nPixelCount;
}

// The last node of the run that starts at (or holds) n: all nodes up to it share n's key.
CKivOctreeNode* RunEnd(CKivOctreeNode* n) { return n->m_pGroup ? n->m_pGroup->tail : n; }
CKivOctreeNode* RunStart(CKivOctreeNode* n) { return n->m_pGroup ? n->m_pGroup->head : n; }

std::uint64_t Average(std::uint64_t sum, unsigned count) { return count ? sum / count : 0; }

}  // namespace

CKivOctreeNode::CKivOctreeNode(unsigned level, CKivOctreeNode* listHead, unsigned& leafs)
    : m_bIsLeaf(level == 0),
      m_nLevel(level),
      m_pChild{},
      m_nPixelCount(0),
      m_nMoveAt(UINT_MAX),
      m_pNext(nullptr),
      m_pPrev(nullptr),
      m_nRedSum(0),
      m_nGreenSum(0),
      m_nBlueSum(0),
      m_pGroup(nullptr),
      m_pGroups(listHead ? listHead->m_pGroups : nullptr) {
    if (m_bIsLeaf) {
        ++leafs;
    } else if (listHead) {
        InsertAfter(listHead);
        UpdatePosition(1);
    }
}

CKivOctreeNode::~CKivOctreeNode() {
    if (m_pNext || m_pPrev) Remove();
    for (CKivOctreeNode*& child : m_pChild) {
        delete child;
        child = nullptr;
    }
}

void CKivOctreeNode::__Link(CKivOctreeNode* prev, CKivOctreeNode* next) {
    m_pPrev = prev;
    m_pNext = next;
    if (prev) prev->m_pNext = this;
    if (next) next->m_pPrev = this;
}

void CKivOctreeNode::__Unlink() {
    if (m_pPrev) m_pPrev->m_pNext = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    m_pPrev = m_pNext = nullptr;
}

// Called while the node is still linked at its old place.
void CKivOctreeNode::__LeaveGroup() {
    CKivReductionGroup* g = m_pGroup;
    if (!g) return;
    m_pGroup = nullptr;
    if (g->head == this && g->tail == this) {
        if (m_pGroups) m_pGroups->Give(g);
    } else if (g->head == this) {
        g->head = m_pNext;
    } else if (g->tail == this) {
        g->tail = m_pPrev;
    }
}

// Alone in its run, a node keeps its place until its count reaches that of its
// successor on the same level; in a run of several, any growth moves it or shrinks the
// run. The value may be too low (a neighbour left, a successor grew), which only sends
// a walk to the full check; every link that gives a node a new neighbour sets it again.
void CKivOctreeNode::__SetMoveAt() {
    const CKivOctreeNode* n = m_pNext;
    const CKivReductionGroup* g = m_pGroup;
    if (!n)
        m_nMoveAt = UINT_MAX;  // the root, last for good, or a node out of the list
    else if (!g || g->head != this || g->tail != this || n->m_nLevel < m_nLevel)
        m_nMoveAt = 0;
    else
        m_nMoveAt = n->m_nLevel == m_nLevel ? n->m_nPixelCount : UINT_MAX;
}

// Called once the node is linked at its new place: it extends the run of an equal
// neighbour or starts one of its own.
void CKivOctreeNode::__JoinGroup() {
    CKivOctreeNode* p = m_pPrev;
    CKivOctreeNode* n = m_pNext;
    if (p && p->m_pGroup && SameKey(*p, *this)) {
        m_pGroup = p->m_pGroup;
        if (m_pGroup->tail == p) m_pGroup->tail = this;
    } else if (n && n->m_pGroup && SameKey(*n, *this)) {
        m_pGroup = n->m_pGroup;
        if (m_pGroup->head == n) m_pGroup->head = this;
    } else if (m_pGroups) {
        m_pGroup = m_pGroups->Take(this);
    }
    __SetMoveAt();
    if (p) p->__SetMoveAt();
    if (n) n->__SetMoveAt();
}

void CKivOctreeNode::InsertBefore(CKivOctreeNode* node) {
    if (!node || node == this) return;
    __Link(node->m_pPrev, node);
    __JoinGroup();
}

void CKivOctreeNode::InsertAfter(CKivOctreeNode* node) {
    if (!node || node == this) return;
    __Link(node, node->m_pNext);
    __JoinGroup();
}

void CKivOctreeNode::Remove() {
    __LeaveGroup();
    __Unlink();
    m_nMoveAt = UINT_MAX;
}

void CKivOctreeNode::UpdatePosition(int direction) {
    CKivReductionGroup* g = m_pGroup;
    if (direction != 0) {
        // Alone in its run and still before its successor: the run simply has the new key.
        if (g && g->head == this && g->tail == this && (!m_pNext || ReduceBefore(*m_pNext))) return;
        __LeaveGroup();
        // `after` is the last node walked past; the node goes right behind it.
        CKivOctreeNode* after = this;
        for (CKivOctreeNode* n = m_pNext; n && !ReduceBefore(*n); n = after->m_pNext) after = RunEnd(n);
        if (after != this) {
            __Unlink();
            __Link(after, after->m_pNext);
        }
        __JoinGroup();
        return;
    }
    __LeaveGroup();
    CKivOctreeNode* p = m_pPrev;
    while (p && ReduceBefore(*p)) p = RunStart(p)->m_pPrev;
    if (p && p != m_pPrev) {
        __Unlink();
        __Link(p, p->m_pNext);
    }
    __JoinGroup();
}

namespace {

// Out of the walk's loop: a new node is made once per path, and the walk stays small
// enough to run without a call per level.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
CKivOctreeNode*
NewNode(unsigned level, CKivOctreeNode* listHead, unsigned& leafs) {
    return new (std::nothrow) CKivOctreeNode(level, listHead, leafs);
}

}  // namespace

inline CKivOctreeNode* CKivOctreeNode::__Descend(int index, CKivOctreeNode* listHead, unsigned& leafs) {
    // Most nodes are alone in their run and stay before their successor.
    if (m_nPixelCount >= m_nMoveAt) {
        if (m_pNext) UpdatePosition(1);
        __SetMoveAt();
    }
    CKivOctreeNode*& child = m_pChild[index];
    if (!child) child = NewNode(m_nLevel - 1, listHead, leafs);
    return child;
}

namespace {

// Bit k of a byte moved to bit 3k.
constexpr std::array<std::uint32_t, 256> kSpreadBits = [] {
    std::array<std::uint32_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned k = 0; k < 8; ++k) t[v] |= ((v >> k) & 1u) << (3 * k);
    return t;
}();

}  // namespace

const CKivOctreeNode* CKivOctreeNode::__Walk(unsigned char red, unsigned char green, unsigned char blue,
                                             std::uint64_t redSum, std::uint64_t greenSum,
                                             std::uint64_t blueSum, unsigned count, CKivOctreeNode* listHead,
                                             unsigned& leafs) {
    // Every child index of the path at once: bits 3l + 2 ... 3l are ChildIndex at level l.
    // Levels fall by one per generation, so the next node's level is known before the
    // node is loaded, and the walk waits on one load per level; a node of another
    // level (a tree put together by hand) takes its index from its own level.
    const std::uint32_t indices = (kSpreadBits[red] << 2) | (kSpreadBits[green] << 1) | kSpreadBits[blue];
    unsigned level = m_nLevel & 7;
    for (CKivOctreeNode* node = this; node; level = (level - 1) & 7) {
        node->m_nPixelCount += count;
        if (node->m_bIsLeaf) {
            node->m_nRedSum += redSum;
            node->m_nGreenSum += greenSum;
            node->m_nBlueSum += blueSum;
            return node;
        }
        int index;
        if (node->m_nLevel == level) [[likely]]
            index = static_cast<int>((indices >> (3 * level)) & 7);
        else
            index = node->ChildIndex(red, green, blue);
        node = node->__Descend(index, listHead, leafs);
    }
    return nullptr;
}

void CKivOctreeNode::SetColor(unsigned char red, unsigned char green, unsigned char blue,
                              CKivOctreeNode* listHead, unsigned& leafs) {
    __Walk(red, green, blue, red, green, blue, 1, listHead, leafs);
}

void CKivOctreeNode::SetColor(std::uint64_t redSum, std::uint64_t greenSum, std::uint64_t blueSum,
                              unsigned count, CKivOctreeNode* listHead, unsigned& leafs) {
    if (count == 0) return;
    __Walk(static_cast<unsigned char>(redSum / count), static_cast<unsigned char>(greenSum / count),
           static_cast<unsigned char>(blueSum / count), redSum, greenSum, blueSum, count, listHead, leafs);
}

void CKivOctreeNode::GetRemovalLeaf(int& childCount, int& childIndex) const {
    childCount = 0;
    childIndex = -1;
    for (int i = 0; i < 8; ++i) {
        if (!m_pChild[i]) continue;
        ++childCount;
        if (childIndex < 0 || m_pChild[i]->m_nPixelCount < m_pChild[childIndex]->m_nPixelCount)
            childIndex = i;
    }
}

int CKivOctreeNode::FindNearestSibling(int childIndex) const {
    int below = -1, above = -1;
    for (int i = childIndex - 1; i >= 0 && below < 0; --i)
        if (m_pChild[i]) below = i;
    for (int j = childIndex + 1; j < 8 && above < 0; ++j)
        if (m_pChild[j]) above = j;
    if (below < 0) return above;
    if (above < 0) return below;
    if (childIndex - below != above - childIndex)
        return childIndex - below < above - childIndex ? below : above;
    const auto distance = [this, childIndex](int other) {
        const CKivOctreeNode& s = *m_pChild[childIndex];
        const CKivOctreeNode& t = *m_pChild[other];
        std::int64_t d = 0;
        for (auto sum :
             {&CKivOctreeNode::m_nRedSum, &CKivOctreeNode::m_nGreenSum, &CKivOctreeNode::m_nBlueSum}) {
            const auto a =
                static_cast<std::int64_t>(static_cast<unsigned char>(Average(s.*sum, s.m_nPixelCount)));
            const auto b =
                static_cast<std::int64_t>(static_cast<unsigned char>(Average(t.*sum, t.m_nPixelCount)));
            d += (a - b) * (a - b);
        }
        return d;
    };
    return distance(above) < distance(below) ? above : below;
}

int CKivOctreeNode::GetQuantized(unsigned& leafs) {
    int count = 0, s = -1;
    GetRemovalLeaf(count, s);
    if (count == 0) return 1;
    CKivOctreeNode* smallest = m_pChild[s];
    if (count == 1) {
        m_nRedSum = smallest->m_nRedSum;
        m_nGreenSum = smallest->m_nGreenSum;
        m_nBlueSum = smallest->m_nBlueSum;
        delete smallest;
        m_pChild[s] = nullptr;
        m_bIsLeaf = 1;
        return 1;
    }
    CKivOctreeNode* t = m_pChild[FindNearestSibling(s)];
    t->m_nRedSum += smallest->m_nRedSum;
    t->m_nGreenSum += smallest->m_nGreenSum;
    t->m_nBlueSum += smallest->m_nBlueSum;
    t->m_nPixelCount += smallest->m_nPixelCount;
    delete smallest;
    m_pChild[s] = nullptr;
    --leafs;
    UpdatePosition(0);
    return 0;
}

void CKivOctreeNode::FillPalette(LOGPALETTE* palette) {
    if (m_bIsLeaf) {
        if (palette->palNumEntries >= 256) return;
        PALETTEENTRY& e = palette->palPalEntry[palette->palNumEntries++];
        e.peRed = static_cast<BYTE>(Average(m_nRedSum, m_nPixelCount));
        e.peGreen = static_cast<BYTE>(Average(m_nGreenSum, m_nPixelCount));
        e.peBlue = static_cast<BYTE>(Average(m_nBlueSum, m_nPixelCount));
        e.peFlags = 0;
        return;
    }
    for (CKivOctreeNode* child : m_pChild)
        if (child) child->FillPalette(palette);
}

void CKivOctreeNode::FillQuantizerResult(QuantizerResult* results) {
    if (m_bIsLeaf) {
        std::uint32_t& count = *QuantizerResultCount(results);
        if (count >= kQuantizerResultEntries) return;
        results[count++] = QuantizerResult{m_nRedSum, m_nGreenSum, m_nBlueSum, m_nPixelCount, 0};
        return;
    }
    for (CKivOctreeNode* child : m_pChild)
        if (child) child->FillQuantizerResult(results);
}

}  // namespace KivImageTransform
