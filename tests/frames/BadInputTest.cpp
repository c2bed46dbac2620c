// Frame functions given unfit arguments, or running out of memory: they fail with 0
// or null, write no out parameter and leave nothing allocated.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>

#include "FailingAllocation.h"
#include "FrameSupport.h"
#include "image/AllocationBudget.h"

using namespace kivtest;

namespace {

using M = CMaskedBitmapTransform;

// Frames shared by the cases: a 3 x 2 picture, a mask of its size and unfit masks.
struct Inputs {
    DibPtr image = Picture(24, {{0xFF0000, 0x00FF00, 0x0000FF}, {0x000000, 0x0000FF, 0x0000FF}});
    DibPtr mask = Mask({"#..", "..#"});
    // Measures 2 x 2, so it fits the 3 x 2 picture in height but not in width.
    DibPtr wrongSize = Mask({"#.", ".#"});
    // Has the same 3 x 2 size as the picture, so when it is passed as a mask only its bit depth is
    // unfit.
    DibPtr eightBit = Picture(8, {{1, 0, 1}, {0, 1, 0}}, {0, 0xFFFFFF});
    DibPtr topDown = Picture(24, {{1, 2, 3}, {4, 5, 6}});
    // Holds an opaque, a half-transparent and two fully transparent pixels, so the split for GIF
    // has different alpha levels to work on.
    DibPtr alpha = Picture(32, {{0xFF000000u, 0u}, {0x80FFFFFFu, 0u}});
    // Equals image except for the middle pixel of the second row, so a split between the two has
    // exactly one changed pixel to find.
    DibPtr next = Picture(24, {{0xFF0000, 0x00FF00, 0x0000FF}, {0x000000, 0x000001, 0x0000FF}});
    // Region rectangles leave out their right and bottom edges, so this one covers columns 0 and 1
    // of both rows and lies wholly within the picture.
    HRGN inside = CreateRectRgn(0, 0, 2, 2);
    // Starts inside the 3 x 2 picture but runs past it, so it is the overhang that must be
    // refused, not a complete miss.
    HRGN outside = CreateRectRgn(1, 1, 5, 5);
    // A negative height marks a bitmap whose rows are stored top row first. The size is still 3 x
    // 2, so only the row order sets it apart.
    Inputs() { topDown->biHeight = -2; }
    ~Inputs() {
        // The regions are plain GDI handles, and each case builds its own Inputs, so without this
        // every case would leak two of them.
        DeleteObject(inside);
        DeleteObject(outside);
    }
};

// One call: its result (1 or non-null as 1) with its out parameters.
using Call = std::function<int(Inputs&, Out&)>;

// Places a directly returned picture in Out, so the checks on out.image cover these functions just
// like those with out parameters.
int Image(Out& out, BITMAPINFOHEADER* h) {
    out.image = h;
    return h ? 1 : 0;
}

// A region result as 1 (deleted at once) or 0.
int Region(HRGN r) {
    // A region has no place in Out, so it is released here and only whether there was one is
    // passed on.
    if (!r) return 0;
    DeleteObject(r);
    return 1;
}

struct Case {
    const char* what;
    Call call;
};

// Goes through calls with an unfit argument and expects 0 from each, with the out parameters and
// the shared mask just as they were before the call.
TEST(FrameBadInput, IsRefusedWithNothingWritten) {
    // A 3 pixel wide frame placed at far would end at INT_MAX + 2, which an int cannot hold.
    const POINT o{0, 0}, far{INT_MAX - 1, 0}, shifted{2, 1};
    const SIZE canvas{100, 100};
    const Case cases[] = {
        {"compare, mask of another size",
         [](Inputs& in, Out&) {
             return CompareFrame(in.image.get(), in.wrongSize.get(), in.image.get(), nullptr);
         }},
        {"merge, 8-bit mask",
         [&](Inputs& in, Out& out) {
             // The 8-bit mask agrees with the frame in size, so a check of the dimensions alone
             // would let it through.
             return MergeFrames(in.image.get(), in.eightBit.get(), o, in.image.get(), nullptr, o, &out.image,
                                &out.mask, &out.offset);
         }},
        {"merge, null frame",
         [&](Inputs& in, Out& out) {
             return MergeFrames(nullptr, nullptr, o, in.image.get(), nullptr, o, &out.image, &out.mask,
                                &out.offset);
         }},
        {"merge, offset past the int range",
         [&](Inputs& in, Out& out) {
             return MergeFrames(in.image.get(), nullptr, far, in.image.get(), nullptr, o, &out.image,
                                &out.mask, &out.offset);
         }},
        {"blend by colour, mask of another size",
         [](Inputs& in, Out& out) {
             return AlphaBlendByColor(in.image.get(), in.wrongSize.get(), 0, 9, &out.image, &out.mask);
         }},
        {"blend by frame, top-down under-frame",
         [&](Inputs& in, Out& out) {
             return AlphaBlendByFrame(in.image.get(), nullptr, o, in.topDown.get(), nullptr, o, 0, 9,
                                      &out.image, &out.mask);
         }},
        {"blend by frame 2, union off the canvas",
         [&](Inputs& in, Out& out) {
             // Both frames begin to the right of the 100 pixel wide canvas, at 200 and 300, so no
             // part of their union falls on it.
             return AlphaBlendByFrame2(in.image.get(), nullptr, POINT{200, 0}, in.image.get(), nullptr,
                                       POINT{300, 0}, 0, 9, canvas, &out.image, &out.mask, &out.offset);
         }},
        {"crop, region beyond the picture",
         [](Inputs& in, Out& out) {
             return CropFrame(in.image.get(), nullptr, in.outside, &out.image, &out.mask);
         }},
        {"crop, null region",
         [](Inputs& in, Out& out) {
             return CropFrame(in.image.get(), nullptr, nullptr, &out.image, &out.mask);
         }},
        {"crop 32 bits, 24-bit picture",
         [](Inputs& in, Out& out) { return Image(out, Crop32BitsDIB(in.image.get(), in.inside)); }},
        {"inflate, mask of another size",
         [](Inputs& in, Out& out) {
             return Image(out, InflateDib(in.image.get(), in.wrongSize.get(), 0, 1, 1, 1, 1));
         }},
        {"expand, empty result",
         [](Inputs& in, Out& out) {
             // A margin of -3 uses up the three columns, or more than the two rows, so nothing is
             // left to make a picture from.
             return M::ExpandDIB(in.image.get(), nullptr, &out.image, &out.mask, -3, 0, 0, 0);
         }},
        {"expand, 8-bit mask",
         [](Inputs& in, Out& out) {
             return M::ExpandDIB(in.image.get(), in.eightBit.get(), &out.image, &out.mask, 1, 1, 1, 1);
         }},
        {"output stream, mask of another size",
         [](Inputs& in, Out& out) {
             return Image(out, M::OutputDIBStream(in.image.get(), in.wrongSize.get(), 0));
         }},
        {"split for GIF, 24-bit picture",
         [](Inputs& in, Out& out) {
             // A 24-bit picture carries no alpha values to derive the transparency from.
             return M::Spilt32BitsDIBForGIF(in.image.get(), 0, 0, &out.image, &out.mask);
         }},
        {"fill mask, 8-bit mask",
         [](Inputs& in, Out& out) { return Image(out, M::FillMask(in.eightBit.get(), in.inside)); }},
        {"marked mask, 8-bit marks",
         [](Inputs& in, Out& out) { return Image(out, M::MarkedMaskDIB(in.mask.get(), in.eightBit.get())); }},
        {"mark high bits, null marks",
         [](Inputs& in, Out& out) { return Image(out, M::MarkHighBitsDIB(in.image.get(), nullptr)); }},
        {"splitter, mask of another size",
         [](Inputs& in, Out& out) {
             CSpiltEmbededDIBEx s;
             s.Reset(in.image.get(), in.wrongSize.get(), POINT{0, 0}, in.image.get(), nullptr, POINT{0, 0});
             // Both steps have to refuse: a yes from IsCanSpilt fails the case at once, and
             // otherwise SplitOpacity, called regardless of the no, must return 0 itself.
             if (s.IsCanSpilt()) return 1;
             return s.SplitOpacity(&out.image, &out.mask, &out.offset, nullptr);
         }},
        {"fill, tolerance past 255",
         [](Inputs& in, Out& out) {
             // 256 is one past the largest difference two byte channels can have, so this tries
             // the first value beyond the range.
             return ExtFillFrame(in.image.get(), nullptr, 0, 0, 50, 256, &out.image, &out.mask);
         }},
        {"fill, negative tolerance",
         [](Inputs& in, Out& out) {
             return ExtFillFrame(in.image.get(), nullptr, 0, 0, 50, -1, &out.image, &out.mask);
         }},
        {"fill, opacity past 100",
         [](Inputs& in, Out& out) {
             // 101 is the first opacity past the percent range; the mask is a fitting one, so it
             // cannot be the cause of the refusal.
             return ExtFillFrame(in.image.get(), in.mask.get(), 0, 0, 101, 0, &out.image, &out.mask);
         }},
        {"fill, mask of another size",
         [](Inputs& in, Out& out) {
             return ExtFillFrame(in.image.get(), in.wrongSize.get(), 0, 0, 50, 0, &out.image, &out.mask);
         }},
        {"adjacent fill, seed right of the picture",
         [](Inputs& in, Out& out) {
             // Columns run from 0 to 2, so x = 3 is the first position outside and catches a
             // bounds check that is off by one.
             return ExtFillAdjacentArea(in.image.get(), nullptr, 0, 0, 50, 0, POINT{3, 0}, &out.image,
                                        &out.mask);
         }},
        {"adjacent fill, negative opacity",
         [](Inputs& in, Out& out) {
             return ExtFillAdjacentArea(in.image.get(), nullptr, 0, 0, -1, 0, POINT{0, 0}, &out.image,
                                        &out.mask);
         }},
        {"background fill, seed below the canvas",
         [&](Inputs& in, Out& out) {
             // On a canvas 5 high the rows end at 4, so y = 5 is just outside.
             return ExtFillBkgnd(in.image.get(), in.mask.get(), o, SIZE{5, 5}, 0, 50, 0, POINT{0, 5},
                                 &out.image, &out.mask, &out.offset);
         }},
        {"background fill, empty canvas",
         [&](Inputs& in, Out& out) {
             return ExtFillBkgnd(in.image.get(), nullptr, o, SIZE{0, 5}, 0, 50, 0, o, &out.image, &out.mask,
                                 &out.offset);
         }},
        {"background fill, canvas too large to make",
         [&](Inputs& in, Out& out) {
             // The sides fit an int but their product does not, so the size has to be worked out
             // in a wider type or refused beforehand.
             return ExtFillBkgnd(in.image.get(), nullptr, o, SIZE{INT_MAX, INT_MAX}, 0, 50, 0, o, &out.image,
                                 &out.mask, &out.offset);
         }},
        {"wand, tolerance past 255",
         [&](Inputs& in, Out&) {
             return Region(MagicWandRegion(in.image.get(), nullptr, o, o, 300, canvas));
         }},
        {"wand, seed off the canvas",
         [&](Inputs& in, Out&) {
             return Region(MagicWandRegion(in.image.get(), nullptr, o, POINT{-1, 0}, 0, canvas));
         }},
        {"wand, mask of another size",
         [&](Inputs& in, Out&) {
             return Region(MagicWandRegion(in.image.get(), in.wrongSize.get(), o, o, 0, canvas));
         }},
        {"wand, null picture",
         [&](Inputs&, Out&) { return Region(MagicWandRegion(nullptr, nullptr, o, o, 0, canvas)); }},
        {"wand, canvas too large to visit",
         [&](Inputs& in, Out&) {
             // Picture and seed are fine here; it is the area of the canvas alone that makes the
             // call fail.
             return Region(MagicWandRegion(in.image.get(), nullptr, o, o, 0, SIZE{INT_MAX, INT_MAX}));
         }},
        {"opaque area, 8-bit mask",
         [](Inputs& in, Out&) { return Region(CalcOpacityAreaRgn(in.eightBit.get())); }},
        {"noise removal, 8-bit picture",
         [](Inputs& in, Out& out) {
             return Image(out, RemoveNoiseDIB(in.eightBit.get(), nullptr, nullptr));
         }},
        {"noise removal, mask of another size",
         [](Inputs& in, Out& out) {
             return Image(out, RemoveNoiseDIB(in.image.get(), in.wrongSize.get(), nullptr));
         }},
        {"line, width 0",
         [&](Inputs&, Out& out) {
             return Image(out, PaintLineOnPic(nullptr, RECT{0, 0, 9, 9}, o, shifted, 0, 1));
         }},
        {"line, empty area",
         [&](Inputs&, Out& out) {
             // Left and right are both 5, so the area has a height but no width.
             return Image(out, PaintLineOnPic(nullptr, RECT{5, 0, 5, 9}, o, shifted, 3, 1));
         }},
        {"line, picture of another size",
         [&](Inputs& in, Out& out) {
             // The picture passed in is 3 x 2 while the area asks for 9 x 9.
             return Image(out, PaintLineOnPic(in.mask.get(), RECT{0, 0, 9, 9}, o, shifted, 3, 1));
         }},
        {"line, huge width",
         [&](Inputs&, Out& out) {
             return Image(out, PaintLineOnPic(nullptr, RECT{0, 0, 9, 9}, o, shifted, INT_MAX, 1));
         }},
        {"polyline, no points",
         [&](Inputs&, Out& out) {
             // The array is valid and not null, so it is the count of 0 that must be noticed; the
             // next case turns this round with a count of 2 and no array.
             POINT p[1] = {o};
             return Image(out, PaintLineOnPic2(RECT{0, 0, 99, 99}, p, 0, 3, 1, &out.offset));
         }},
        {"polyline, null points",
         [&](Inputs&, Out& out) {
             return Image(out, PaintLineOnPic2(RECT{0, 0, 99, 99}, nullptr, 2, 3, 1, &out.offset));
         }},
        {"polyline, clipped away",
         [&](Inputs&, Out& out) {
             // The line runs from (0, 0) to (2, 1), and a width of 3 cannot bring it near a clip
             // area that starts at (50, 50).
             POINT p[2] = {o, shifted};
             return Image(out, PaintLineOnPic2(RECT{50, 50, 99, 99}, p, 2, 3, 1, &out.offset));
         }},
        {"polyline, surface past the size limit",
         [&](Inputs&, Out& out) {
             // The clip area spans the whole int range and so cuts nothing off, leaving a surface
             // of about 100000 x 100000, or 10^10 pixels. The width of that area, INT_MAX -
             // INT_MIN, does not fit an int either.
             POINT p[2] = {POINT{0, 0}, POINT{100000, 100000}};
             return Image(out,
                          PaintLineOnPic2(RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, p, 2, 3, 1, &out.offset));
         }},
        {"polygon, points past the int range once grown",
         [&](Inputs&, Out& out) {
             // The points themselves are valid ints, but widening their bounds for the outline
             // would step past INT_MAX.
             POINT p[3] = {POINT{INT_MAX, 0}, POINT{INT_MAX, 5}, POINT{INT_MAX - 5, 5}};
             return Image(out, PaintPolygonOnPic(p, 3, 1, 1, &out.offset));
         }},
        {"polygon, negative width",
         [&](Inputs&, Out& out) {
             POINT p[3] = {o, shifted, POINT{0, 5}};
             return Image(out, PaintPolygonOnPic(p, 3, -4, 1, &out.offset));
         }},
        {"shape, huge width",
         [&](Inputs&, Out& out) {
             return Image(out, PaintShapeOnPic(RECT{0, 0, 9, 9}, 1 << 20, 1, 1, o, &out.offset));
         }},
        {"shape, width 0 and no fill",
         [&](Inputs&, Out& out) {
             // With neither an outline nor a fill there is nothing to draw, and the call must say
             // so instead of handing back a blank picture.
             return Image(out, PaintShapeOnPic(RECT{0, 0, 9, 9}, 0, 1, 0, o, &out.offset));
         }},
        {"plain splitter, 24-bit next frame",
         [](Inputs& in, Out& out) {
             // The second frame has the same size and depth as the first, so the pair does not
             // fail for being mismatched.
             DibPtr b = Picture(24, {{1, 2, 3}, {4, 5, 7}});
             CSpiltEmbededDIB s;
             s.Reset(in.image.get(), nullptr, POINT{0, 0}, b.get(), nullptr, POINT{0, 0});
             return s.SplitOpacity(&out.image, &out.mask, &out.offset, nullptr);
         }},
    };
    for (const Case& c : cases) {
        // New inputs for each case keep one call from affecting the next, should it change a
        // picture it was given.
        Inputs in;
        const std::vector<std::string> maskBefore = MaskRowsOf(in.mask.get());
        Out out;
        // EXPECT lets the loop go on, so one run lists all the failing cases, told apart by their
        // text.
        EXPECT_EQ(c.call(in, out), 0) << c.what;
        EXPECT_EQ(out.image, nullptr) << c.what;
        EXPECT_EQ(out.mask, nullptr) << c.what;
        // An offset nobody has written still holds -999, a position these cases never ask for.
        EXPECT_EQ(out.offset.x, -999) << c.what;
        // Several functions take the mask as input, so a refused call must not have started
        // working on it in place.
        EXPECT_EQ(MaskRowsOf(in.mask.get()), maskBefore) << c.what;
    }
    // This function is checked apart from the table as it returns no result: the -7 values show
    // whether it wrote to any of the four outputs.
    int l = -7, t = -7, r = -7, b = -7;
    Inputs in;
    CaclOpaqueBoundary(in.eightBit.get(), &l, &t, &r, &b);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{-7, -7, -7, -7}));
}

// What a successful call gave: each result's header fields and pixel colours.
std::vector<std::uint32_t> Result(const Out& out) {
    // Flattening everything into one list of numbers lets two results be compared with a single
    // ==. Casting a negative offset to unsigned loses nothing, since different values stay
    // different.
    std::vector<std::uint32_t> r{static_cast<std::uint32_t>(out.offset.x),
                                 static_cast<std::uint32_t>(out.offset.y)};
    for (BITMAPINFOHEADER* h : {out.image, out.mask}) {
        if (!h) {
            // A missing picture leaves a single 0, so a result without a mask cannot be taken for
            // one that has it.
            r.push_back(0);
            continue;
        }
        // Size, depth and palette count go in before the colours, so pictures with the same
        // colours in another format or shape still differ.
        r.insert(r.end(), {static_cast<std::uint32_t>(h->biWidth), static_cast<std::uint32_t>(h->biHeight),
                           h->biBitCount, h->biClrUsed});
        for (const auto& row : Colors(h)) r.insert(r.end(), row.begin(), row.end());
    }
    return r;
}

// Each call is made once with enough memory to get its normal result, then again while allocations
// fail. A run may succeed with exactly that result or fail with nothing written; a partly finished
// picture is not accepted.
TEST(FrameOutOfMemory, FailsCleanlyOrGivesTheNormalResult) {
    const POINT o{0, 0}, shifted{2, 1};
    const Case cases[] = {
        {"merge",
         [&](Inputs& in, Out& out) {
             // The second frame lies 2 right and 1 down of the first, so the merged picture is 5 x
             // 3 and has to be larger than either input.
             return MergeFrames(in.image.get(), in.mask.get(), o, in.image.get(), nullptr, shifted,
                                &out.image, &out.mask, &out.offset);
         }},
        {"blend by colour",
         [](Inputs& in, Out& out) {
             return AlphaBlendByColor(in.image.get(), in.mask.get(), 0x102030, 99, &out.image, &out.mask);
         }},
        {"blend by frame",
         [&](Inputs& in, Out& out) {
             return AlphaBlendByFrame(in.image.get(), in.mask.get(), o, in.image.get(), nullptr, shifted, 0,
                                      99, &out.image, &out.mask);
         }},
        {"blend by frame 2",
         [&](Inputs& in, Out& out) {
             return AlphaBlendByFrame2(in.image.get(), in.mask.get(), o, in.image.get(), in.mask.get(),
                                       shifted, 0, 99, SIZE{9, 9}, &out.image, &out.mask, &out.offset);
         }},
        {"compare",
         [](Inputs& in, Out&) {
             // Comparing a frame with itself gives 1, which the loop requires of the normal run of
             // every case.
             return CompareFrame(in.image.get(), in.mask.get(), in.image.get(), in.mask.get());
         }},
        {"crop",
         [](Inputs& in, Out& out) {
             return CropFrame(in.image.get(), in.mask.get(), in.inside, &out.image, &out.mask);
         }},
        {"inflate",
         [](Inputs& in, Out& out) {
             // The fill colour is not among the two palette colours of this 8-bit picture.
             return Image(out, InflateDib(in.eightBit.get(), nullptr, 0x123456, 1, 0, 0, 1));
         }},
        {"expand",
         [](Inputs& in, Out& out) {
             return M::ExpandDIB(in.image.get(), in.mask.get(), &out.image, &out.mask, 1, 1, 1, 1);
         }},
        {"split for GIF",
         [](Inputs& in, Out& out) {
             return M::Spilt32BitsDIBForGIF(in.alpha.get(), 0, 0, &out.image, &out.mask);
         }},
        {"fill",
         [](Inputs& in, Out& out) {
             return ExtFillFrame(in.eightBit.get(), in.mask.get(), 0, 0x123456, 50, 0, &out.image, &out.mask);
         }},
        {"adjacent fill",
         [](Inputs& in, Out& out) {
             return ExtFillAdjacentArea(in.image.get(), in.mask.get(), 0xFF0000, 0x123456, 50, 0, POINT{2, 1},
                                        &out.image, &out.mask);
         }},
        {"background fill",
         [](Inputs& in, Out& out) {
             POINT offset{};
             const int r = ExtFillBkgnd(in.image.get(), in.mask.get(), POINT{1, 1}, SIZE{5, 4}, 0x123456, 50,
                                        0, POINT{0, 0}, &out.image, &out.mask, &offset);
             // The offset goes through a local variable and is copied on success only, so a failed
             // run still shows -999 while a successful one has its offset compared.
             if (r) out.offset = offset;
             return r;
         }},
        {"noise removal",
         [](Inputs& in, Out& out) {
             return Image(out, RemoveNoiseDIB(in.image.get(), in.mask.get(), nullptr));
         }},
        {"line",
         [](Inputs& in, Out& out) {
             // The mask is 3 x 2, just like the area, as the call needs a picture that matches it.
             return Image(out,
                          PaintLineOnPic(in.mask.get(), RECT{0, 0, 3, 2}, POINT{0, 0}, POINT{2, 1}, 1, 1));
         }},
        {"polyline",
         [](Inputs&, Out& out) {
             // The origin stays local, so out.offset keeps its -999 and the comparison of results
             // rests on the picture.
             POINT p[3] = {{0, 0}, {5, 2}, {1, 4}}, origin{};
             return Image(out, PaintLineOnPic2(RECT{-50, -50, 50, 50}, p, 3, 2, 0, &origin));
         }},
        {"polygon",
         [](Inputs&, Out& out) {
             POINT p[3] = {{0, 0}, {5, 2}, {1, 4}}, origin{};
             return Image(out, PaintPolygonOnPic(p, 3, 1, 1, &origin));
         }},
        {"shape",
         [](Inputs&, Out& out) {
             POINT origin{};
             return Image(out, PaintShapeOnPic(RECT{0, 0, 6, 5}, 1, 0, 1, POINT{2, 2}, &origin));
         }},
        {"fill mask", [](Inputs& in, Out& out) { return Image(out, M::FillMask(in.mask.get(), in.inside)); }},
        {"split frames",
         [](Inputs& in, Out& out) {
             CSpiltEmbededDIBEx s;
             // The two frames differ in one pixel, so there is something to split and the normal
             // run can return 1.
             s.Reset(in.image.get(), nullptr, POINT{0, 0}, in.next.get(), nullptr, POINT{0, 0});
             return s.SplitTransparency(&out.image, &out.mask, &out.offset, nullptr);
         }},
    };
    for (const Case& c : cases) {
        // One set of inputs serves every run of a case, so a call that changed them could make a
        // later result differ from the normal one.
        Inputs in;
        Out normalOut;
        // Without a normal result there is nothing to compare the later runs with, so the test
        // stops here.
        ASSERT_EQ(c.call(in, normalOut), 1) << c.what;
        const std::vector<std::uint32_t> normal = Result(normalOut);
        // Judges one run under a memory shortage. Success is allowed, since a call may not need
        // the memory that was refused, but then it must match the normal result; anything else has
        // to be 0 with Out untouched.
        auto check = [&](int result, Out& out) {
            if (result == 1) {
                EXPECT_EQ(Result(out), normal) << c.what;
                return;
            }
            EXPECT_EQ(result, 0) << c.what;
            EXPECT_EQ(out.image, nullptr) << c.what;
            EXPECT_EQ(out.mask, nullptr) << c.what;
            EXPECT_EQ(out.offset.x, -999) << c.what;
        };
        // Held in an optional so that emplace can destroy the Out of the previous run and start
        // the next with a fresh one.
        std::optional<Out> out;
        int result = 0;
        // Once set it stays set for the rest of the case, so later checks of the same case report
        // it as well.
        bool threw = false;
        ForEachAllocationFailure([&] { out.emplace(); },
                                 [&] {
                                     // Running out of memory has to come back as a 0; an exception
                                     // that gets out is caught here and turned into a failed
                                     // expectation in the last lambda.
                                     try {
                                         result = c.call(in, *out);
                                     } catch (...) {
                                         threw = true;
                                     }
                                 },
                                 [&](bool) {
                                     EXPECT_FALSE(threw) << c.what;
                                     check(result, *out);
                                 });
        // A second kind of shortage: bitmaps are limited by a budget from 0 to 3, so calls that
        // make several can get some of them and then have to give those up again.
        for (long long allowed = 0; allowed < 4; ++allowed) {
            Out budgeted;
            KivImageTransform::testing::SetBitmapAllocationBudget(allowed);
            const int r = c.call(in, budgeted);
            // The limit is lifted before the result is checked, because the next case must be able
            // to build its inputs and get its normal result.
            KivImageTransform::testing::SetBitmapAllocationBudget(-1);
            check(r, budgeted);
        }
    }
}

}  // namespace
