// Region and drawing calls that run out of memory report failure and leave the
// region or bitmap they work on exactly as it was.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "FailingAllocation.h"
#include "TestSupport.h"

namespace {

using namespace KivPlatform;
using Bytes = std::vector<unsigned char>;

Bytes RegionBytes(HRGN rgn) {
    Bytes b(GetRegionData(rgn, 0, nullptr));
    GetRegionData(rgn, static_cast<DWORD>(b.size()), reinterpret_cast<RGNDATA*>(b.data()));
    return b;
}

void Unite(HRGN dst, int left, int top, int right, int bottom) {
    HRGN piece = CreateRectRgn(left, top, right, bottom);
    CombineRgn(dst, dst, piece, RGN_OR);
    DeleteObject(piece);
}

// Rows 0, 2, 4 ... of [left, right), united one after the other.
HRGN Stripes(int left, int right, int rows) {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < rows; ++i) Unite(rgn, left, 2 * i, right, 2 * i + 1);
    return rgn;
}

// A call on a fresh target: `call` reports success, `state` reads what it may change.
struct Target {
    std::function<bool()> call;
    std::function<Bytes()> state;
    std::function<void()> release;
};

Target OnRegion(HRGN dst, HRGN other, std::function<bool()> call) {
    return {std::move(call), [=] { return RegionBytes(dst); },
            [=] {
                DeleteObject(dst);
                DeleteObject(other);
            }};
}

Target Combine(HRGN dst, HRGN src, int mode) {
    return OnRegion(dst, src, [=] { return CombineRgn(dst, dst, src, mode) != ERROR; });
}

// A 16 x 16 32-bit memory context cleared to white with a 3-pixel blue pen and a
// red brush, on which `setup` draws before `draw` is tried.
Target OnCanvas(std::function<bool(HDC)> draw, std::function<void(HDC)> setup = nullptr) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldPen = SelectObject(dc, CreatePen(PS_SOLID, 3, RGB(0, 0, 255)));
    HGDIOBJ oldBrush = SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
    if (setup) setup(dc);
    auto pixels = [=] {
        Bytes b;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                b.insert(b.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
            }
        return b;
    };
    return {[=] { return draw(dc) != FALSE; }, pixels,
            [=] {
                DeleteObject(SelectObject(dc, oldPen));
                DeleteObject(SelectObject(dc, oldBrush));
                SelectObject(dc, oldBitmap);
                DeleteObject(bitmap);
                DeleteDC(dc);
            }};
}

struct Case {
    const char* name;
    std::function<Target()> make;
};

const Case kCases[] = {
    {"xor", [] { return Combine(Stripes(0, 20, 30), Stripes(10, 30, 40), RGN_XOR); }},
    // A small piece at the top of many bands waits in the lazy union.
    {"or in place", [] { return Combine(Stripes(0, 30, 60), CreateRectRgn(40, 0, 45, 3), RGN_OR); }},
    // A piece about as large as the region is merged into its bands at once.
    {"or merged in place", [] { return Combine(Stripes(0, 30, 10), Stripes(40, 50, 12), RGN_OR); }},
    {"or filling the box", [] { return Combine(Stripes(0, 30, 60), CreateRectRgn(0, 0, 30, 120), RGN_OR); }},
    {"set rect",
     [] {
         HRGN rgn = Stripes(0, 30, 10);
         return OnRegion(rgn, nullptr, [=] { return SetRectRgn(rgn, 1, 2, 3, 4) != FALSE; });
     }},
    {"polygon",
     [] {
         return OnCanvas([](HDC dc) {
             const POINT star[5] = {{8, 1}, {12, 14}, {1, 5}, {15, 5}, {3, 14}};
             return Polygon(dc, star, 5);
         });
     }},
    {"ellipse", [] { return OnCanvas([](HDC dc) { return Ellipse(dc, 2, 1, 14, 13); }); }},
    {"blit onto itself",
     [] {
         return OnCanvas([](HDC dc) { return BitBlt(dc, 5, 6, 10, 10, dc, 0, 0, SRCCOPY); },
                         [](HDC dc) { Ellipse(dc, 0, 0, 8, 8); });
     }},
};

}  // namespace

TEST(OutOfMemory, FailedCallsLeaveTheirTargetAsItWas) {
    for (const Case& c : kCases) {
        Target clean = c.make();
        ASSERT_TRUE(clean.call()) << c.name;
        const Bytes want = clean.state();
        clean.release();
        Target t;
        Bytes before;
        bool ok = false;
        int refusals = 0;
        kivtest::ForEachAllocationFailure(
            [&] {
                t = c.make();
                before = t.state();
            },
            [&] { ok = t.call(); },
            [&](bool refused) {
                refusals += refused;
                EXPECT_EQ(t.state(), ok ? want : before) << c.name << ", refused: " << refused;
                t.release();
            });
        EXPECT_GT(refusals, 0) << c.name;
    }
}
