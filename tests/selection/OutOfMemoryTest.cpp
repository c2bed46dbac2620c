// Selections under running out of memory: with operator new failing from the n-th
// allocation on, for every n, and with the first packed bitmaps refused, nothing is
// thrown; every call either gives its normal result or fails and keeps what it had.
#include <exception>
#include <functional>
#include <string>

#include "FailingAllocation.h"
#include "SelectionSupport.h"
#include "image/AllocationBudget.h"

namespace {

using namespace kivtest;
using KivImageTransform::testing::SetBitmapAllocationBudget;

// run() under every failure; check(ok) after each, ok = run's own success report.
void UnderEveryFailure(const std::function<void()>& prepare, const std::function<bool()>& run,
                       const std::function<void(bool)>& check) {
    // Shared by the two lambdas below: guarded writes ok and thrown, checked reads them after the
    // run.
    bool ok = false;
    std::exception_ptr thrown;
    // An exception is stored, not let out, so that in the budget loop below the call that puts the
    // budget back to -1 still runs. If run throws, ok keeps the value of an earlier run.
    const auto guarded = [&] {
        thrown = nullptr;
        try {
            ok = run();
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    // The flag passed in is ignored, since what counts is run's own report in ok. After a throw ok
    // is stale, so the failure is recorded and check is skipped.
    const auto checked = [&](bool) {
        if (thrown) {
            try {
                std::rethrow_exception(thrown);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
        if (!thrown) check(ok);
    };
    ForEachAllocationFailure(prepare, guarded, checked);
    // Second pass, with budgets of 0, 1 and 2 packed bitmaps. The budget is set only after prepare
    // and lifted before checked, so that neither of them runs short.
    for (long long allowed = 0; allowed < 3; ++allowed) {
        prepare();
        SetBitmapAllocationBudget(allowed);
        guarded();
        SetBitmapAllocationBudget(-1);
        checked(true);
    }
}

// What a selection selects, read at canvas points (a mask left untrimmed for want of
// memory selects the same), and its outline.
struct State {
    // Row by row over the window in Of, 40 rows of 48 points, 1920 levels in all.
    std::vector<unsigned char> levels;
    std::size_t edges;
    bool operator==(const State&) const = default;
};

// The window starts at -8 to take in points left of and above the masks, such as the addend at x =
// -3, so a mask that moved or grew shows up in the levels.
State Of(const CKivObjSelection& s) {
    State out{{}, s.GetEdges().size()};
    for (int y = -8; y < 32; ++y)
        for (int x = -8; x < 40; ++x) out.levels.push_back(s.GetPosLevel(x, y));
    return out;
}

TEST(SelectionOutOfMemory, OperationsSucceedWhollyOrKeepWhatTheyHad) {
    const CKivObjSelection start = MaskAt(2, 3, 4, 3, {9, 200, 0, 7, 255, 255, 255, 1, 0, 40, 80, 120});
    const CKivObjImage board = Noise32(9, 7, 3);
    CKivObjSelection s;
    const CKivObjSelection addend = MaskAt(-3, 0, 2, 2, {5, 6, 7, 8});
    CKivObjSelection other = MaskAt(1, 1, 2, 1, {3, 4});
    // Gives the source an outline, so that the copy case has one to carry over or leave behind.
    other.RecalculateEdge(1, true);
    // Every run starts from the same mask with its outline at zoom 1, which differs from the -2
    // and 4 that the outline cases look for.
    const auto fresh = [&] {
        s = start;
        s.RecalculateEdge(1, true);
    };
    struct Case {
        const char* name;
        std::function<bool(CKivObjSelection&)> op;
    };
    // Operations whose result is not tested report success by a visible change: the start mask
    // lies at x = 2, so -3 after adding or 1 after copying means the call took effect.
    const std::vector<Case> cases = {
        {"turned ellipse",
         [](CKivObjSelection& t) { return t.CreateEllipseSelection(1, 1, 30, 14, 30) == 1; }},
        {"polygon",
         [](CKivObjSelection& t) {
             const double p[] = {0, 0, 20, 3, 7, 15};
             return t.CreatePolygonSelection(p, 3, 10) == 1;
         }},
        {"connected wand",
         [&](CKivObjSelection& t) {
             return t.CreateMagicWandSeleciton(board.GetImageBits(), POINT{0, 0}, POINT{4, 4}, 120, 1) == 1;
         }},
        {"add, growing",
         [&](CKivObjSelection& t) {
             t.AddSelection(addend);
             return t.GetSelectionPos().x == -3;
         }},
        {"outline reduced",
         [](CKivObjSelection& t) {
             t.RecalculateEdge(-2, true);
             return t.GetEdgeZoom() == -2;
         }},
        {"outline enlarged",
         [](CKivObjSelection& t) {
             t.RecalculateEdge(4, true);
             return t.GetEdgeZoom() == 4;
         }},
        {"copy",
         [&](CKivObjSelection& t) {
             t = other;
             return t.GetSelectionPos().x == 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(c.op(s));
        const State done = Of(s);
        fresh();
        const State before = Of(s);
        UnderEveryFailure(
            fresh, [&] { return c.op(s); },
            [&](bool ok) {
                // The names in the table choose the branch here, so renaming a case changes what
                // is checked for it.
                if (ok) {
                    // A copy may leave the outline behind: it is rebuilt on demand.
                    const State now = Of(s);
                    EXPECT_EQ(now.levels, done.levels);
                    if (now.edges != done.edges) {
                        EXPECT_EQ(now.edges, 0u);
                        EXPECT_EQ(s.GetEdgeZoom(), CKivObjSelection::kNoEdgeZoom);
                    }
                } else if (std::string(c.name).rfind("outline", 0) == 0) {
                    EXPECT_TRUE(s.GetEdges().empty());  // no cache rather than part of one
                    EXPECT_EQ(Of(s).levels, before.levels);
                } else if (s.HasSelected() || std::string(c.name) != "connected wand") {
                    EXPECT_TRUE(Of(s) == before);
                }
            });
    }
}

TEST(SelectionOutOfMemory, DriverAndLayersFailWithoutChangingTheirTargets) {
    const CKivObjImage picture = Noise32(11, 8, 4);
    // Overhangs the picture on the left: columns -2 to 6 and rows 1 to 5 leave 7 x 5 pixels in
    // common, each at the partial level 128.
    const CKivObjSelection mask = MaskAt(-2, 1, 9, 5, std::vector<unsigned char>(45, 128));
    CKivObjImage done(picture);
    CKivPixelGaussianBlur3x3 blur;
    ASSERT_EQ(mask.SinglePixelProcessProc(blur, done, POINT{0, 0}, nullptr), 1);
    CKivObjImage image;
    // The blur works in place, so each run needs a new copy of the picture.
    UnderEveryFailure([&] { image = CKivObjImage(picture); },
                      [&] {
                          CKivPixelGaussianBlur3x3 b;
                          return mask.SinglePixelProcessProc(b, image, POINT{0, 0}, nullptr) == 1;
                      },
                      [&](bool ok) {
                          // A failed run must leave every row as it was, with no half-blurred
                          // rows. A row is 11 pixels of 4 bytes, 44 in all.
                          const CKivObjImage& want = ok ? done : picture;
                          for (int y = 0; y < 8; ++y)
                              EXPECT_EQ(std::memcmp(image.GetBits(y), want.GetBits(y), 44), 0) << y;
                      });
    const CKivObjGraphics lower(picture.GetImageBits(), POINT{0, 0}, 0),
        upper(picture.GetImageBits(), POINT{3, 2}, 9);
    CKivObjGraphics layer;
    // The layer is emptied before each run, so a valid image afterwards can only come from a
    // combination that succeeded.
    UnderEveryFailure([&] { layer.Reset(); }, [&] { return layer.CombineSelection(lower, upper, mask) == 1; },
                      [&](bool ok) { EXPECT_EQ(layer.IsValidImage(), ok); });
}

}  // namespace
