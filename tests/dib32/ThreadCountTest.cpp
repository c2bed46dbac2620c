// The blits, blends, zooms and stretches give the same bytes at every thread count,
// on sizes whose rows do not divide evenly into bands, also where a bitmap is laid
// over itself and its rows must go in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Dib32Support.h"
#include "ThreadSweep.h"

using namespace kivtest;

namespace {

// The operands of one operation: a destination, a 32-bit source, an 8-bit source with
// its colour table, and an 8-bit mask, all of the sweep size.
struct Operands {
    DibPtr dst, src, src8, mask8;
};

// The seeds are fixed, so two calls with the same size give identical operands. Comparing runs at
// different thread counts depends on that.
Operands MakeOperands(int w, int h) {
    Operands o{New32(w, h), New32(w, h), New8(w, h), New8(w, h)};
    const std::vector<Px> a = MixedPixels(static_cast<std::size_t>(w) * h, 3);
    const std::vector<Px> b = MixedPixels(static_cast<std::size_t>(w) * h, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            Set(o.dst.get(), x, y, a[i]);
            Set(o.src.get(), x, y, b[i]);
            At8(o.src8.get(), x, y) = b[i][0];
            // About half of the mask is forced to 0 and the rest takes varied values, so
            // masked-out and partly weighted pixels lie side by side.
            At8(o.mask8.get(), x, y) = a[i][1] & 1 ? a[i][2] : 0;
        }
    // Replaces the whole 256-entry colour table that follows the 40-byte header.
    FillPattern(Bytes(o.src8.get()) + 40, 1024, 9);
    return o;
}

using Operation = std::function<void(Operands&)>;

// The operation must leave its result in dst, since that is the bitmap whose bytes are compared.
struct Case {
    const char* name;
    Operation run;
};

// Source origins that clip the area on each side.
POINT Shifted() { return POINT{1, -1}; }

std::vector<Case> Cases() {
    // The returned lambda outlives this function's locals, so it captures the function pointer and
    // t by value. The points are made inside it, because the blits take them by non-const
    // reference and every run has to start from the same origins.
    const auto place = [](void (*f)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char),
                          unsigned char t) {
        return [=](Operands& o) {
            POINT d{0, 0}, s = Shifted();
            f(o.dst.get(), d, o.src.get(), s, t);
        };
    };
    const auto zoom = [](void (*f)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, int, unsigned char),
                         int factor) {
        return [=](Operands& o) {
            POINT d{0, 0}, s{1, 2};
            f(o.dst.get(), d, o.src.get(), s, factor, 30);
        };
    };
    return {
        {"BitBlt32DIB", place(&CDIB32::BitBlt32DIB, 20)},
        {"BitBlt32DIBMMX", place(&CDIB32::BitBlt32DIBMMX, 0)},
        {"BitBlt32DIBPlain", place(&CDIB32::BitBlt32DIBPlain, 10)},
        {"BitBltDIBAlphaChannelPlain", place(&CDIB32::BitBltDIBAlphaChannelPlain, 5)},
        {"CombineBlock", place(&CDIB32::CombineBlock, 40)},
        {"CopyBlock t",
         place(static_cast<void (*)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char)>(
                   &CDIB32::CopyBlock),
               7)},
        {"Erase32BitsBlock",
         place(static_cast<void (*)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char)>(
                   &CDIB32::Erase32BitsBlock),
               200)},
        {"Mix32BitsDIBMMX", place(&CDIB32::Mix32BitsDIBMMX, 60)},
        {"Mix32BitsDIBMMX_Mask",
         [](Operands& o) {
             POINT d{0, 0}, s = Shifted();
             // The mask has an origin of its own, shifted differently from the source, so a mix-up
             // between the two offsets at a band's start would change the bytes.
             CPoint m(-1, 1);
             CDIB32::Mix32BitsDIBMMX_Mask(o.dst.get(), d, o.src.get(), s, 60, o.mask8.get(), m);
         }},
        {"TransformAlphaChannelBlock",
         [](Operands& o) {
             POINT d{0, 0}, s = Shifted();
             CDIB32::TransformAlphaChannelBlock(o.dst.get(), d, o.src.get(), s);
         }},
        {"BitBlt8BitsDIB",
         [](Operands& o) {
             POINT d{0, 0}, s = Shifted();
             CDIB32::BitBlt8BitsDIB(o.dst.get(), d, o.src8.get(), nullptr, s);
         }},
        {"Reduce32BitsDIBOpacity", [](Operands& o) { CDIB32::Reduce32BitsDIBOpacity(o.dst.get(), 90); }},
        {"ExtFill32BitsDIB",
         [](Operands& o) { CDIB32::ExtFill32BitsDIB(o.dst.get(), 0x80808080, 0x204060, 150, 120); }},
        {"ZoomIn32DIB", zoom(&CDIB32::ZoomIn32DIB, 3)},
        {"ZoomOut32DIBMMX", zoom(&CDIB32::ZoomOut32DIBMMX, 2)},
        {"ZoomIn8BitsDIB",
         [](Operands& o) {
             POINT d{0, 0}, s{2, 1};
             CDIB32::ZoomIn8BitsDIB(o.dst.get(), d, o.src8.get(), nullptr, s, 2);
         }},
        {"Stretch32DIB",
         [](Operands& o) {
             POINT s{3, 2};
             CDIB32::Stretch32DIB(o.dst.get(), o.src.get(), s, 45000);
         }},
        {"Stretch32DIBMMX t",
         [](Operands& o) {
             POINT s{-2, 1};
             CDIB32::Stretch32DIBMMX(o.dst.get(), o.src.get(), s, 20000, 25);
         }},
        // Laid over itself one row down and one pixel left: each row reads the one
        // above it, as the earlier rows left it.
        {"BitBlt32DIB over itself",
         [](Operands& o) {
             // Source pixel (5, 3) lands on (4, 4). If two bands ran at once, the first row of the
             // lower band could read the last row of the upper one before it was written.
             POINT d{-1, 1}, s{0, 0};
             CDIB32::BitBlt32DIB(o.dst.get(), d, o.dst.get(), s, 0);
         }},
        {"ZoomIn32DIB over itself",
         [](Operands& o) {
             // At factor 2, row y reads row y / 2, so row 5 reads row 2, which has been
             // overwritten by then when rows run from the top.
             POINT d{0, 0}, s{0, 0};
             CDIB32::ZoomIn32DIB(o.dst.get(), d, o.dst.get(), s, 2, 0);
         }},
        {"Merge32BitsDIB",
         [](Operands& o) {
             POINT a{0, 0}, b{2, -3}, outOrg{};
             BITMAPINFOHEADER* out = nullptr;
             // A failed assertion returns from the lambda and leaves dst as it was.
             ASSERT_EQ(CDIB32::Merge32BitsDIB(o.src.get(), a, o.dst.get(), b, &out, &outOrg), 1);
             // The merged bitmap is a new block that dst now owns. The old one is freed here,
             // after the call that read it.
             o.dst.reset(out);
         }},
    };
}

std::vector<unsigned char> RunCase(const Case& c, SweepSize size, int threads) {
    // A named object lives until the function returns; an unnamed temporary would be destroyed
    // before the operation ran.
    const ThreadCount count(threads);
    Operands o = MakeOperands(size.width, size.height);
    c.run(o);
    // The header is read after the run, because the merge replaces dst with a bitmap of another
    // size.
    const BITMAPINFOHEADER* h = o.dst.get();
    // Header and all rows are compared, so a difference in the output's dimensions shows as well
    // as one in its pixels.
    const std::size_t bytes = 40 + static_cast<std::size_t>(Stride(h->biWidth, 32)) * h->biHeight;
    return {Bytes(o.dst.get()), Bytes(o.dst.get()) + bytes};
}

TEST(Dib32Threads, EveryOperationGivesTheBytesOfOneThread) {
    // The sweep chooses sizes and thread counts and calls back for the bytes of each run, which
    // starts from operands of its own.
    for (const Case& c : Cases())
        ExpectTheResultOfOneThread(c.name, [&](SweepSize s, int threads) { return RunCase(c, s, threads); });
}

}  // namespace
