// 4-connected growth from a seed with an explicit point stack and a one-bit visited
// set, shared by the flood fills and the magic wand. Neighbours are visited in the
// order (x, y + 1), (x + 1, y), (x, y - 1), (x - 1, y).
#pragma once

#include <cstdint>
#include <cstdlib>

namespace KivImageTransform::dib32 {

// What the growth does with a neighbour.
enum class Visit {
    Leave,   // not pushed and not marked: it can still be reached from elsewhere
    Reject,  // marked visited, not pushed
    Push,    // marked visited and pushed
};

// Points packed as y << S | x in a word of type Word (16-bit halves for bitmaps of
// up to 65536 pixels a side, which halves the traffic of deep fills).
template <class Word>
class PointStack {
public:
    static constexpr int kShift = sizeof(Word) * 4;

    PointStack() = default;
    PointStack(const PointStack&) = delete;
    PointStack& operator=(const PointStack&) = delete;
    ~PointStack() { std::free(m_points); }

    bool Push(int x, int y) {
        if (m_size == m_capacity && !Grow()) return false;
        m_points[m_size++] = (Word(y) << kShift) | Word(x);
        return true;
    }
    bool Pop(int& x, int& y) {
        if (m_size == 0) return false;
        Unpack(m_points[--m_size], x, y);
        return true;
    }

private:
    static void Unpack(Word w, int& x, int& y) {
        x = static_cast<int>(w & ((Word(1) << kShift) - 1));
        y = static_cast<int>(w >> kShift);
    }
    // Starts with room for 100 points and doubles, so deep fills stay linear.
    bool Grow() {
        const std::size_t cap = m_capacity ? m_capacity * 2 : 100;
        void* p = std::realloc(m_points, cap * sizeof(Word));
        if (!p) return false;
        m_points = static_cast<Word*>(p);
        m_capacity = cap;
        return true;
    }
    Word* m_points = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

class VisitedBits {
public:
    bool Init(int width, int height) {
        m_width = width;
        const std::uint64_t bits = std::uint64_t(width) * std::uint64_t(height);
        m_words = static_cast<std::uint64_t*>(std::calloc(static_cast<std::size_t>((bits + 63) / 64) + 1, 8));
        return m_words != nullptr;
    }
    VisitedBits() = default;
    VisitedBits(const VisitedBits&) = delete;
    VisitedBits& operator=(const VisitedBits&) = delete;
    ~VisitedBits() { std::free(m_words); }

    bool Test(int x, int y) const {
        const std::uint64_t i = std::uint64_t(y) * m_width + x;
        return (m_words[i >> 6] >> (i & 63)) & 1;
    }
    void Mark(int x, int y) {
        const std::uint64_t i = std::uint64_t(y) * m_width + x;
        m_words[i >> 6] |= std::uint64_t{1} << (i & 63);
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
// The growth works on row spans: a popped point is widened to the run of points
// left and right of it, and the rows above and below the run get one stacked point
// per run of candidates. Every point is classified at most once after it is taken
// (the visited bit), so the set of taken points is the 4-connected component, the
// same as growing pixel by pixel, with sequential memory access.
template <class Word, class VisitFn, class TakeFn>
bool FloodWith(int width, int height, int sx, int sy, VisitFn& visit, TakeFn& take) {
    VisitedBits seen;
    PointStack<Word> stack;
    if (!seen.Init(width, height) || !stack.Push(sx, sy)) return false;
    // True for an unvisited Push point; Reject points are marked so that they are
    // not classified again, Leave points stay unmarked.
    const auto open = [&](int x, int y) {
        if (seen.Test(x, y)) return false;
        const Visit v = visit(x, y);
        if (v == Visit::Reject) seen.Mark(x, y);
        return v == Visit::Push;
    };
    const auto fill = [&](int x, int y) {
        seen.Mark(x, y);
        take(x, y);
    };
    fill(sx, sy);
    int x, y;
    while (stack.Pop(x, y)) {
        if (!(x == sx && y == sy)) {
            if (seen.Test(x, y)) continue;  // taken by a span since it was stacked
            fill(x, y);
        }
        int left = x, right = x;
        while (left > 0 && open(left - 1, y)) fill(--left, y);
        while (right + 1 < width && open(right + 1, y)) fill(++right, y);
        for (const int row : {y + 1, y - 1}) {
            if (row < 0 || row >= height) continue;
            bool inRun = false;
            for (int i = left; i <= right; ++i) {
                const bool o = open(i, row);
                if (o && !inRun && !stack.Push(i, row)) return false;
                inRun = o;
            }
        }
    }
    return true;
}

template <class VisitFn, class TakeFn>
bool Flood(int width, int height, int sx, int sy, VisitFn visit, TakeFn take) {
    if (width <= 65536 && height <= 65536) return FloodWith<std::uint32_t>(width, height, sx, sy, visit, take);
    return FloodWith<std::uint64_t>(width, height, sx, sy, visit, take);
}

}  // namespace KivImageTransform::dib32
