// CKivObjSelection: lifetime, level queries, combinations and trimming of the mask.
#include <algorithm>
#include <cstring>

#include "KivImageTransform/Selection.h"
#include "common/NoThrow.h"
#include "selection/MaskRows.h"

namespace KivImageTransform {

// Holds a selection as an 8-bit mask of levels placed on the canvas by m_ptPos, plus a cached
// outline that is valid for one zoom only. Queries subtract m_ptPos from canvas coordinates to
// find a mask pixel. Adding and subtracting change levels where the two masks overlap on the
// canvas, then drop the outline and trim the mask to its non-zero content. Whenever trimming or
// growing moves the mask's corner, m_ptPos moves with it, so levels keep their canvas points.
CKivObjSelection::CKivObjSelection() : m_nEdgeZoom(kNoEdgeZoom), m_nAntsPhase(0), m_ptPos{0, 0} {}

// The default constructor runs first because the assignment may return early and would otherwise
// leave the position and outline fields unset.
CKivObjSelection::CKivObjSelection(const CKivObjSelection& src) : CKivObjSelection() { *this = src; }

CKivObjSelection& CKivObjSelection::operator=(const CKivObjSelection& src) {
    if (&src == this) return *this;
    if (!src.HasSelected()) {
        SetSelectionEmpty();
        return *this;
    }
    // Everything is copied aside first: without the memory for the mask this selection
    // stays as it was, and the outline is copied only with the mask it belongs to.
    CKivObjImage mask(src);
    if (!mask.IsValidImage()) return *this;
    std::vector<POINT> edges;
    const bool outline = KivCommon::Completed([&] { edges = src.m_edges; });
    Transfer(mask);
    m_ptPos = src.m_ptPos;
    m_edges.swap(edges);
    // RecalculateEdge returns early when the zoom matches, so the source's zoom must not be
    // recorded beside an outline that failed to copy. kNoEdgeZoom makes the next call rebuild it.
    m_nEdgeZoom = outline ? src.m_nEdgeZoom : kNoEdgeZoom;
    m_nAntsPhase = outline ? src.m_nAntsPhase : 0;
    return *this;
}

CKivObjSelection::~CKivObjSelection() { m_edges.clear(); }

// Needed after any change to the mask's levels or extent: the cached points are relative to its
// top-left corner, and an unforced RecalculateEdge at the same zoom would keep them.
void CKivObjSelection::ResetOutline() {
    m_edges.clear();
    m_nEdgeZoom = kNoEdgeZoom;
    m_nAntsPhase = 0;
}

// The position is left as it was; GetRect then reports a box of zero size there.
void CKivObjSelection::SetSelectionEmpty() {
    Destroy();
    ResetOutline();
}

RECT CKivObjSelection::GetRect() const {
    const int w = HasSelected() ? Width() : 0, h = HasSelected() ? Height() : 0;
    return selection::Placed(m_ptPos, w, h);
}

unsigned char CKivObjSelection::GetPosLevel(int x, int y) const {
    if (!HasSelected()) return 0;
    // The subtraction is done in 64 bits, since a far canvas point minus a negative position can
    // exceed the int range.
    const long long mx = static_cast<long long>(x) - m_ptPos.x, my = static_cast<long long>(y) - m_ptPos.y;
    if (mx < 0 || my < 0 || mx >= Width() || my >= Height()) return 0;
    return GetBits(static_cast<int>(my))[mx];
}

int CKivObjSelection::IsRectInSelection(const RECT& r) const {
    if (!HasSelected()) return 0;
    const long long w = Width(), h = Height();
    const long long l = static_cast<long long>(r.left) - m_ptPos.x,
                    rr = static_cast<long long>(r.right) - m_ptPos.x;
    const long long t = static_cast<long long>(r.top) - m_ptPos.y,
                    b = static_cast<long long>(r.bottom) - m_ptPos.y;
    const auto inside = [](long long v, long long n) { return v >= 0 && v < n; };
    if (!inside(l, w) || !inside(rr, w) || !inside(t, h) || !inside(b, h)) return 0;
    for (long long y = t; y < b; ++y) {
        const unsigned char* row = GetBits(static_cast<int>(y));
        // A single zero level fails the test, while partly selected pixels pass. std::max keeps
        // the range valid when right lies left of left; such a row has nothing to check.
        if (std::find(row + l, row + std::max(l, rr), 0) != row + std::max(l, rr)) return 0;
    }
    return 1;
}

// Takes the fourth byte of each 32-bit pixel as the level. The position is not touched and the
// mask is not trimmed; an unsuitable bitmap or a failed Create leaves the selection empty.
int CKivObjSelection::CreateSelectionFromMask(BITMAPINFOHEADER* const bitmap) {
    CKivObjImage source(bitmap, 1);
    if (!source.IsValidImage() || source.ColorBits() != 32) {
        SetSelectionEmpty();
        return 0;
    }
    const int w = source.Width(), h = source.Height();
    CKivObjImage mask;
    if (!mask.Create(w, h, 8, 0)) {
        SetSelectionEmpty();
        return 0;
    }
    for (int y = 0; y < h; ++y) {
        const unsigned char* s = source.GetBits(y) + 3;
        unsigned char* d = mask.GetBits(y);
        for (int x = 0; x < w; ++x) d[x] = s[4 * static_cast<std::size_t>(x)];
    }
    Transfer(mask);
    ResetOutline();
    return 1;
}

void CKivObjSelection::AddSelection(const CKivObjSelection& other) {
    if (!other.HasSelected()) return;
    if (!HasSelected()) {
        *this = other;
        SelectionOptimize();
        return;
    }
    const RECT mine = GetRect(), theirs = other.GetRect();
    RECT both{};
    UnionRect(&both, &mine, &theirs);
    if (both.left != mine.left || both.top != mine.top || both.right != mine.right ||
        both.bottom != mine.bottom) {
        CKivObjImage grown;
        // If the larger mask cannot be created, the selection stays unchanged and nothing is
        // added.
        if (!grown.Create(both.right - both.left, both.bottom - both.top, 8, 0)) return;
        grown.CoverBlock(*this, mine.left - both.left, mine.top - both.top);
        Transfer(grown);
        // Must follow the transfer at once, as the offsets below are taken from m_ptPos. With mine
        // starting at 10 and theirs at 4, the old levels go to column 6 and dx becomes 0.
        m_ptPos = POINT{both.left, both.top};
    }
    const int dx = theirs.left - m_ptPos.x, dy = theirs.top - m_ptPos.y;
    for (int y = 0; y < other.Height(); ++y) {
        const unsigned char* b = other.GetBits(y);
        unsigned char* a = GetBits(dy + y) + dx;
        for (int x = 0; x < other.Width(); ++x)
            a[x] = static_cast<unsigned char>(255 - ((255 - a[x]) * (255 - b[x])) / 255);
    }
    // SelectionOptimize returns without resetting when the mask is already tight, so the outline
    // has to be dropped here.
    ResetOutline();
    SelectionOptimize();
}

void CKivObjSelection::SubSelection(const CKivObjSelection& other) {
    if (!HasSelected() || !other.HasSelected()) return;
    const RECT mine = GetRect(), theirs = other.GetRect();
    RECT common{};
    if (!IntersectRect(&common, &mine, &theirs)) return;
    for (int y = common.top; y < common.bottom; ++y) {
        unsigned char* a = GetBits(y - mine.top) + (common.left - mine.left);
        const unsigned char* b = other.GetBits(y - theirs.top) + (common.left - theirs.left);
        // The difference stops at zero: 200 less 50 leaves 150, and 50 less 200 leaves 0. Pixels
        // outside the common area keep their levels.
        for (int x = 0; x < common.right - common.left; ++x) a[x] = b[x] > a[x] ? 0 : a[x] - b[x];
    }
    ResetOutline();
    SelectionOptimize();
}

void CKivObjSelection::SelectionOptimize() {
    if (!IsValidImage()) return;
    if (!HasSelected()) {
        SetSelectionEmpty();
        return;
    }
    RECT content{};
    // No level is left, for instance after subtracting a selection that covers this one fully, so
    // the mask is released instead of being kept as all zeros.
    if (!selection::ContentBox(*this, content)) {
        SetSelectionEmpty();
        return;
    }
    if (content.left == 0 && content.top == 0 && content.right == Width() && content.bottom == Height())
        return;
    CKivObjImage cut;
    // A failed cut is harmless to the result: the untrimmed mask still describes the same
    // selection, only with zero margins.
    if (!GetSubBlock(&cut, content)) return;
    Transfer(cut);
    // Content starting at column 3 of a mask placed at 10 now starts at column 0, so the position
    // becomes 13.
    m_ptPos.x += content.left;
    m_ptPos.y += content.top;
    ResetOutline();
}

}  // namespace KivImageTransform
