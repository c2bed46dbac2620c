// Shape selections against a per-pixel coverage reference: every level of the mask is
// the covered share of that pixel by the (turned) shape, measured here by sampling a
// 32 x 32 grid in each pixel.
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "SelectionSupport.h"

namespace {

using namespace kivtest;

// Inside test in shape coordinates: (0, 0) is the shape's origin, w x h its size.
using Inside = std::function<bool(double u, double v)>;

// Each case states its shape twice, as data for the reference and as the call under test, and the
// two must agree. x1 and y1 are the top-left corner before turning, w and h the unturned size, and
// the angle is in degrees.
struct ShapeCase {
    const char* name;
    double x1, y1, w, h, angle;
    Inside inside;
    std::function<int(CKivObjSelection&)> create;
    bool trimmed;  // the Create operation trims the mask to its content
};

// The mask the shape should give: size and position from the turned corners, and every
// level from sampling, with the shape centred in the mask and the mask point turned
// back about the mask's centre.
struct Expected {
    int x = 0, y = 0, w = 0, h = 0;
    // One share from 0 to 1 per pixel, row by row from the top, w * h entries in all.
    std::vector<double> coverage;
};

Expected Reference(const ShapeCase& c) {
    const double t = c.angle * std::numbers::pi / 180, cs = std::cos(t), sn = std::sin(t);
    // Size of the upright box around the turned w x h rectangle. For 24 x 10 at 30 degrees it is
    // 20.78 + 5 = 25.78 wide and 12 + 8.66 = 20.66 high, so the mask becomes 26 x 21.
    const double bw = std::fabs(c.w * cs) + std::fabs(c.h * sn),
                 bh = std::fabs(c.w * sn) + std::fabs(c.h * cs);
    Expected e;
    e.w = static_cast<int>(std::floor(bw + 0.5));
    e.h = static_cast<int>(std::floor(bh + 0.5));
    // The shape turns about its own centre, so the box is laid around that centre and its corner
    // rounded down: 0 + 12 - 12.89 = -0.89 gives x = -1.
    e.x = static_cast<int>(std::floor(c.x1 + c.w / 2 - bw / 2));
    e.y = static_cast<int>(std::floor(c.y1 + c.h / 2 - bh / 2));
    // The shape is centred in the whole-pixel mask, not kept at its fractional position. A width
    // of 17.5 in an 18 pixel mask leaves ox = 0.25 on each side; a height of 9.25 in 9 rows gives
    // oy = -0.125, so a thin strip is cut off above and below.
    const double cx = e.w / 2.0, cy = e.h / 2.0, ox = (e.w - c.w) / 2, oy = (e.h - c.h) / 2;
    constexpr int n = 32;
    for (int py = 0; py < e.h; ++py) {
        for (int px = 0; px < e.w; ++px) {
            int hits = 0;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    // Samples sit at the centres of the 32 x 32 cells, so none falls on a pixel
                    // border, and are taken relative to the mask's centre.
                    const double qx = px + (i + 0.5) / n - cx, qy = py + (j + 0.5) / n - cy;
                    // This turns the sample back into the unturned shape. With y pointing down, a
                    // positive angle therefore turns the shape counter-clockwise on screen: at 90
                    // degrees a point right of the centre reads the shape below its centre.
                    const double sx = cs * qx - sn * qy + cx, sy = sn * qx + cs * qy + cy;
                    hits += c.inside(sx - ox, sy - oy) ? 1 : 0;
                }
            }
            e.coverage.push_back(hits / double(n * n));
        }
    }
    return e;
}

// The reference trimmed to its non-zero levels, the way the Create operations trim.
void Trim(Expected& e) {
    // The limits start inverted so that the first pixel found sets all four. At least one pixel
    // must count, as the size computed below would otherwise be negative. A pixel counts when its
    // level rounds to 1 or more: two hits of 1024 give 0.498 and are cut, three give 0.747 and
    // stay.
    int l = e.w, r = -1, t = e.h, b = -1;
    for (int y = 0; y < e.h; ++y)
        for (int x = 0; x < e.w; ++x)
            if (std::lround(e.coverage[y * e.w + x] * 255) > 0) {
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
            }
    Expected out;
    out.x = e.x + l, out.y = e.y + t, out.w = r - l + 1, out.h = b - t + 1;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) out.coverage.push_back(e.coverage[y * e.w + x]);
    // Replaced only now, because the loop above still reads the old width and coverage.
    e = out;
}

bool InEllipse(double u, double v, double w, double h) {
    // Scales both half axes to 1, which reduces the test to a unit circle; the border itself
    // counts as inside.
    const double a = (u - w / 2) / (w / 2), b = (v - h / 2) / (h / 2);
    return a * a + b * b <= 1;
}

bool InRoundRect(double u, double v, double w, double h, double r) {
    if (u < 0 || v < 0 || u > w || v > h) return false;
    // How far the point lies past the corner circle's centre on each axis, or 0 along the straight
    // sides. With 30 x 20 and radius 6, (1, 1) gives 5 and 5, and 50 > 36 is outside; (1, 10)
    // gives 5 and 0 and is inside.
    const double dx = std::max({r - u, u - (w - r), 0.0}), dy = std::max({r - v, v - (h - r), 0.0});
    return dx * dx + dy * dy <= r * r;
}

// Triangle (0, 0), (30, 4), (12, 21) in shape coordinates, by the side of each edge.
const double kTriangle[] = {5, 7, 35, 11, 17, 28};
bool InTriangle(double u, double v) {
    const double p[6] = {0, 0, 30, 4, 12, 21};
    int sign = 0;
    for (int i = 0; i < 3; ++i) {
        const double ax = p[2 * i], ay = p[2 * i + 1], bx = p[(2 * i + 2) % 6], by = p[(2 * i + 3) % 6];
        // The sign tells on which side of the edge the point lies. Inside, all three agree,
        // whichever way round the corners run; a zero means the point is on the edge's line and
        // decides nothing. For (0, 21) the products are 630, 204 and -252, so it is outside. The
        // modulo above joins the last corner to the first.
        const double cross = (bx - ax) * (v - ay) - (by - ay) * (u - ax);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s && sign && s != sign) return false;
        if (s) sign = s;
    }
    return true;
}

std::vector<ShapeCase> Cases() {
    const auto rect = [](double w, double h) {
        // Captures by value, because the returned function outlives w and h.
        return [=](double u, double v) { return u >= 0 && v >= 0 && u <= w && v <= h; };
    };
    return {
        {"rectangle", 10, 20, 20, 5, 0, rect(20, 5),
         [](CKivObjSelection& s) { return s.CreateRectanleSelection(10, 20, 30, 25, 0); }, false},
        {"fractional rectangle", 3.25, 4.5, 17.5, 9.25, 0, rect(17.5, 9.25),
         [](CKivObjSelection& s) { return s.CreateRectanleSelection(3.25, 4.5, 20.75, 13.75, 0); }, false},
        {"rectangle turned 30", 0, 0, 24, 10, 30, rect(24, 10),
         [](CKivObjSelection& s) { return s.CreateRectanleSelection(0, 0, 24, 10, 30); }, false},
        {"ellipse", -6, 2, 31, 17, 0, [](double u, double v) { return InEllipse(u, v, 31, 17); },
         [](CKivObjSelection& s) { return s.CreateEllipseSelection(-6, 2, 25, 19, 0); }, true},
        {"ellipse turned 50", 8, 8, 40, 14, 50, [](double u, double v) { return InEllipse(u, v, 40, 14); },
         [](CKivObjSelection& s) { return s.CreateEllipseSelection(8, 8, 48, 22, 50); }, true},
        {"rounded rectangle", 1, 1, 30, 20, 0,
         [](double u, double v) { return InRoundRect(u, v, 30, 20, 6); },
         [](CKivObjSelection& s) { return s.CreateRoundRectSelection(1, 1, 31, 21, 0, 6); }, true},
        {"rounded rectangle turned -20", 1, 1, 30, 20, -20,
         [](double u, double v) { return InRoundRect(u, v, 30, 20, 6); },
         [](CKivObjSelection& s) { return s.CreateRoundRectSelection(1, 1, 31, 21, -20, 6); }, true},
        {"triangle", 5, 7, 30, 21, 0, InTriangle,
         [](CKivObjSelection& s) { return s.CreatePolygonSelection(kTriangle, 3, 0); }, true},
        {"triangle turned 75", 5, 7, 30, 21, 75, InTriangle,
         [](CKivObjSelection& s) { return s.CreatePolygonSelection(kTriangle, 3, 75); }, true},
    };
}

TEST(ShapeSelection, LevelsAreThePixelCoverage) {
    for (const ShapeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Expected e = Reference(c);
        // Ellipses, rounded rectangles and polygons do not fill the box of their turned corners,
        // so the reference has to lose the same empty border before sizes and positions can be
        // compared.
        if (c.trimmed) Trim(e);
        CKivObjSelection s;
        ASSERT_EQ(c.create(s), 1);
        ASSERT_TRUE(s.HasSelected());
        EXPECT_EQ(s.GetSelectionPos().x, e.x);
        EXPECT_EQ(s.GetSelectionPos().y, e.y);
        // The sizes must stop the test when they differ: the loop below indexes the coverage by
        // the mask's length.
        ASSERT_EQ(s.Width(), e.w);
        ASSERT_EQ(s.Height(), e.h);
        const std::vector<unsigned char> levels = LevelsOf(s);
        // Two measures: the worst single level allows for sampling and chord errors at the border,
        // while the sum catches a small bias in one direction that would pass pixel by pixel.
        double sum = 0, want = 0;
        int worst = 0;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            worst = std::max(worst, std::abs(levels[i] - static_cast<int>(std::lround(e.coverage[i] * 255))));
            sum += levels[i];
            want += e.coverage[i] * 255;
        }
        EXPECT_LE(worst, 12);
        // Curves are drawn as chords within 1/32 pixel of the curve: a little area is lost.
        EXPECT_NEAR(sum, want, want * 0.005);
    }
}

TEST(ShapeSelection, RectangleSpansRightAndDownFromTheFirstCorner) {
    CKivObjSelection s;
    // The second corner lies left of and above the first. Only the distances count, |4 - 10| = 6
    // and |17 - 20| = 3, and the rectangle still starts at (10, 20), so its last pixel is (15,
    // 22).
    ASSERT_EQ(s.CreateRectanleSelection(10, 20, 4, 17, 0), 1);
    EXPECT_EQ(s.GetSelectionPos().x, 10);
    EXPECT_EQ(s.GetSelectionPos().y, 20);
    EXPECT_EQ(s.Width(), 6);
    EXPECT_EQ(s.Height(), 3);
    EXPECT_EQ(s.GetPosLevel(10, 20), 255);
    EXPECT_EQ(s.GetPosLevel(15, 22), 255);
    EXPECT_EQ(s.GetPosLevel(16, 22), 0);
    EXPECT_EQ(s.GetPosLevel(9, 20), 0);
}

TEST(ShapeSelection, BadShapesFailAndKeepTheSelection) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // The three points of the line share y = 0, so their box has no height. The coordinates of
    // 1e12 are finite but far beyond the range of an int.
    const double two[] = {0, 0, 5, 5}, line[] = {0, 0, 5, 0, 9, 0}, withNan[] = {0, 0, 5, nan, 9, 9};
    const double huge[] = {0, 0, 1e12, 0, 0, 1e12};
    // Size and position fail separately: 5 to 5.4 rounds to a width of 0, 1e9 x 1e9 has sides that
    // fit an int but an area that does not, and the 4 x 4 rectangle at -3e9 fails by its position
    // alone. The lambdas may hold references to the point arrays because they run within this
    // test.
    const std::vector<std::pair<const char*, std::function<int(CKivObjSelection&)>>> cases = {
        {"empty rectangle", [](CKivObjSelection& s) { return s.CreateRectanleSelection(5, 5, 5, 9, 0); }},
        {"rectangle below half a pixel",
         [](CKivObjSelection& s) { return s.CreateRectanleSelection(5, 5, 5.4, 9, 0); }},
        {"NaN corner", [=](CKivObjSelection& s) { return s.CreateEllipseSelection(nan, 0, 9, 9, 0); }},
        {"infinite corner", [=](CKivObjSelection& s) { return s.CreateRectanleSelection(0, 0, inf, 9, 0); }},
        {"NaN angle", [=](CKivObjSelection& s) { return s.CreateRectanleSelection(0, 0, 9, 9, nan); }},
        {"NaN radius", [=](CKivObjSelection& s) { return s.CreateRoundRectSelection(0, 0, 9, 9, 0, nan); }},
        {"huge rectangle", [](CKivObjSelection& s) { return s.CreateRectanleSelection(0, 0, 1e9, 1e9, 0); }},
        {"huge position",
         [](CKivObjSelection& s) { return s.CreateRectanleSelection(-3e9, 0, -3e9 + 4, 4, 0); }},
        {"null polygon", [](CKivObjSelection& s) { return s.CreatePolygonSelection(nullptr, 3, 0); }},
        {"two points", [&](CKivObjSelection& s) { return s.CreatePolygonSelection(two, 2, 0); }},
        {"negative count", [&](CKivObjSelection& s) { return s.CreatePolygonSelection(two, -4, 0); }},
        {"flat polygon", [&](CKivObjSelection& s) { return s.CreatePolygonSelection(line, 3, 0); }},
        {"NaN point", [&](CKivObjSelection& s) { return s.CreatePolygonSelection(withNan, 3, 0); }},
        {"huge polygon", [&](CKivObjSelection& s) { return s.CreatePolygonSelection(huge, 3, 0); }},
    };
    for (const auto& [name, create] : cases) {
        SCOPED_TRACE(name);
        // Starting from a known selection shows that a failed call neither clears nor moves what
        // was there before.
        CKivObjSelection s = MaskAt(3, 4, 2, 1, {7, 9});
        EXPECT_EQ(create(s), 0);
        EXPECT_EQ(LevelsOf(s), (std::vector<unsigned char>{7, 9}));
        EXPECT_EQ(s.GetSelectionPos().x, 3);
        EXPECT_EQ(s.GetSelectionPos().y, 4);
    }
}

}  // namespace
