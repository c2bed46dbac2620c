// Shaped multi-stop gradients on small images, against entries computed here pixel
// by pixel from the shape's own rule.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "GradientFixtures.h"

namespace {

using namespace gradtest;
using Table = std::vector<unsigned int>;

// Built on first use and kept until the program ends, so gradients and tables can share one
// definition. The middle stop lies off centre, at 1800 of 4096, so a reversed table cannot pass
// for a forward one.
const CKivGradientColorsDefine& Colours() {
    static const CKivGradientColorsDefine d =
        Define({Stop(0, 0x0000FF), Stop(1800, 0x00FF00, 30), Stop(4096, 0xFF0000)},
               {Alpha(0, 20), Alpha(4096, 100)});
    return d;
}

// The references below take their entries from here, so a mismatch against them points to the
// index chosen for a pixel, not to the colour arithmetic of the table.
Table Build(int n, bool reverse) { return TableOf(Colours(), n, reverse); }

// Halves for the reflected gradient: backwards toward P1, as given toward P2; an odd
// size repeats the end of the second half.
Table Reflected(int n, bool reverse) {
    // Size 7 gives two halves of 3 and repeats the last entry as the seventh. Size 1 has two empty
    // halves and nothing to repeat, so its single entry comes from a table of one.
    Table t = Build(n / 2, !reverse);
    const Table second = Build(n / 2, reverse);
    t.insert(t.end(), second.begin(), second.end());
    if (n % 2) t.push_back(t.empty() ? Build(1, reverse)[0] : t.back());
    return t;
}

using Reference = std::function<unsigned int(int x, int y)>;
using Maker = std::function<std::unique_ptr<CKivGradientBase>()>;

// Linear and reflected: axis-aligned lines use the offset along the axis, other
// lines the 16.16 projection with four entries per pixel of length.
Reference AlongLine(POINT p1, POINT p2, bool reverse, bool reflected) {
    if (p1.x == p2.x || p1.y == p2.y) {
        const bool vertical = p1.x == p2.x;
        long a = vertical ? p1.y : p1.x, b = vertical ? p2.y : p2.x;
        // The ends are put in ascending order. For a linear gradient that turns the direction
        // round, so the flag is inverted to keep the colours in place. A reflected one keeps its
        // flag, because its halves run outwards from the middle alike on both sides.
        if (b < a) {
            std::swap(a, b);
            if (!reflected) reverse = !reverse;
        }
        const int d = static_cast<int>(b - a);
        const Table t = reflected ? Reflected(d, reverse) : Build(d, reverse);
        return [=](int x, int y) {
            const long v = vertical ? y : x;
            // For a line from y = 2 to y = 6 the table has 4 entries: rows 2 to 5 take 0 to 3,
            // rows above take 0 and rows from 6 on take 3. The end coordinate itself is already
            // outside.
            return t[v < a ? 0 : v < b ? v - a : d - 1];
        };
    }
    const long long dx = p2.x - p1.x, dy = p2.y - p1.y;
    // The rounding half is added to the squared length, under the root.
    const long long h = static_cast<long long>(
        CKivGradientBase::approxSqrt(static_cast<float>(static_cast<float>(dx * dx + dy * dy) + 0.5)));
    // The direction in 16.16, divided by the truncated length: 9 * 65536 / 10 = 58982 and 5 *
    // 65536 / 10 = 32768 for the same line. Integer division drops the fraction toward zero.
    const long long sx = dx * 65536 / h, sy = dy * 65536 / h;
    const Table t =
        reflected ? Reflected(static_cast<int>(4 * h), reverse) : Build(static_cast<int>(4 * h), reverse);
    return [=](int x, int y) {
        // Pixel (2,2) on that line lies one step right of P1: 4 * 58982 + 0x7FFF = 268695, which
        // shifts down to entry 4. The first test sends negative sums to entry 0 before a shift is
        // tried, and the minimum holds pixels past P2 at the last entry.
        const long long acc = 4 * (sx * (x - p1.x) + sy * (y - p1.y)) + 0x7FFF;
        return t[acc <= 0xFFFF ? 0 : std::min(acc >> 16, 4 * h - 1)];
    };
}

// Radial: beyond the radius on either axis the last entry; the centre column 4|dy|;
// elsewhere four entries per unit of approximate distance.
Reference AroundCentre(POINT c, int r, bool reverse) {
    const Table t = Build(4 * r, reverse);
    return [=](int x, int y) {
        const long dx = std::labs(x - c.x), dy = std::labs(y - c.y);
        // The cut is a square, not a circle. It also keeps the centre column below in range, since
        // dy is then at most r - 1 and 4 * dy at most 4 * r - 4.
        if (dx >= r || dy >= r) return t.back();
        if (dx == 0) return t[4 * dy];
        const float d2 = static_cast<float>(dx * dx + dy * dy);
        // The offset (1,1) gives 1.414 * 4 + 0.5 = 6.16, entry 6. Corners inside the square can
        // still lie beyond the radius: with r = 5 the offset (4,4) gives 23, past the 20 entries,
        // and takes the last one.
        const long i = static_cast<long>(CKivGradientBase::approxSqrt(d2) * 4.0 + 0.5);
        return i < 4 * r ? t[i] : t.back();
    };
}

// Angle: degrees counter-clockwise from the right with up as 90, from an integer
// elevation, turned by the start angle.
Reference Sweep(POINT c, int start, bool reverse) {
    const Table t = Build(360, reverse);
    // The remainder keeps the sign of its left operand, so a full turn is added before the second
    // one: 400 becomes 40 and -30 becomes 330.
    const int a = ((start % 360) + 360) % 360;
    return [=](int x, int y) {
        const long dx = std::labs(x - c.x), dy = std::labs(y - c.y);
        // The centre has no direction and takes entry 0 whatever the start angle.
        if (dx == 0 && dy == 0) return t[0];
        int theta;
        if (dx == 0)
            theta = y < c.y ? 90 : 270;
        else if (dy == 0)
            theta = x < c.x ? 180 : 0;
        else {
            // The elevation is linear in the ratio of the offsets rather than a true arctangent:
            // dx = 2, dy = 1 gives (45 + 1) / 2 = 23, where the real angle is about 26.6. Steep
            // pixels measure from the vertical, so dx = 1, dy = 2 gives 90 - 23 = 67. Adding half
            // the divisor rounds to nearest.
            const long e = dx < dy ? 90 - (dx * 45 + dy / 2) / dy : (dy * 45 + dx / 2) / dx;
            // Keeps pixels off the axes from taking an axis value: dx = 100, dy = 1 rounds to 0
            // and becomes 1.
            const int u = static_cast<int>(std::clamp(e, 1L, 89L));
            const bool up = y < c.y, left = x < c.x;
            theta = up ? (left ? 180 - u : u) : (left ? 180 + u : 360 - u);
        }
        // Adding 360 keeps the index from going negative: straight right with a start of 40 gives
        // entry 320.
        return t[(theta - a + 360) % 360];
    };
}

Reference Diamond(POINT c, int size, int angle, bool reverse) {
    // A square looks the same after a quarter turn, so the angle is brought into 0 to 89, and -30
    // becomes 60.
    angle = ((angle % 90) + 90) % 90;
    // The upright diamond has its own rule: one entry per pixel of |dx| + |dy|, where the turned
    // one has four.
    if (angle == 0) {
        const Table t = Build(size, reverse);
        return [=](int x, int y) {
            return t[std::min<long>(std::labs(x - c.x) + std::labs(y - c.y), size - 1)];
        };
    }
    const float e = angle > 45 ? 1.0f : angle / 45.0f, d = angle > 45 ? (90 - angle) / 45.0f : 1.0f;
    const float f = CKivGradientBase::approxSqrt(e * e + d * d);
    const long long l = static_cast<long long>(d / f * 65536 + 0.5),
                    m = static_cast<long long>(e / f * 65536 + 0.5);
    const Table t = Build(4 * size, reverse);
    return [=](int x, int y) {
        const long long dx = x - c.x, dy = y - c.y;
        // The offset is projected on the two turned axes and the absolute values are added. At 45
        // degrees the offset (2,0) has a distance of 2.83; times 4 plus the half that is about
        // 11.8, so entry 11.
        const long long i = ((std::llabs(m * dx + l * dy) + std::llabs(m * dy - l * dx)) * 4 + 0x7FFF) >> 16;
        return t[std::min<long long>(i, 4 * size - 1)];
    };
}

// The maker and the reference must come from the same arguments; the helpers below see to that and
// put the geometry in the name for the failure trace.
struct Case {
    std::string name;
    Maker make;
    Reference reference;
};

Case Linear(POINT a, POINT b, bool rev) {
    return {"linear " + std::to_string(a.x) + "," + std::to_string(a.y) + " to " + std::to_string(b.x) + "," +
                std::to_string(b.y),
            [=] { return std::make_unique<CKivLinearGradient>(Colours(), rev, a, b); },
            AlongLine(a, b, rev, false)};
}
Case ReflectedCase(POINT a, POINT b, bool rev) {
    return {"reflected " + std::to_string(a.x) + "," + std::to_string(a.y) + " to " + std::to_string(b.x) +
                "," + std::to_string(b.y),
            [=] { return std::make_unique<CKivReflectedGradient>(Colours(), rev, a, b); },
            AlongLine(a, b, rev, true)};
}
Case Radial(POINT c, int r) {
    return {"radial " + std::to_string(c.x) + "," + std::to_string(c.y) + " r " + std::to_string(r),
            [=] { return std::make_unique<CKivRadialGradient>(Colours(), false, c, r); },
            AroundCentre(c, r, false)};
}
Case Angle(POINT c, int a, bool rev = false) {
    return {"angle " + std::to_string(c.x) + "," + std::to_string(c.y) + " a " + std::to_string(a),
            [=] { return std::make_unique<CKivAngleGradient>(Colours(), rev, c, a); }, Sweep(c, a, rev)};
}
Case DiamondCase(POINT c, int size, int angle) {
    return {"diamond " + std::to_string(c.x) + "," + std::to_string(c.y) + " size " + std::to_string(size) +
                " angle " + std::to_string(angle),
            [=] { return std::make_unique<CKivDiamondGradient>(Colours(), false, c, size, angle); },
            Diamond(c, size, angle, false)};
}

TEST(ShapedGradient, SmallImagesMatchTheReference) {
    const Case cases[] = {
        Linear({1, 2}, {10, 7}, false),
        Linear({10, 7}, {1, 2}, true),
        Linear({4, -3}, {6, 20}, false),
        Linear({3, 2}, {3, 6}, false),
        Linear({3, 6}, {3, 2}, false),
        Linear({2, 0}, {9, 0}, true),
        Linear({-4, 5}, {20, 5}, false),
        Linear({0, 0}, {3, 2}, false),
        Linear({9, 1}, {1, 5}, true),
        ReflectedCase({2, 2}, {11, 8}, false),
        ReflectedCase({1, 1}, {5, 5}, false),
        ReflectedCase({0, 1}, {0, 7}, false),
        ReflectedCase({0, 1}, {0, 8}, true),
        ReflectedCase({10, 0}, {3, 0}, false),
        ReflectedCase({5, 5}, {6, 5}, false),
        Radial({6, 4}, 3),
        Radial({6, 4}, 5),
        Radial({11, 7}, 20),
        Radial({-3, 2}, 8),
        Radial({0, 0}, 4),
        Radial({12, 8}, 6),
        Radial({30, -9}, 40),
        Angle({6, 4}, 0),
        Angle({6, 4}, 45),
        Angle({6, 4}, 400, true),
        Angle({-2, 3}, 10),
        Angle({15, -3}, 200),
        Angle({12, 0}, 359),
        DiamondCase({6, 4}, 5, 0),
        DiamondCase({6, 4}, 20, 30),
        DiamondCase({6, 4}, 7, 60),
        DiamondCase({3, 7}, 9, 45),
        DiamondCase({6, 4}, 12, -30),
        DiamondCase({-5, 2}, 9, 10),
    };
    const int w = 13, h = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill is visible in colour and alpha alike, so a pixel left unpainted, or painted
        // without its alpha, does not match the reference.
        CKivObjImage image = Filled(w, h, 0x12345678);
        auto g = c.make();
        ASSERT_EQ(image.SinglePixelProcessProc(*g, nullptr), 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(PixelAt(image, x, y), c.reference(x, y)) << x << "," << y;
    }
}

TEST(ShapedGradient, VerticalBandsAboveAndBelowTheLine) {
    CKivObjImage image = Filled(10, 30, 0);
    CKivLinearGradient g(Colours(), false, {0, 10}, {0, 20});
    ASSERT_EQ(image.SinglePixelProcessProc(g, nullptr), 1);
    const Table t = Build(10, false);
    // Column 7 lies away from the line at x = 0, since only the row matters for a vertical one.
    for (int y = 0; y < 30; ++y) EXPECT_EQ(PixelAt(image, 7, y), t[y < 10 ? 0 : y < 20 ? y - 10 : 9]) << y;
}

TEST(ShapedGradient, BackwardsLineEqualsForwardWithReverseInverted) {
    const std::pair<POINT, POINT> lines[] = {{{3, 8}, {3, 1}}, {{11, 2}, {1, 2}}};
    for (const auto& [from, to] : lines) {
        CKivObjImage a = Filled(13, 9, 0), b = Filled(13, 9, 0);
        // The second gradient swaps the points and sets the flag, which is what the first should
        // turn itself into.
        CKivLinearGradient backwards(Colours(), false, from, to), forwards(Colours(), true, to, from);
        ASSERT_EQ(a.SinglePixelProcessProc(backwards, nullptr), 1);
        ASSERT_EQ(b.SinglePixelProcessProc(forwards, nullptr), 1);
        EXPECT_EQ(std::memcmp(a.GetMemStart(), b.GetMemStart(), 13 * 9 * 4), 0);
        // The normalised points and flag are kept: a second run paints the same.
        EXPECT_TRUE(backwards.m_bReverse);
        // The points share one coordinate, so the sum tells them apart: 4 against 11 for the first
        // line, 3 against 13 for the second.
        EXPECT_EQ(backwards.m_pt1.x + backwards.m_pt1.y, to.x + to.y);
        // Inverting the flag again on each run would paint this second pass the other way round.
        ASSERT_EQ(a.SinglePixelProcessProc(backwards, nullptr), 1);
        EXPECT_EQ(std::memcmp(a.GetMemStart(), b.GetMemStart(), 13 * 9 * 4), 0);
    }
}

TEST(ShapedGradient, DiamondAngleIsTakenModuloAQuarterTurn) {
    CKivObjImage a = Filled(13, 9, 0), b = Filled(13, 9, 0);
    CKivDiamondGradient ninety(Colours(), false, {6, 4}, 6, 90), zero(Colours(), false, {6, 4}, 6, 0);
    ASSERT_EQ(a.SinglePixelProcessProc(ninety, nullptr), 1);
    ASSERT_EQ(b.SinglePixelProcessProc(zero, nullptr), 1);
    EXPECT_EQ(std::memcmp(a.GetMemStart(), b.GetMemStart(), 13 * 9 * 4), 0);
    EXPECT_EQ(ninety.m_nAngle, 0);
}

TEST(ShapedGradient, AngleEntriesRightAndUp) {
    CKivObjImage image = Filled(9, 9, 0);
    CKivAngleGradient g(Colours(), false, {4, 4}, 0);
    ASSERT_EQ(image.SinglePixelProcessProc(g, nullptr), 1);
    const Table t = Build(360, false);
    // Fixed directions with literal indices, independent of the Sweep reference. Rows count
    // downwards, so y = 1 lies above the centre at 4 and is 90 degrees.
    EXPECT_EQ(PixelAt(image, 7, 4), t[0]);
    EXPECT_EQ(PixelAt(image, 4, 1), t[90]);
    EXPECT_EQ(PixelAt(image, 1, 4), t[180]);
    EXPECT_EQ(PixelAt(image, 4, 8), t[270]);
}

TEST(ShapedGradient, RefusedRunsLeaveTheImageUnchanged) {
    // The last maker captures this by reference, so the makers must not outlive the test body.
    const CKivGradientColorsDefine one = Define({Stop(0, 0xFFFFFF)});
    const std::pair<const char*, Maker> cases[] = {
        {"linear P1 = P2",
         [] {
             return std::make_unique<CKivLinearGradient>(Colours(), false, POINT{2, 2}, POINT{2, 2});
         }},
        {"reflected P1 = P2",
         [] {
             return std::make_unique<CKivReflectedGradient>(Colours(), true, POINT{0, 0}, POINT{0, 0});
         }},
        {"radial radius 0",
         [] {
             return std::make_unique<CKivRadialGradient>(Colours(), false, POINT{2, 2}, 0);
         }},
        {"radial radius -3",
         [] {
             return std::make_unique<CKivRadialGradient>(Colours(), false, POINT{2, 2}, -3);
         }},
        {"diamond size 0",
         [] {
             return std::make_unique<CKivDiamondGradient>(Colours(), false, POINT{2, 2}, 0, 10);
         }},
        {"diamond size -1",
         [] {
             return std::make_unique<CKivDiamondGradient>(Colours(), false, POINT{2, 2}, -1, 0);
         }},
        {"linear table too large",
         [] {
             // The minimum int is written as a subtraction because 0x80000000 would be an unsigned
             // literal. The points are 2^32 - 1 apart in x, so even their difference does not fit
             // in 32 bits.
             return std::make_unique<CKivLinearGradient>(Colours(), false, POINT{0x7FFFFFFF, 0},
                                                         POINT{-0x7FFFFFFF - 1, 5});
         }},
        {"reflected table too large",
         [] {
             return std::make_unique<CKivReflectedGradient>(Colours(), false, POINT{3, -0x7FFFFFFF - 1},
                                                            POINT{-0x7FFFFFFF - 1, 0x7FFFFFFF});
         }},
        {"radial table too large",
         [] {
             // At four entries per unit of radius the table size would not fit in an int.
             return std::make_unique<CKivRadialGradient>(Colours(), false, POINT{2, 2}, 0x7FFFFFFF);
         }},
        {"one colour stop",
         [&] {
             return std::make_unique<CKivAngleGradient>(one, false, POINT{2, 2}, 0);
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        CKivObjImage image = Filled(5, 5, 0xA5A5A5A5);
        auto g = make();
        EXPECT_EQ(image.SinglePixelProcessProc(*g, nullptr), 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(image, x, y), 0xA5A5A5A5u);
    }
    CKivObjImage rgb(kivtest::NewDib(4, 4, 24), 0);
    CKivRadialGradient radial(Colours(), false, {1, 1}, 3);
    EXPECT_EQ(rgb.SinglePixelProcessProc(radial, nullptr), 0);
    // Called directly as well, so the 24-bit image is refused without the help of
    // SinglePixelProcessProc.
    EXPECT_EQ(radial.ProcessWholeImage(&rgb, nullptr), 0);
}

TEST(ShapedGradient, ProgressMarksAndCancellation) {
    struct ProgressCase {
        const char* name;
        Maker make;
        int w, h;
        std::vector<float> reports;  // all of them, or only first and last when `ends`
        bool ends;
    };
    // The steps differ by path: slanted lines and the turned diamond report once per row of three,
    // horizontal lines four times, vertical ones once per band. The values are literal, since the
    // float comparison allows a few units in the last place: a true third would fail against 0.33.
    const ProgressCase cases[] = {
        {"linear vertical",
         [] {
             return std::make_unique<CKivLinearGradient>(Colours(), false, POINT{0, 1}, POINT{0, 2});
         },
         3,
         3,
         {0.3f, 0.7f, 1.0f},
         false},
        {"linear horizontal",
         [] {
             return std::make_unique<CKivLinearGradient>(Colours(), false, POINT{0, 1}, POINT{2, 1});
         },
         3,
         3,
         {0.25f, 0.5f, 0.75f, 1.0f},
         false},
        {"reflected vertical",
         [] {
             return std::make_unique<CKivReflectedGradient>(Colours(), false, POINT{0, 0}, POINT{0, 2});
         },
         3,
         3,
         {0.3f, 0.6f, 1.0f},
         false},
        {"reflected horizontal",
         [] {
             return std::make_unique<CKivReflectedGradient>(Colours(), false, POINT{0, 0}, POINT{2, 0});
         },
         3,
         3,
         {0.25f, 0.5f, 0.75f, 1.0f},
         false},
        {"linear slanted",
         [] {
             return std::make_unique<CKivLinearGradient>(Colours(), false, POINT{0, 0}, POINT{2, 2});
         },
         3,
         3,
         {0.33f, 0.66f, 1.0f},
         false},
        {"diamond",
         [] {
             return std::make_unique<CKivDiamondGradient>(Colours(), false, POINT{1, 1}, 3, 20);
         },
         3,
         3,
         {0.33f, 0.66f, 1.0f},
         false},
        {"radial",
         [] {
             return std::make_unique<CKivRadialGradient>(Colours(), false, POINT{4, 4}, 3);
         },
         9,
         9,
         {0.4f, 1.0f},
         true},
        {"angle",
         [] {
             return std::make_unique<CKivAngleGradient>(Colours(), false, POINT{4, 4}, 30);
         },
         9,
         9,
         {0.3f, 1.0f},
         true},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        CKivObjImage image = Filled(c.w, c.h, 0);
        Recorder progress;
        auto g = c.make();
        ASSERT_EQ(image.SinglePixelProcessProc(*g, &progress), 1);
        if (c.ends) {
            // Checked first because front() and back() need a report to exist; the sort check then
            // covers the values in between.
            ASSERT_GE(progress.reports.size(), 3u);
            EXPECT_FLOAT_EQ(progress.reports.front(), c.reports.front());
            EXPECT_FLOAT_EQ(progress.reports.back(), c.reports.back());
            EXPECT_TRUE(std::is_sorted(progress.reports.begin(), progress.reports.end()));
        } else {
            // An assertion rather than an expectation, as the loop would read past the end of a
            // shorter list.
            ASSERT_EQ(progress.reports.size(), c.reports.size());
            for (std::size_t i = 0; i < c.reports.size(); ++i)
                EXPECT_FLOAT_EQ(progress.reports[i], c.reports[i]);
        }
        Recorder cancel;
        cancel.cancelAt = 1;
        // The same gradient object runs again after a full pass. Cancelling at the first report
        // must return 0 and bring no second report; the pixels are not compared, because part of
        // the image may have been painted.
        EXPECT_EQ(image.SinglePixelProcessProc(*g, &cancel), 0);
        EXPECT_EQ(cancel.reports.size(), 1u);
    }
}

}  // namespace
