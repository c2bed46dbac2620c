// Band storage of regions and the linear band sweep that combines two regions.
#include "platform/RegionData.h"

#include <algorithm>
#include <limits>

namespace KivPlatform::detail {

namespace {

// Stands in for the next boundary or band edge of an input that has run out, so that min picks the
// other input.
constexpr LONG kFar = std::numeric_limits<LONG>::max();

// Decides whether a point belongs to the result from its membership in a and b. Modes without a
// case of their own, RGN_COPY among them, keep a.
bool Apply(int mode, bool a, bool b) {
    switch (mode) {
        case RGN_AND:
            return a && b;
        case RGN_OR:
            return a || b;
        case RGN_XOR:
            return a != b;
        case RGN_DIFF:
            return a && !b;
        default:
            return a;
    }
}

// Appends the span list of (a mode b) to out. Both inputs are sorted boundary
// lists; every boundary toggles its side, equal boundaries toggle together so
// that touching spans come out joined.
void CombineSpans(const LONG* a, std::size_t na, const LONG* b, std::size_t nb, int mode,
                  std::vector<LONG>& out) {
    // With a = [0, 10) and b = [5, 15), RGN_XOR changes state at 0, 5, 10 and 15 and writes the
    // spans [0, 5) and [10, 15). RGN_OR of [0, 10) and [10, 20) toggles both at 10, stays inside
    // and writes just [0, 20).
    std::size_t i = 0, j = 0;
    bool inA = false, inB = false, inOut = false;
    while (i < na || j < nb) {
        const LONG x = std::min(i < na ? a[i] : kFar, j < nb ? b[j] : kFar);
        if (i < na && a[i] == x) {
            inA = !inA;
            ++i;
        }
        if (j < nb && b[j] == x) {
            inB = !inB;
            ++j;
        }
        const bool o = Apply(mode, inA, inB);
        // A boundary is written only when the result changes state, which keeps the output sorted
        // and its spans apart.
        if (o != inOut) {
            out.push_back(x);
            inOut = o;
        }
    }
}

// Makes room for n elements, growing geometrically as appending would.
template <class T>
void Reserve(std::vector<T>& v, std::size_t n) {
    // Reserving exactly n would make a run of small unions reallocate, and copy everything, each
    // time. A vector with capacity 100 that needs 101 goes to 200.
    if (n > v.capacity()) v.reserve(std::max(n, 2 * v.capacity()));
}

}  // namespace

std::size_t RegionData::RectCount() const {
    std::size_t n = 0;
    for (const RegionBand& b : bands) n += b.count / 2;
    return n;
}

std::uint64_t RegionData::Area(std::size_t fromBand) const {
    // Spans of one band are disjoint, so their widths add up to less than 2^32, and the
    // bands' heights likewise: every product and sum stays below 2^64.
    std::uint64_t area = 0;
    for (std::size_t k = fromBand; k < bands.size(); ++k) {
        const RegionBand& b = bands[k];
        std::uint64_t w = 0;
        // The subtraction is done in 64 bits because a span can be wider than the largest LONG.
        for (std::uint32_t s = 0; s < b.count; s += 2)
            w += static_cast<std::uint64_t>(std::int64_t{xs[b.first + s + 1]} - xs[b.first + s]);
        area += w * static_cast<std::uint64_t>(std::int64_t{b.bottom} - b.top);
    }
    return area;
}

void RegionData::Clear() {
    bands.clear();
    xs.clear();
}

// A rectangle without width or height leaves the region empty; swapped edges count as that too.
void RegionData::SetRect(const RECT& rc) {
    Clear();
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    const LONG span[2] = {rc.left, rc.right};
    AppendBand(rc.top, rc.bottom, span, 2);
}

RECT RegionData::Box() const {
    if (bands.empty()) return RECT{0, 0, 0, 0};
    // Bands run from top to bottom, so the first and last give the vertical extent. The horizontal
    // one needs a look at each band, though only at its outermost x values, because those are
    // sorted.
    RECT box{kFar, bands.front().top, std::numeric_limits<LONG>::min(), bands.back().bottom};
    for (const RegionBand& b : bands) {
        box.left = std::min(box.left, xs[b.first]);
        box.right = std::max(box.right, xs[b.first + b.count - 1]);
    }
    return box;
}

// Bottoms are exclusive and rise from band to band, which allows a binary search. For bands [0,
// 10) and [10, 20), y = 10 gives index 1 and y = 20 gives 2, the number of bands.
std::size_t RegionData::FirstBandBelow(LONG y) const {
    return static_cast<std::size_t>(
        std::upper_bound(bands.begin(), bands.end(), y,
                         [](LONG v, const RegionBand& b) { return v < b.bottom; }) -
        bands.begin());
}

bool RegionData::Contains(LONG x, LONG y) const {
    const std::size_t k = FirstBandBelow(y);
    // The band found ends below y but may also start below it, when y lies in a gap between bands.
    if (k == bands.size() || bands[k].top > y) return false;
    const LONG* first = xs.data() + bands[k].first;
    const LONG* last = first + bands[k].count;
    // The number of boundaries at or left of x is odd exactly inside a span.
    return ((std::upper_bound(first, last, x) - first) & 1) != 0;
}

bool RegionData::Intersects(const RECT& rc) const {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return false;
    // Bands before the starting one end at or above the rectangle's top, and the loop stops at the
    // first that begins at or below its bottom.
    for (std::size_t k = FirstBandBelow(rc.top); k < bands.size() && bands[k].top < rc.bottom; ++k) {
        const RegionBand& b = bands[k];
        for (std::uint32_t s = 0; s < b.count; s += 2) {
            if (xs[b.first + s] < rc.right && xs[b.first + s + 1] > rc.left) return true;
        }
    }
    return false;
}

bool RegionData::Offset(LONG dx, LONG dy) {
    if (Empty()) return true;
    // Checking the box edges covers every coordinate, as none lies outside them. The sums are
    // taken in 64 bits, and all checks come before the first change, so a refused move leaves the
    // region untouched.
    const RECT box = Box();
    auto fits = [](std::int64_t v) {
        return v >= std::numeric_limits<LONG>::min() && v <= std::numeric_limits<LONG>::max();
    };
    if (!fits(std::int64_t{box.left} + dx) || !fits(std::int64_t{box.right} + dx) ||
        !fits(std::int64_t{box.top} + dy) || !fits(std::int64_t{box.bottom} + dy)) {
        return false;
    }
    for (RegionBand& b : bands) {
        b.top += dy;
        b.bottom += dy;
    }
    for (LONG& x : xs) x += dx;
    return true;
}

bool RegionData::operator==(const RegionData& other) const {
    // The bands' first indices need no comparison: spans are stored band after band, so equal
    // counts imply equal starts.
    if (bands.size() != other.bands.size() || xs != other.xs) return false;
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const RegionBand &a = bands[k], &b = other.bands[k];
        if (a.top != b.top || a.bottom != b.bottom || a.count != b.count) return false;
    }
    return true;
}

// Keeps the storage canonical, which operator== relies on. Spans [0, 10) for rows 0 to 5 followed
// by the same spans for rows 5 to 8 become one band for rows 0 to 8, and the second copy of the
// spans is cut off. A band that is dropped leaves xs as it was before its spans were written.
void RegionData::CloseBand(LONG top, LONG bottom, std::size_t first) {
    const std::size_t n = xs.size() - first;
    if (n == 0 || bottom <= top) {
        xs.resize(first);
        return;
    }
    if (!bands.empty()) {
        RegionBand& last = bands.back();
        if (last.bottom == top && last.count == n &&
            std::equal(xs.begin() + last.first, xs.begin() + last.first + n, xs.begin() + first)) {
            last.bottom = bottom;
            xs.resize(first);
            return;
        }
    }
    bands.push_back(
        RegionBand{top, bottom, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(n)});
}

// The spans must not point into this region's own xs, since a vector cannot insert a range of
// itself.
void RegionData::AppendBand(LONG top, LONG bottom, const LONG* spans, std::size_t n) {
    const std::size_t first = xs.size();
    xs.insert(xs.end(), spans, spans + n);
    CloseBand(top, bottom, first);
}

void RegionData::AppendRegion(const RegionData& other, std::size_t fromBand) {
    for (std::size_t k = fromBand; k < other.bands.size(); ++k) {
        const RegionBand& b = other.bands[k];
        AppendBand(b.top, b.bottom, other.xs.data() + b.first, b.count);
    }
}

// Walks both band lists downwards in strips within which neither input changes. For a on rows 0 to
// 10 and b on rows 5 to 15 the strips are 0 to 5, 5 to 10 and 10 to 15; CloseBand joins neighbours
// whose spans come out equal.
void RegionData::Combine(const RegionData& a, const RegionData& b, int mode, RegionData& out) {
    out.Clear();
    std::size_t i = 0, j = 0;
    const std::size_t na = a.bands.size(), nb = b.bands.size();
    LONG y = std::numeric_limits<LONG>::min();
    while (i < na || j < nb) {
        const RegionBand* A = i < na ? &a.bands[i] : nullptr;
        const RegionBand* B = j < nb ? &b.bands[j] : nullptr;
        // Once a has run out these modes can add nothing more, and the same holds for RGN_AND once
        // b has.
        if (!A && (mode == RGN_AND || mode == RGN_DIFF || mode == RGN_COPY)) break;
        if (!B && mode == RGN_AND) break;
        // The strip starts at the next row that either input covers, so rows empty in both are
        // skipped. Clamping to y keeps a band already partly used from starting again at its own
        // top.
        const LONG top = std::min(A ? std::max(A->top, y) : kFar, B ? std::max(B->top, y) : kFar);
        const bool inA = A && A->top <= top, inB = B && B->top <= top;
        LONG bottom = kFar;
        // The strip ends where a band covering it ends or where a band further down begins,
        // whichever comes first.
        if (A) bottom = std::min(bottom, inA ? A->bottom : A->top);
        if (B) bottom = std::min(bottom, inB ? B->bottom : B->top);
        const std::size_t first = out.xs.size();
        CombineSpans(inA ? a.xs.data() + A->first : nullptr, inA ? A->count : 0,
                     inB ? b.xs.data() + B->first : nullptr, inB ? B->count : 0, mode, out.xs);
        out.CloseBand(top, bottom, first);
        y = bottom;
        // A band reaching past this strip stays current for the next one.
        if (A && A->bottom <= y) ++i;
        if (B && B->bottom <= y) ++j;
    }
}

std::uint64_t RegionData::UniteTail(const RegionData& other, RegionData& scratch) {
    if (other.Empty()) return 0;
    // Bands ending at or above the other region's top cannot overlap it and are kept. If the last
    // of them touches the new tail with equal spans, AppendRegion still merges the two.
    const std::size_t k = FirstBandBelow(other.bands.front().top);
    const std::uint64_t before = Area(k);
    scratch.Clear();
    // The tail as its own region, then united with the other one.
    RegionData tail;
    tail.AppendRegion(*this, k);
    Combine(tail, other, RGN_OR, scratch);
    // Room for the new tail first: once the old one is cut off nothing may fail.
    const std::size_t keep = k < bands.size() ? bands[k].first : xs.size();
    Reserve(xs, keep + scratch.xs.size());
    Reserve(bands, k + scratch.bands.size());
    xs.resize(keep);
    bands.resize(k);
    AppendRegion(scratch);
    return scratch.Area() - before;  // the united tail holds the old one
}

// Example: [0, 10) x [0, 10) and [5, 15) x [5, 15) give the edges 0, 5, 10, 15 and the rows' spans
// [0, 10), [0, 15) and [5, 15).
void RegionFromRects(const RECT* rects, std::size_t count, RegionData& out) {
    out.Clear();
    std::vector<RECT> sorted;
    std::vector<LONG> ys;
    sorted.reserve(count);
    ys.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const RECT& r = rects[i];
        if (r.right <= r.left || r.bottom <= r.top) continue;
        sorted.push_back(r);
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(sorted.begin(), sorted.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // Sweep the rows between consecutive edges, keeping the rectangles that
    // cover them, and join their x intervals.
    std::vector<RECT> active;
    std::vector<std::pair<LONG, LONG>> spans;
    std::size_t next = 0;
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
        // Every top and bottom is in ys, so a rectangle active at y0 covers the whole strip down
        // to y1.
        const LONG y0 = ys[k], y1 = ys[k + 1];
        while (next < sorted.size() && sorted[next].top <= y0) active.push_back(sorted[next++]);
        std::erase_if(active, [y0](const RECT& r) { return r.bottom <= y0; });
        spans.clear();
        for (const RECT& r : active) spans.emplace_back(r.left, r.right);
        std::sort(spans.begin(), spans.end());
        const std::size_t first = out.xs.size();
        for (const auto& [a, b] : spans) {
            // The spans are sorted by left edge, so comparing with the last right edge finds
            // overlaps and touches: [0, 10), [10, 20), [30, 40) become [0, 20), [30, 40). The size
            // test keeps a strip from joining onto the spans of the band before it.
            if (out.xs.size() > first && out.xs.back() >= a) {
                out.xs.back() = std::max(out.xs.back(), b);
            } else {
                out.xs.push_back(a);
                out.xs.push_back(b);
            }
        }
        // Strips that no rectangle covers have no spans and are dropped here.
        out.CloseBand(y0, y1, first);
    }
}

}  // namespace KivPlatform::detail
