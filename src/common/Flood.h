// 4-connected growth from a seed with an explicit stack of row spans and a one-bit
// visited set, shared by the flood fills and the magic wand. No recursion, so any
// area size is safe.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "common/Memory.h"

namespace KivCommon {

// What the growth does with a neighbour.
enum class Visit {
    Leave,   // not taken and not marked: it can still be reached from elsewhere
    Reject,  // not taken, marked visited so that it is not classified again
    Push,    // taken, marked visited
};

// A run of taken points x0 ... x1 of row y.
struct Span {
    int x0, x1, y;
};

class SpanStack {
public:
    SpanStack() = default;
    SpanStack(const SpanStack&) = delete;
    SpanStack& operator=(const SpanStack&) = delete;
    ~SpanStack() { Release(m_spans); }

    bool Push(const Span& s) {
        if (m_size == m_capacity && !Grow()) return false;
        m_spans[m_size++] = s;
        return true;
    }
    bool Pop(Span& s) {
        if (m_size == 0) return false;
        s = m_spans[--m_size];
        return true;
    }

private:
    // Starts with room for 100 spans and doubles.
    bool Grow() {
        const std::size_t cap = m_capacity ? m_capacity * 2 : 100;
        void* p = m_spans;
        if (!TryGrow(p, m_capacity * sizeof(Span), cap * sizeof(Span))) return false;
        m_spans = static_cast<Span*>(p);
        m_capacity = cap;
        return true;
    }
    Span* m_spans = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

class VisitedBits {
public:
    // False when the set cannot be had; sets past 2^42 bits (512 GiB, more than the
    // largest bitmap the platform makes) are not tried.
    bool Init(int width, int height) {
        m_width = width;
        const std::uint64_t bits = std::uint64_t(width) * std::uint64_t(height);
        if (bits > (std::uint64_t{1} << 42)) return false;
        m_words = static_cast<std::uint64_t*>(
            TryAllocateZeroed((static_cast<std::size_t>((bits + 63) / 64) + 1) * 8));
        return m_words != nullptr;
    }
    VisitedBits() = default;
    VisitedBits(const VisitedBits&) = delete;
    VisitedBits& operator=(const VisitedBits&) = delete;
    ~VisitedBits() { Release(m_words); }

    bool Test(int x, int y) const {
        const std::uint64_t i = std::uint64_t(y) * m_width + x;
        return (m_words[i >> 6] >> (i & 63)) & 1;
    }
    void Mark(int x, int y) {
        const std::uint64_t i = std::uint64_t(y) * m_width + x;
        m_words[i >> 6] |= std::uint64_t{1} << (i & 63);
    }
    // Sets the bits of x0 ... x1 of row y.
    void MarkRun(int x0, int x1, int y) {
        const std::uint64_t row = std::uint64_t(y) * m_width, end = row + x1 + 1;
        for (std::uint64_t i = row + x0; i < end;) {
            const unsigned shift = i & 63;
            const std::uint64_t n = std::min<std::uint64_t>(64 - shift, end - i);
            m_words[i >> 6] |= (n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1) << shift;
            i += n;
        }
    }
    // The first x' in x ... last of row y whose bit is clear, or last + 1; whole
    // words of set bits are skipped at once.
    int NextClear(int x, int last, int y) const {
        const std::uint64_t row = std::uint64_t(y) * m_width, end = row + last + 1;
        std::uint64_t i = row + x;
        while (i < end) {
            const std::uint64_t clear = ~m_words[i >> 6] >> (i & 63);
            if (clear) {
                i += static_cast<unsigned>(std::countr_zero(clear));
                break;
            }
            i = (i | 63) + 1;
        }
        return static_cast<int>(std::min(i, end) - row);
    }

    // The first x' in x ... last of row y whose bit is set, or last + 1.
    int NextSet(int x, int last, int y) const {
        const std::uint64_t row = std::uint64_t(y) * m_width, end = row + last + 1;
        std::uint64_t i = row + x;
        while (i < end) {
            const std::uint64_t set = m_words[i >> 6] >> (i & 63);
            if (set) {
                i += static_cast<unsigned>(std::countr_zero(set));
                break;
            }
            i = (i | 63) + 1;
        }
        return static_cast<int>(std::min(i, end) - row);
    }
    // The last x' in first ... x of row y whose bit is set, or first - 1.
    int PrevSet(int x, int first, int y) const {
        const std::int64_t row = std::int64_t(y) * m_width, begin = row + first;
        std::int64_t i = row + x;
        while (i >= begin) {
            const unsigned shift = static_cast<unsigned>(i & 63);
            const std::uint64_t below = shift == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << shift) - 1;
            const std::uint64_t set = m_words[i >> 6] & below;
            if (set) {
                i = (i & ~std::int64_t{63}) + 63 - std::countl_zero(set);
                break;
            }
            i = (i & ~std::int64_t{63}) - 1;
        }
        return static_cast<int>(std::max(i, begin - 1) - row);
    }

private:
    std::uint64_t* m_words = nullptr;
    int m_width = 0;
};

// Grows from (sx, sy), which must lie inside width x height, over the 4-connected
// points that visit(x, y) classifies as Push; take(x0, x1, y) is called for runs of
// taken points x0 ... x1 of row y: once for the seed (which is not classified) and
// once for every other point, each in exactly one run. Returns false when memory
// runs out (points taken so far stay taken).
//
// The growth works on row spans: a popped span is widened by the points left and
// right of it, and each run of Push points found in the rows above and below it is
// taken and stacked as a new span. Every point is classified at most once (the
// visited bit), so the set of taken points is the 4-connected component, the same as
// growing point by point, with sequential memory access. A point is classified
// before the points of its run are taken, which is the same as long as visit(x, y)
// looks at point (x, y) alone.
template <class VisitFn, class TakeFn>
bool Flood(int width, int height, int sx, int sy, VisitFn visit, TakeFn take) {
    VisitedBits seen;
    SpanStack stack;
    if (!seen.Init(width, height) || !stack.Push(Span{sx, sx, sy})) return false;
    // True for a Push point, which must be unvisited; Reject points are marked so
    // that they are not classified again, Leave points stay unmarked.
    const auto classify = [&](int x, int y) {
        const Visit v = visit(x, y);
        if (v == Visit::Reject) seen.Mark(x, y);
        return v == Visit::Push;
    };
    // The last of the unvisited Push points that follow x in direction step, up to
    // limit (x when none); the visited point that ends them is found once per run.
    const auto reach = [&](int x, int y, int step, int limit) {
        if (step > 0) {
            const int stop = seen.NextSet(x + 1, limit, y) - 1;
            while (x < stop && classify(x + 1, y)) ++x;
        } else {
            const int stop = seen.PrevSet(x - 1, limit, y) + 1;
            while (x > stop && classify(x - 1, y)) --x;
        }
        return x;
    };
    // Marks and takes the run a ... b of row y (nothing when a > b).
    const auto takeRun = [&](int a, int b, int y) {
        if (a > b) return;
        seen.MarkRun(a, b, y);
        take(a, b, y);
    };
    seen.Mark(sx, sy);
    take(sx, sx, sy);
    Span s;
    while (stack.Pop(s)) {
        const int left = reach(s.x0, s.y, -1, 0);
        takeRun(left, s.x0 - 1, s.y);
        const int right = reach(s.x1, s.y, 1, width - 1);
        takeRun(s.x1 + 1, right, s.y);
        for (const int row : {s.y + 1, s.y - 1}) {
            if (row < 0 || row >= height) continue;
            for (int i = left; i <= right; ++i) {
                i = seen.NextClear(i, right, row);  // visited points cannot be taken again
                if (i > right || !classify(i, row)) continue;
                const int start = i;
                i = reach(i, row, 1, right);
                takeRun(start, i, row);
                if (!stack.Push(Span{start, i, row})) return false;
            }
        }
    }
    return true;
}

// Flood with take(x, y) called for every taken point.
template <class VisitFn, class TakeFn>
bool FloodPoints(int width, int height, int sx, int sy, VisitFn visit, TakeFn take) {
    return Flood(width, height, sx, sy, visit, [&](int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x) take(x, y);
    });
}

}  // namespace KivCommon
