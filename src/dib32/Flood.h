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
    // The point that the next Pop returns; false when the stack is empty.
    bool Peek(int& x, int& y) const {
        if (m_size == 0) return false;
        Unpack(m_points[m_size - 1], x, y);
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

// Grows from (sx, sy), which must lie inside width x height. visit(x, y) classifies
// a neighbour; take(x, y) is called for every popped point, the seed first. Returns
// false when memory runs out (points taken so far stay taken).
template <class Word, class VisitFn, class TakeFn, class HintFn>
bool FloodWith(int width, int height, int sx, int sy, VisitFn& visit, TakeFn& take, HintFn& hint) {
    VisitedBits seen;
    PointStack<Word> stack;
    if (!seen.Init(width, height) || !stack.Push(sx, sy)) return false;
    seen.Mark(sx, sy);
    const auto step = [&](int px, int py) {
        if (seen.Test(px, py)) return true;
        const Visit v = visit(px, py);
        if (v == Visit::Leave) return true;
        seen.Mark(px, py);
        return v != Visit::Push || stack.Push(px, py);
    };
    int x, y;
    while (stack.Pop(x, y)) {
        int nx, ny;
        if (stack.Peek(nx, ny)) hint(nx, ny);
        take(x, y);
        if (y + 1 < height && !step(x, y + 1)) return false;
        if (x + 1 < width && !step(x + 1, y)) return false;
        if (y > 0 && !step(x, y - 1)) return false;
        if (x > 0 && !step(x - 1, y)) return false;
    }
    return true;
}

struct NoHint {
    void operator()(int, int) const {}
};

// hint(x, y) is told the point that will be popped next, so that its bytes can be
// fetched while the current one is handled.
template <class VisitFn, class TakeFn, class HintFn = NoHint>
bool Flood(int width, int height, int sx, int sy, VisitFn visit, TakeFn take, HintFn hint = {}) {
    if (width <= 65536 && height <= 65536) return FloodWith<std::uint32_t>(width, height, sx, sy, visit, take, hint);
    return FloodWith<std::uint64_t>(width, height, sx, sy, visit, take, hint);
}

}  // namespace KivImageTransform::dib32
