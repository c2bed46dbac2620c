// Alpha queries, trimming of transparent borders and the rectangle list that keeps
// pixel batches small.
#include <algorithm>
#include <cstring>

#include "KivImageTransform/BitmapCreator.h"
#include "KivImageTransform/DIB32.h"
#include "dib32/Placement.h"

namespace KivImageTransform {

using namespace dib32;

namespace {

// True when fn(alpha) holds for any pixel of the bitmap.
template <class Pred>
bool AnyAlpha(BITMAPINFOHEADER* dib, Pred pred) {
    const Layer l = MakeLayer(dib, k32Bits);
    for (int y = 0; y < l.height; ++y) {
        const unsigned char* row = l.Row(y);
        for (int x = 0; x < l.width; ++x)
            if (pred(row[4 * x + 3])) return true;
    }
    return false;
}

// Columns run from x0 up to but not including x1, and an empty range counts as clear.
bool RowClear(const Layer& l, int y, int x0, int x1) {
    const unsigned char* row = l.Row(y);
    for (int x = x0; x < x1; ++x)
        if (row[4 * x + 3]) return false;
    return true;
}

bool ColumnClear(const Layer& l, int x, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        if (l.Row(y)[4 * x + 3]) return false;
    return true;
}

// Holds only when the two rectangles share one whole edge, so their bounding box covers exactly
// their two areas: {0,0,10,5} and {0,5,10,8} join into {0,0,10,8}. Overlap or a partly shared edge
// does not count.
bool Touches(const RECT& a, const RECT& r) {
    const bool vertical = a.left == r.left && a.right == r.right && (a.top == r.bottom || a.bottom == r.top);
    const bool horizontal =
        a.top == r.top && a.bottom == r.bottom && (a.left == r.right || a.right == r.left);
    return vertical || horizontal;
}

}  // namespace

// Looks for a counterexample, so a bitmap with no pixels to visit counts as fully opaque.
int CDIB32::IsFullOpacity32BitsImage(BITMAPINFOHEADER* dib) {
    return AnyAlpha(dib, [](unsigned char a) { return a != 255; }) ? 0 : 1;
}

int CDIB32::IsTranslucence32BitsImage(BITMAPINFOHEADER* dib) {
    return AnyAlpha(dib, [](unsigned char a) { return a != 0 && a != 255; }) ? 1 : 0;
}

int CDIB32::IsIn32BitsDIB(BITMAPINFOHEADER* dib, POINT& pt) {
    const Layer l = MakeLayer(dib, k32Bits);
    // The bounds test has to come before the row is addressed, since pt may lie anywhere.
    if (!l.Contains(pt.x, pt.y)) return 0;
    return l.Row(pt.y)[4 * pt.x + 3] != 0 ? 1 : 0;
}

BITMAPINFOHEADER* CDIB32::Trim32BitsDIB(BITMAPINFOHEADER* dib, int left, int top, int right, int bottom) {
    const Layer s = MakeLayer(dib, k32Bits);
    // Margins are clipped to the bitmap so that no row is read outside it.
    left = std::max(left, 0), top = std::max(top, 0), right = std::max(right, 0),
    bottom = std::max(bottom, 0);
    // 64-bit arithmetic keeps two huge margins from overflowing. Margins that leave no row or
    // column give a null result instead of an empty bitmap.
    const std::int64_t w = std::int64_t{s.width} - left - right, h = std::int64_t{s.height} - top - bottom;
    if (w <= 0 || h <= 0) return nullptr;
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(static_cast<int>(w), static_cast<int>(h), 32, 0);
    if (!out) return nullptr;
    const Layer d = MakeLayer(out, k32Bits);
    for (int y = 0; y < d.height; ++y)
        std::memcpy(d.Row(y), s.Row(top + y) + 4 * std::int64_t{left}, 4 * static_cast<std::size_t>(w));
    return out;
}

// Finds the clear top rows first, so the column scans can start at row t. A 10 x 8 bitmap whose
// only visible pixel is (3, 2) gives left 3, top 2, right 6, bottom 5.
void CDIB32::CheckBlankBorder(BITMAPINFOHEADER* dib, int* left, int* top, int* right, int* bottom) {
    const Layer l = MakeLayer(dib, k32Bits);
    int t = 0;
    while (t < l.height && RowClear(l, t, 0, l.width)) ++t;
    // These values stand when every row is clear: each margin then spans the whole bitmap.
    int lft = l.width, rgt = l.width, btm = l.height;
    if (t < l.height) {
        lft = 0;
        while (lft < l.width && ColumnClear(l, lft, t, l.height)) ++lft;
        rgt = 0;
        while (l.width - 1 - rgt > lft && ColumnClear(l, l.width - 1 - rgt, t, l.height)) ++rgt;
        btm = 0;
        while (l.height - 1 - btm > t && RowClear(l, l.height - 1 - btm, lft, l.width - rgt)) ++btm;
    } else {
        t = l.height;
    }
    if (left) *left = lft;
    if (top) *top = t;
    if (right) *right = rgt;
    if (bottom) *bottom = btm;
}

// Adds rc to the n rectangles and returns the new count; the array needs room for n + 1. An entry
// that touches r is absorbed and removed. Adding {0,5,10,8} to {0,0,10,5} and {10,0,20,8} leaves
// the single rectangle {0,0,20,8}.
int CDIB32::AddRect(RECT* rects, int n, const RECT& rc) {
    RECT r = rc;
    for (int i = 0; i < n;) {
        const RECT& a = rects[i];
        if (a.left == r.left && a.top == r.top && a.right == r.right && a.bottom == r.bottom) return n;
        if (!Touches(a, r)) {
            ++i;
            continue;
        }
        // The union must be taken before the memmove, because a refers to the slot that is
        // overwritten.
        r = RECT{std::min(a.left, r.left), std::min(a.top, r.top), std::max(a.right, r.right),
                 std::max(a.bottom, r.bottom)};
        std::memmove(rects + i, rects + i + 1, sizeof(RECT) * static_cast<std::size_t>(n - i - 1));
        --n;
        // The grown rectangle may now touch entries that were passed over before, so the search
        // restarts.
        i = 0;
    }
    rects[n] = r;
    return n + 1;
}

}  // namespace KivImageTransform
