// Regions from rectangle lists. The input is a sequence of steps, each a mode and a
// list of up to 100 rectangles: the first list makes the region with ExtCreateRegion,
// every later one is made the same way and combined into it with CombineRgn (in place
// or into a fresh region). A reference set kept on the grid of every rectangle edge
// follows along: each result kind must match it, and at the end the region's own
// rectangle list, its box and its point tests must give exactly that set.
#include <KivImageTransform/KivImageTransform.h>

#include <algorithm>
#include <vector>

#include "FuzzSupport.h"

namespace {

using namespace KivImageTransform;

constexpr std::size_t kMaxRects = 100;       // per list, as the region header allows
constexpr std::size_t kMaxTotalRects = 160;  // over all steps, to keep each run quick
constexpr int kModes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY};

struct Step {
    int mode = RGN_OR;
    bool inPlace = true;
    std::vector<RECT> rects;
};

std::vector<Step> ReadSteps(kivfuzz::ByteReader& in) {
    std::vector<Step> steps;
    std::size_t total = 0;
    while (in.Left() > 0 && steps.size() < 8 && total < kMaxTotalRects) {
        Step s;
        const std::uint8_t op = in.U8();
        s.mode = kModes[op % 5];
        s.inPlace = (op & 0x80) == 0;
        const std::size_t n = std::min<std::size_t>(in.U8() % (kMaxRects + 1), kMaxTotalRects - total);
        for (std::size_t i = 0; i < n; ++i)
            s.rects.push_back(RECT{in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()});
        total += n;
        steps.push_back(std::move(s));
    }
    return steps;
}

HRGN FromList(const std::vector<RECT>& rects) {
    std::vector<unsigned char> buffer(1632);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh = RGNDATAHEADER{32, RDH_RECTANGLES, static_cast<DWORD>(rects.size()),
                              static_cast<DWORD>(16 * rects.size()), RECT{0, 0, 0, 0}};
    if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), 16 * rects.size());
    return ExtCreateRegion(nullptr, 1632, data);
}

// Cell (i, j) of the grid is [xs[i], xs[i + 1]) x [ys[j], ys[j + 1]).
struct Grid {
    std::vector<std::int64_t> xs, ys;
    std::size_t W() const { return xs.size() - 1; }
    std::size_t H() const { return ys.size() - 1; }
    std::size_t X(std::int64_t v) const {
        return static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), v) - xs.begin());
    }
    std::size_t Y(std::int64_t v) const {
        return static_cast<std::size_t>(std::lower_bound(ys.begin(), ys.end(), v) - ys.begin());
    }
    bool HasX(std::int64_t v) const { return X(v) < xs.size() && xs[X(v)] == v; }
    bool HasY(std::int64_t v) const { return Y(v) < ys.size() && ys[Y(v)] == v; }

    // The cells covered by the rectangles, by a difference array and prefix sums.
    std::vector<unsigned char> Cover(const std::vector<RECT>& rects) const {
        std::vector<int> diff((W() + 1) * (H() + 1), 0);
        for (const RECT& r : rects) {
            if (r.right <= r.left || r.bottom <= r.top) continue;
            const std::size_t x0 = X(r.left), x1 = X(r.right), y0 = Y(r.top), y1 = Y(r.bottom);
            diff[y0 * (W() + 1) + x0] += 1;
            diff[y0 * (W() + 1) + x1] -= 1;
            diff[y1 * (W() + 1) + x0] -= 1;
            diff[y1 * (W() + 1) + x1] += 1;
        }
        std::vector<unsigned char> cells(W() * H());
        std::vector<int> above(W() + 1, 0);
        for (std::size_t j = 0; j < H(); ++j) {
            int run = 0;
            for (std::size_t i = 0; i < W(); ++i) {
                run += diff[j * (W() + 1) + i];
                above[i] += run;
                cells[j * W() + i] = above[i] > 0 ? 1 : 0;
            }
        }
        return cells;
    }
};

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

// NULLREGION, SIMPLEREGION or COMPLEXREGION of a cell set, and its box.
int KindOf(const Grid& g, const std::vector<unsigned char>& cells, RECT& box) {
    std::size_t x0 = g.W(), y0 = g.H(), x1 = 0, y1 = 0, count = 0;
    for (std::size_t j = 0; j < g.H(); ++j) {
        for (std::size_t i = 0; i < g.W(); ++i) {
            if (!cells[j * g.W() + i]) continue;
            ++count;
            x0 = std::min(x0, i), x1 = std::max(x1, i + 1), y0 = std::min(y0, j), y1 = std::max(y1, j + 1);
        }
    }
    if (count == 0) {
        box = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    box = RECT{static_cast<LONG>(g.xs[x0]), static_cast<LONG>(g.ys[y0]), static_cast<LONG>(g.xs[x1]),
               static_cast<LONG>(g.ys[y1])};
    return count == (x1 - x0) * (y1 - y0) ? SIMPLEREGION : COMPLEXREGION;
}

// The region's rectangle list, checked to lie on the grid.
std::vector<RECT> RectsOf(HRGN rgn, const Grid& g) {
    const DWORD bytes = GetRegionData(rgn, 0, nullptr);
    KIV_FUZZ_CHECK(bytes >= 32 && (bytes - 32) % 16 == 0);
    std::vector<unsigned char> buffer(bytes);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    KIV_FUZZ_CHECK(GetRegionData(rgn, bytes, data) == bytes);
    KIV_FUZZ_CHECK(data->rdh.nCount == (bytes - 32) / 16);
    std::vector<RECT> rects(data->rdh.nCount);
    if (!rects.empty()) std::memcpy(rects.data(), data->Buffer, 16 * rects.size());
    for (const RECT& r : rects) {
        KIV_FUZZ_CHECK(r.left < r.right && r.top < r.bottom);
        KIV_FUZZ_CHECK(g.HasX(r.left) && g.HasX(r.right) && g.HasY(r.top) && g.HasY(r.bottom));
    }
    return rects;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivfuzz::ByteReader in(data, size);
    const std::vector<Step> steps = ReadSteps(in);
    if (steps.empty()) return 0;
    Grid g;
    for (const Step& s : steps) {
        for (const RECT& r : s.rects) {
            if (r.right <= r.left || r.bottom <= r.top) continue;
            g.xs.insert(g.xs.end(), {r.left, r.right});
            g.ys.insert(g.ys.end(), {r.top, r.bottom});
        }
    }
    // One cell at least, so that an empty set has a grid too.
    g.xs.insert(g.xs.end(), {0, 1});
    g.ys.insert(g.ys.end(), {0, 1});
    for (auto* v : {&g.xs, &g.ys}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }

    HRGN acc = FromList(steps.front().rects);
    KIV_FUZZ_CHECK(acc != nullptr);
    std::vector<unsigned char> want = g.Cover(steps.front().rects);
    for (std::size_t k = 1; k < steps.size(); ++k) {
        const Step& s = steps[k];
        HRGN piece = FromList(s.rects);
        KIV_FUZZ_CHECK(piece != nullptr);
        const std::vector<unsigned char> cells = g.Cover(s.rects);
        for (std::size_t c = 0; c < want.size(); ++c) want[c] = Apply(s.mode, want[c], cells[c]) ? 1 : 0;
        RECT box;
        const int kind = KindOf(g, want, box);
        if (s.inPlace) {
            KIV_FUZZ_CHECK(CombineRgn(acc, acc, piece, s.mode) == kind);
            DeleteObject(piece);
        } else {
            HRGN out = CreateRectRgn(0, 0, 0, 0);
            KIV_FUZZ_CHECK(CombineRgn(out, acc, piece, s.mode) == kind);
            DeleteObject(acc);
            DeleteObject(piece);
            acc = out;
        }
    }
    RECT wantBox, box;
    const int kind = KindOf(g, want, wantBox);
    KIV_FUZZ_CHECK(GetRgnBox(acc, &box) == kind);
    KIV_FUZZ_CHECK(EqualRect(&box, &wantBox));
    // The rectangle list covers exactly the reference cells, without overlaps ...
    const std::vector<RECT> rects = RectsOf(acc, g);
    std::vector<unsigned char> got(want.size(), 0);
    for (const RECT& r : rects) {
        for (std::size_t j = g.Y(r.top); j < g.Y(r.bottom); ++j)
            for (std::size_t i = g.X(r.left); i < g.X(r.right); ++i) {
                KIV_FUZZ_CHECK(got[j * g.W() + i] == 0);
                got[j * g.W() + i] = 1;
            }
    }
    KIV_FUZZ_CHECK(got == want);
    // ... and so do the point tests, at the corner of every cell (of an even sample of
    // 4096 cells on a large grid) and just past the grid.
    const std::size_t every = want.size() / 4096 + 1;
    for (std::size_t c = 0; c < want.size(); c += every) {
        const int x = static_cast<int>(g.xs[c % g.W()]), y = static_cast<int>(g.ys[c / g.W()]);
        KIV_FUZZ_CHECK((PtInRegion(acc, x, y) != FALSE) == (want[c] != 0));
    }
    if (g.xs.back() <= INT32_MAX && g.ys.back() <= INT32_MAX)
        KIV_FUZZ_CHECK(!PtInRegion(acc, static_cast<int>(g.xs.back()), static_cast<int>(g.ys.back())));
    DeleteObject(acc);
    return 0;
}
