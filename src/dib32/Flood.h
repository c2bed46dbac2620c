// 4-connected growth from a seed with an explicit stack of row spans and a one-bit
// visited set, shared by the flood fills and the magic wand. No recursion, so any
// area size is safe.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "common/Memory.h"

namespace KivImageTransform::dib32 {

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
    ~SpanStack() { KivCommon::Release(m_spans); }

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
        if (!KivCommon::TryGrow(p, m_capacity * sizeof(Span), cap * sizeof(Span))) return false;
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
    bool Init(int width, int height) {
        m_width = width;
        const std::uint64_t bits = std::uint64_t(width) * std::uint64_t(height);
        m_words = static_cast<std::uint64_t*>(
            KivCommon::TryAllocateZeroed((static_cast<std::size_t>((bits + 63) / 64) + 1) * 8));
        return m_words != nullptr;
    }
    VisitedBits() = default;
    VisitedBits(const VisitedBits&) = delete;
    VisitedBits& operator=(const VisitedBits&) = delete;
    ~VisitedBits() { KivCommon::Release(m_words); }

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

private:
    std::uint64_t* m_words = nullptr;
    int m_width = 0;
};

// Grows from (sx, sy), which must lie inside width x height, over the 4-connected
// points that visit(x, y) classifies as Push; take(x, y) is called once for the seed
// (which is not classified) and once for every such point. Returns false when
// memory runs out (points taken so far stay taken).
//
// The growth works on row spans: a popped span is widened by the points left and
// right of it, and each run of Push points found in the rows above and below it is
// taken and stacked as a new span. Every point is classified at most once after it
// is taken (the visited bit), so the set of taken points is the 4-connected
// component, the same as growing point by point, with sequential memory access.
template <class VisitFn, class TakeFn>
bool Flood(int width, int height, int sx, int sy, VisitFn visit, TakeFn take) {
    VisitedBits seen;
    SpanStack stack;
    if (!seen.Init(width, height) || !stack.Push(Span{sx, sx, sy})) return false;
    // True for an unvisited Push point; Reject points are marked so that they are
    // not classified again, Leave points stay unmarked.
    const auto open = [&](int x, int y) {
        if (seen.Test(x, y)) return false;
        const Visit v = visit(x, y);
        if (v == Visit::Reject) seen.Mark(x, y);
        return v == Visit::Push;
    };
    // Takes the open points after x (a taken point) in direction step, up to limit,
    // and marks them together once the run ends; returns the last point taken. Marks
    // can wait: the run never looks back at the points it has taken.
    const auto extend = [&](int x, int y, int step, int limit) {
        const int from = x;
        while (x != limit && open(x + step, y)) take(x += step, y);
        seen.MarkRun(std::min(from, x), std::max(from, x), y);
        return x;
    };
    seen.Mark(sx, sy);
    take(sx, sy);
    Span s;
    while (stack.Pop(s)) {
        const int left = extend(s.x0, s.y, -1, 0), right = extend(s.x1, s.y, 1, width - 1);
        for (const int row : {s.y + 1, s.y - 1}) {
            if (row < 0 || row >= height) continue;
            for (int i = left; i <= right; ++i) {
                i = seen.NextClear(i, right, row);  // visited points cannot be taken again
                if (i > right || !open(i, row)) continue;
                const int start = i;
                take(i, row);
                i = extend(i, row, 1, right);
                if (!stack.Push(Span{start, i, row})) return false;
            }
        }
    }
    return true;
}

}  // namespace KivImageTransform::dib32
