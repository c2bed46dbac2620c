// The outline cache against a brute-force border walk of the mask drawn at the zoom,
// and the marching-ants drawing onto a memory drawing surface.
#include <algorithm>
#include <set>

#include "SelectionSupport.h"

namespace {

using namespace kivtest;
using Points = std::vector<std::pair<int, int>>;

Points EdgesOf(const CKivObjSelection& s) {
    Points out;
    for (const POINT& p : s.GetEdges()) out.emplace_back(p.x, p.y);
    return out;
}

// Levels as a function, 0 outside.
struct Grid {
    int w, h;
    std::vector<unsigned char> levels;
    bool Set(long x, long y) const { return x >= 0 && y >= 0 && x < w && y < h && levels[y * w + x] != 0; }
};

// Zoom 1 and z > 1: the view pixels of the mask drawn z times larger that are set and
// have a side neighbour that is not. Zoom -n: the n x n blocks that hold a set pixel
// with any of its eight neighbours unset. Sorted by row, then column.
Points Walk(const Grid& g, int zoom) {
    std::set<std::pair<int, int>> found;
    if (zoom >= 1) {
        const Grid big{g.w * zoom, g.h * zoom, {}};
        const auto set = [&](long x, long y) {
            return x >= 0 && y >= 0 && x < big.w && y < big.h && g.Set(x / zoom, y / zoom);
        };
        for (int y = 0; y < big.h; ++y)
            for (int x = 0; x < big.w; ++x)
                if (set(x, y) && (!set(x - 1, y) || !set(x + 1, y) || !set(x, y - 1) || !set(x, y + 1)))
                    found.insert({y, x});
    } else {
        const int n = -zoom;
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                bool exposed = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) exposed |= !g.Set(x + dx, y + dy);
                if (g.Set(x, y) && exposed) found.insert({y / n, x / n});
            }
    }
    Points out;
    for (const auto& [y, x] : found) out.emplace_back(x, y);
    return out;
}

Points RowOrder(Points p) {
    std::sort(p.begin(), p.end(),
              [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    return p;
}

TEST(SelectionEdges, OutlinesMatchABorderWalkAtEveryZoom) {
    std::vector<Grid> grids;
    for (const auto& [w, h, seed] :
         {std::tuple{9, 7, 1u}, std::tuple{16, 5, 2u}, std::tuple{1, 1, 3u}, std::tuple{13, 11, 4u}}) {
        Grid g{w, h, std::vector<unsigned char>(w * h)};
        FillPattern(g.levels.data(), g.levels.size(), seed);
        // About two pixels in three set, in clumps: threshold a smoothed pattern.
        for (auto& v : g.levels) v = v < 90 ? 0 : v;
        grids.push_back(g);
    }
    grids.push_back(Grid{5, 4, std::vector<unsigned char>(20, 255)});
    // Wide rows, mostly set with a few holes and an unset band: the walk skips long
    // stretches here.
    Grid wide{150, 9, std::vector<unsigned char>(150 * 9)};
    FillPattern(wide.levels.data(), wide.levels.size(), 9);
    for (std::size_t i = 0; i < wide.levels.size(); ++i) {
        const int x = static_cast<int>(i % 150), y = static_cast<int>(i / 150);
        const bool hole = (y == 5 || x > 130) && wide.levels[i] < 40;
        wide.levels[i] = (x >= 64 && x < 128) || hole ? 0 : 200;
    }
    grids.push_back(wide);
    for (const Grid& g : grids) {
        for (const int zoom : {1, 2, 3, 5, -2, -3, -4}) {
            SCOPED_TRACE(testing::Message() << g.w << "x" << g.h << " zoom " << zoom);
            CKivObjSelection s = MaskAt(40, -7, g.w, g.h, g.levels);
            s.RecalculateEdge(zoom, false);
            EXPECT_EQ(s.GetEdgeZoom(), zoom);
            Points got = EdgesOf(s);
            if (zoom == 1 || zoom < 0) {
                EXPECT_EQ(got, RowOrder(got));  // found row by row
            }
            std::sort(got.begin(), got.end(), [](auto a, auto b) {
                return std::pair(a.second, a.first) < std::pair(b.second, b.first);
            });
            EXPECT_EQ(got, RowOrder(Walk(g, zoom)));
            EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());  // each point once
        }
    }
}

TEST(SelectionEdges, SmallMasksGiveTheirBordersInOrder) {
    CKivObjSelection full = MaskAt(0, 0, 3, 3, std::vector<unsigned char>(9, 255));
    full.RecalculateEdge(1, false);
    EXPECT_EQ(EdgesOf(full), (Points{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
    CKivObjSelection one = MaskAt(0, 0, 1, 1, {1});
    one.RecalculateEdge(3, false);
    // A cell is stroked top side, then left and right row by row, then what is left of
    // the bottom side.
    EXPECT_EQ(EdgesOf(one), (Points{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}, {1, 2}}));
    CKivObjSelection four = MaskAt(0, 0, 4, 4, std::vector<unsigned char>(16, 255));
    four.RecalculateEdge(-2, false);
    EXPECT_EQ(EdgesOf(four), (Points{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

TEST(SelectionEdges, CacheFollowsZoomForceAndMaskChanges) {
    CKivObjSelection s = MaskAt(0, 0, 3, 3, std::vector<unsigned char>(9, 255));
    s.RecalculateEdge(1, false);
    s.m_edges.push_back(POINT{99, 99});  // a mark: kept while the cache is reused
    s.RecalculateEdge(1, false);
    EXPECT_EQ(s.GetEdges().size(), 9u);
    s.SetSelectionPos(5, 5);
    s.RecalculateEdge(1, false);
    EXPECT_EQ(s.GetEdges().size(), 9u);
    s.RecalculateEdge(1, true);
    EXPECT_EQ(s.GetEdges().size(), 8u);
    for (const int none : {0, CKivObjSelection::kNoEdgeZoom}) {
        s.RecalculateEdge(none, false);
        EXPECT_TRUE(s.GetEdges().empty());
    }
    s.RecalculateEdge(2, false);
    s.AddSelection(MaskAt(9, 9, 1, 1, {1}));
    EXPECT_TRUE(s.GetEdges().empty());
    EXPECT_EQ(s.GetEdgeZoom(), CKivObjSelection::kNoEdgeZoom);
    s.SetSelectionEmpty();
    s.RecalculateEdge(1, true);
    EXPECT_TRUE(s.GetEdges().empty());
}

// A memory drawing surface on a 32-bit section, cleared to one colour.
struct Surface {
    int w, h;
    HDC dc;
    HBITMAP section;
    HGDIOBJ old;
    unsigned char* bits = nullptr;
    Surface(int width, int height) : w(width), h(height) {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<unsigned char*>(p);
        std::memset(bits, 0x11, 4u * w * h);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, section);
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(section);
        DeleteDC(dc);
    }
    // The colour reference at (x, y), from the section's top-down bytes.
    COLORREF At(int x, int y) const {
        const unsigned char* p = bits + 4 * (y * w + x);
        return RGB(p[2], p[1], p[0]);
    }
};

TEST(SelectionEdges, AntsMarchDiagonallyOneStepPerDrawing) {
    CKivObjSelection s = MaskAt(3, 2, 12, 10, std::vector<unsigned char>(120, 255));
    s.RecalculateEdge(2, false);
    const COLORREF a = RGB(255, 0, 0), b = RGB(0, 0, 255), untouched = RGB(0x11, 0x11, 0x11);
    const CKivZoomScale zoom(2);
    const POINT origin{1, -3};
    const RECT clip{0, 0, 20, 16};  // cuts the outline at the right and bottom
    for (int call = 1; call <= 9; ++call) {
        Surface view(32, 32);
        s.DrawSelection(view.dc, origin, zoom, clip, a, b);
        const int phase = call % 8;
        ASSERT_EQ(s.GetAntsPhase(), phase);
        std::set<std::pair<int, int>> drawn;
        for (const POINT& e : s.GetEdges()) {
            const int x = 3 * 2 + origin.x + e.x, y = 2 * 2 + origin.y + e.y;
            if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) continue;
            drawn.insert({x, y});
            // Dashes of four along the diagonals, moved on by one each call.
            EXPECT_EQ(view.At(x, y), (e.x + e.y + phase) % 8 < 4 ? a : b) << e.x << "," << e.y;
        }
        ASSERT_FALSE(drawn.empty());
        for (int y = 0; y < view.h; ++y)
            for (int x = 0; x < view.w; ++x)
                if (!drawn.count({x, y})) {
                    ASSERT_EQ(view.At(x, y), untouched) << x << "," << y;
                }
    }
    // An empty selection only moves the phase on.
    CKivObjSelection empty;
    Surface view(4, 4);
    empty.DrawSelection(view.dc, origin, zoom, clip, a, b);
    EXPECT_EQ(empty.GetAntsPhase(), 1);
    EXPECT_EQ(view.At(0, 0), untouched);
}

}  // namespace
