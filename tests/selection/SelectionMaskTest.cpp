// Level queries, combinations, trimming, copies and the magic wand of CKivObjSelection.
#include "SelectionSupport.h"

namespace {

using namespace kivtest;
using Levels = std::vector<unsigned char>;

TEST(SelectionMask, EmptySelectionAnswersZero) {
    CKivObjSelection s;
    // A selection has a position even without a mask: the rectangle collapses to zero size at (5,
    // 6), and queries at that very point must answer 0.
    s.SetSelectionPos(5, 6);
    EXPECT_FALSE(s.HasSelected());
    const RECT r = s.GetRect();
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 6);
    EXPECT_EQ(s.GetPosLevel(5, 6), 0);
    EXPECT_EQ(s.IsRectInSelection(RECT{5, 6, 6, 7}), 0);
    // A mask of the wrong depth is no selection either.
    CKivObjImage wrong(NewDib(2, 2, 32), 0);
    s.Transfer(wrong);
    EXPECT_FALSE(s.HasSelected());
    EXPECT_EQ(s.GetPosLevel(5, 6), 0);
}

TEST(SelectionMask, LevelsAreReadAtCanvasPoints) {
    // Six different levels make a swapped axis or a wrong row show up: canvas (0, 4) is column 0 -
    // (-2) = 2 of row 4 - 3 = 1, so level 6.
    const CKivObjSelection s = MaskAt(-2, 3, 3, 2, {1, 2, 3, 4, 5, 6});
    // Four points inside the mask, then one just past each side. The far sides are exclusive: x =
    // -2 + 3 = 1 and y = 3 + 2 = 5 are already outside.
    const int expected[][3] = {{-2, 3, 1}, {0, 3, 3},  {-1, 4, 5}, {0, 4, 6},
                               {1, 4, 0},  {-3, 3, 0}, {-2, 5, 0}, {-2, 2, 0}};
    for (const auto& e : expected) EXPECT_EQ(s.GetPosLevel(e[0], e[1]), e[2]) << e[0] << "," << e[1];
    const RECT r = s.GetRect();
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{-2, 3, 1, 5}));
}

TEST(SelectionMask, RectTestNeedsEveryLevelSetAndStaysOffTheFarEdges) {
    // 4 x 3 at (10, 10); one unset level at mask (2, 1).
    const CKivObjSelection s = MaskAt(10, 10, 4, 3, {9, 9, 9, 9, 9, 9, 0, 9, 9, 9, 9, 9});
    // The unset level lies at canvas (12, 11). A rectangle must end before the mask's far edges to
    // pass: right 13 gives 13 - 10 = 3, below the width 4, while right 14 gives 4 and is refused
    // although every level it covers is set. The empty rectangle starts on the hole itself and
    // still passes, as it covers no level.
    const struct {
        RECT r;
        int result;
    } cases[] = {
        {{10, 10, 12, 12}, 1}, {{10, 10, 13, 11}, 1}, {{11, 10, 13, 12}, 0},  // covers the hole
        {{10, 10, 14, 11}, 0},                                                // right edge at the width
        {{10, 10, 12, 13}, 0},                                                // bottom edge at the height
        {{9, 10, 11, 11}, 0},  {{10, 10, 14, 13}, 0},                         // whole mask
        {{12, 11, 12, 11}, 1},                                                // empty, inside
    };
    for (const auto& c : cases) EXPECT_EQ(s.IsRectInSelection(c.r), c.result) << c.r.left << "," << c.r.top;
}

TEST(SelectionMask, AddGrowsToTheUnionAndScreensTheLevels) {
    CKivObjSelection a = MaskAt(0, 0, 2, 1, {128, 10});
    const CKivObjSelection b = MaskAt(1, 0, 2, 2, {128, 255, 0, 0});
    a.AddSelection(b);
    // Row 1 of the union is all zero and trimmed away.
    EXPECT_EQ(a.GetRect().right, 3);
    EXPECT_EQ(a.GetRect().bottom, 1);
    // Screening multiplies what each level leaves uncovered, with integer division: 245 * 127 /
    // 255 = 122, so the overlap becomes 255 - 122 = 133. Points covered by one mask keep that
    // mask's level.
    const int overlap = 255 - ((255 - 10) * (255 - 128)) / 255;
    EXPECT_EQ(LevelsOf(a), (Levels{128, static_cast<unsigned char>(overlap), 255}));

    // Two half levels add up to more than either but do not saturate: 127 * 127 / 255 = 63, and
    // 255 - 63 = 192.
    CKivObjSelection c = MaskAt(0, 0, 1, 1, {128});
    c.AddSelection(MaskAt(0, 0, 1, 1, {128}));
    EXPECT_EQ(LevelsOf(c), Levels{192});

    // Adding to an empty selection takes over the other's levels and position; adding an empty one
    // changes nothing.
    CKivObjSelection empty;
    empty.AddSelection(MaskAt(4, 5, 1, 1, {7}));
    EXPECT_EQ(LevelsOf(empty), Levels{7});
    EXPECT_EQ(empty.GetSelectionPos().x, 4);
    c.AddSelection(CKivObjSelection());
    EXPECT_EQ(LevelsOf(c), Levels{192});
}

TEST(SelectionMask, SubtractClampsAtZeroAndEmptiesWhenNothingIsLeft) {
    CKivObjSelection a = MaskAt(0, 0, 3, 1, {100, 200, 50});
    // The second mask starts one column further right: 200 - 200 = 0 and 50 - 20 = 30, while its
    // last level, 9, falls outside and is ignored. The zero stays in the result because set
    // columns lie on both sides of it.
    a.SubSelection(MaskAt(1, 0, 3, 1, {200, 20, 9}));
    EXPECT_EQ(LevelsOf(a), (Levels{100, 0, 30}));
    a.SubSelection(MaskAt(5, 5, 1, 1, {255}));  // no overlap: unchanged
    EXPECT_EQ(LevelsOf(a), (Levels{100, 0, 30}));
    // This mask reaches one pixel past the remaining one on every side, so each level drops to 0
    // and no selection is left.
    a.SubSelection(MaskAt(-1, -1, 5, 3, Levels(15, 255)));
    EXPECT_FALSE(a.HasSelected());
}

TEST(SelectionMask, OptimizeCutsZeroRowsAndColumns) {
    // Level 5 sits at column 1 of row 2 and level 6 at column 2 of row 3. The smallest box around
    // them is 2 x 2, so the position moves by (1, 2) to (11, 22).
    CKivObjSelection s = MaskAt(10, 20, 4, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 6, 0});
    // The outline has to exist before the trim, or the check that trimming drops it would prove
    // nothing.
    s.RecalculateEdge(1, true);
    ASSERT_FALSE(s.GetEdges().empty());
    s.SelectionOptimize();
    EXPECT_EQ(s.GetSelectionPos().x, 11);
    EXPECT_EQ(s.GetSelectionPos().y, 22);
    EXPECT_EQ(LevelsOf(s), (Levels{5, 0, 0, 6}));
    EXPECT_TRUE(s.GetEdges().empty());
    EXPECT_EQ(s.GetEdgeZoom(), CKivObjSelection::kNoEdgeZoom);
    CKivObjSelection zero = MaskAt(0, 0, 2, 2, Levels(4, 0));
    zero.SelectionOptimize();
    EXPECT_FALSE(zero.HasSelected());
}

TEST(SelectionMask, CopiesTakeMaskPositionAndOutline) {
    CKivObjSelection a = MaskAt(3, 4, 2, 1, {1, 2});
    a.RecalculateEdge(1, true);
    CKivObjSelection b(a);
    EXPECT_EQ(LevelsOf(b), (Levels{1, 2}));
    // The copy owns a bitmap of its own, so changing one mask cannot reach the other.
    EXPECT_NE(b.GetImageBits(), a.GetImageBits());
    EXPECT_EQ(b.GetSelectionPos().x, 3);
    EXPECT_EQ(b.GetEdges().size(), 2u);
    // Assigning an empty selection empties this one and keeps its position.
    b = CKivObjSelection();
    EXPECT_FALSE(b.HasSelected());
    EXPECT_EQ(b.GetSelectionPos().x, 3);
    EXPECT_TRUE(b.GetEdges().empty());
}

// A 4 x 3 picture of two colours in a checkerboard, with one pixel of the first colour
// at another alpha.
CKivObjImage Checkerboard() {
    BITMAPINFOHEADER* h = NewDib(4, 3, 32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            unsigned char* p = Row(h, y, 0) + 4 * x;
            const bool dark = (x + y) % 2 == 0;
            p[0] = dark ? 10 : 200, p[1] = dark ? 20 : 200, p[2] = dark ? 30 : 200, p[3] = 255;
        }
    // This pixel differs from the other dark ones in alpha alone, by a single step, which shows
    // how the wand treats alpha.
    Row(h, 2, 0)[3] = 254;  // (0, 2): dark, alpha 254
    return CKivObjImage(h, 0);
}

TEST(SelectionMask, MagicWandMatchesTheSeedColourGloballyOrConnected) {
    const CKivObjImage board = Checkerboard();
    const POINT at{100, 50};
    CKivObjSelection global, connected, tolerant;
    ASSERT_EQ(global.CreateMagicWandSeleciton(board.GetImageBits(), at, POINT{100, 50}, 0, 0), 1);
    // Every dark pixel with alpha 255; the trimmed mask starts at column 0, row 0.
    EXPECT_EQ(global.GetSelectionPos().x, 100);
    EXPECT_EQ(LevelsOf(global), (Levels{255, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0}));
    // The seed is picture pixel (2, 1), a light one. Its side neighbours are all dark and light
    // pixels touch it only at corners, so the connected search stops at once: diagonals do not
    // connect.
    ASSERT_EQ(connected.CreateMagicWandSeleciton(board.GetImageBits(), at, POINT{102, 51}, 0, 1), 1);
    EXPECT_EQ(LevelsOf(connected), Levels{255});
    EXPECT_EQ(connected.GetSelectionPos().x, 102);
    EXPECT_EQ(connected.GetSelectionPos().y, 51);
    // Tolerance 190 joins both colours, but not the pixel of the other alpha.
    ASSERT_EQ(tolerant.CreateMagicWandSeleciton(board.GetImageBits(), at, POINT{101, 50}, 190, 1), 1);
    EXPECT_EQ(LevelsOf(tolerant), (Levels{255, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255}));
}

TEST(SelectionMask, MagicWandRefusesSeedsOutsideAndWrongBitmaps) {
    const CKivObjImage board = Checkerboard();
    CKivObjImage grey(NewDib(4, 3, 8), 0);
    // The picture is 4 x 3 at (0, 0), so x = 4 and y = 3 are the first coordinates past it. Each
    // refusal must return 0 and leave the earlier mask alone, in both search modes.
    const struct {
        BITMAPINFOHEADER* bitmap;
        POINT seed;
    } cases[] = {{board.GetImageBits(), {4, 0}},
                 {board.GetImageBits(), {-1, 0}},
                 {board.GetImageBits(), {0, 3}},
                 {grey.GetImageBits(), {0, 0}},
                 {nullptr, {0, 0}}};
    for (const auto& c : cases) {
        for (const int connected : {0, 1}) {
            CKivObjSelection s = MaskAt(0, 0, 1, 1, {9});
            EXPECT_EQ(s.CreateMagicWandSeleciton(c.bitmap, POINT{0, 0}, c.seed, 5, connected), 0);
            EXPECT_EQ(LevelsOf(s), Levels{9});
        }
    }
}

}  // namespace
