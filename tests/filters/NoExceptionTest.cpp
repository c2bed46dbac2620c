// Every process and block operation of the library under running out of memory: with
// operator new failing from the n-th allocation on, for every n, and with the first
// few packed bitmaps refused, nothing is thrown; a call gives its normal result or
// fails, and a failed per-pixel run or block operation keeps what it was given.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FailingAllocation.h"
#include "FilterSupport.h"
#include "ProcessCatalogue.h"
#include "image/AllocationBudget.h"

namespace kivtest {
namespace {

using KivImageTransform::testing::SetBitmapAllocationBudget;

// Runs prepare(), call() with allocations failing, then check(mayFail): once for every
// n with operator new failing from the n-th allocation on (mayFail is whether one was
// refused), and once for each of the first four packed bitmaps refused. What call()
// throws is kept and reported outside the failing scope, where reporting can allocate.
template <class Prepare, class Call, class Check>
void UnderEveryFailure(Prepare prepare, Call call, Check check) {
    // Shared by the two lambdas below: guarded fills it while allocations fail, and checked reads
    // it once they work again.
    std::exception_ptr thrown;
    auto guarded = [&] {
        // Cleared for each run, or an exception from an earlier failure point would be reported
        // again for the later ones.
        thrown = nullptr;
        try {
            call();
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    auto checked = [&](bool mayFail) {
        // Rethrowing here lets the test framework describe the exception. The check is skipped in
        // that case, because the results it would read were not set by this run.
        EXPECT_NO_THROW(if (thrown) std::rethrow_exception(thrown));
        if (!thrown) check(mayFail);
    };
    ForEachAllocationFailure(prepare, guarded, checked);
    // A budget of 0 refuses the first bitmap and a budget of 3 the fourth. It is set after
    // prepare(), so the bitmaps made there do not use it up.
    for (long long allowed = 0; allowed < 4; ++allowed) {
        SCOPED_TRACE("bitmaps allowed: " + std::to_string(allowed));
        prepare();
        SetBitmapAllocationBudget(allowed);
        guarded();
        // Lifts the limit before the check, which may need bitmaps of its own.
        SetBitmapAllocationBudget(-1);
        // A call that needs no more bitmaps than allowed succeeds as usual, so the check is told
        // that failure is possible, not that it took place.
        checked(true);
    }
}

// An image's geometry and pixel bytes; an empty image has none.
std::vector<int> Snapshot(const CKivObjImage& image) {
    // Geometry comes first so that images with equal bytes but different shape, such as 2 x 1 and
    // 1 x 2, do not compare equal.
    std::vector<int> out{image.Width(), image.Height(), image.ColorBits()};
    for (unsigned char b : PixelBytes(image)) out.push_back(b);
    return out;
}

TEST(NoException, EveryProcessFailsOrGivesItsNormalResult) {
    CatalogueInputs in;
    for (const CatalogueEntry& c : ProcessCatalogue()) {
        SCOPED_TRACE(c.name);
        CKivObjImage original = SeededImage(9, 7, c.bits, 31);
        if (c.bits == 8) original.SetGrayPalette();
        CKivObjImage image;
        std::unique_ptr<CKivInterfacePixelProcess> process;
        // The random generator is seeded after construction, so every run draws alike.
        auto prepare = [&] {
            image = original;
            process = c.Make(in);
            KivSrand(17);
        };
        prepare();
        ASSERT_EQ(image.SinglePixelProcessProc(*process, nullptr), 1);
        const std::vector<int> normal = Snapshot(image), before = Snapshot(original);
        const bool perPixel = process->QueryProcessType() == CKivInterfacePixelProcess::PT_SINGLE_PIXEL;
        int result = -1;
        UnderEveryFailure(
            prepare, [&] { result = image.SinglePixelProcessProc(*process, nullptr); },
            [&](bool mayFail) {
                EXPECT_TRUE(mayFail || result == 1);
                if (result == 1) {
                    EXPECT_EQ(Snapshot(image), normal);
                } else if (perPixel) {
                    EXPECT_EQ(Snapshot(image), before);
                }
            });
    }
}

// What a block operation or a stored gradient definition works on. A definition is
// compared by its stored form.
struct Subjects {
    CKivObjImage image, out;
    CKivGradientColorsDefine define;
    std::unique_ptr<CMemFile> file;

    // Gathers everything a block operation could touch into one list, so that a single comparison
    // shows whether a call did all of its work or none of it.
    std::vector<int> Snapshot() const {
        std::vector<int> s = kivtest::Snapshot(image), o = kivtest::Snapshot(out);
        s.insert(s.end(), o.begin(), o.end());
        CMemFile stored;
        // Saving is done from a copy, which keeps it away from the member while this const method
        // runs.
        CKivGradientColorsDefine copy(define);
        copy.Saving3000(stored);
        s.insert(s.end(), stored.GetData(), stored.GetData() + stored.GetLength());
        // The bytes of the file count too, so a save that stopped halfway shows as a change.
        s.insert(s.end(), file->GetData(), file->GetData() + file->GetLength());
        return s;
    }
};

struct BlockCase {
    const char* name;
    int bits;
    // The call's result; -1 for the calls that return nothing.
    std::function<int(Subjects&)> call;
    // Width of the 7-row test image. The column case sets it to 1, where a smooth stretch finds no
    // right-hand neighbour to blend with.
    int width = 9;
};

// The stored form of a definition with two colour stops and a label.
std::vector<unsigned char> StoredDefinition() {
    CKivGradientColorsDefine define = TwoStops();
    const char16_t label[] = u"sky";
    // The label is three characters without a terminator; the length field says where it ends. The
    // literal has a fourth, closing element that is not copied.
    define.m_pLabel = new char16_t[3];
    std::copy(label, label + 3, define.m_pLabel);
    define.m_nLabelLength = 3;
    // Together with the label and the two colour stops this gives the stored form some of each
    // part, so loading it has more than one place to run out of memory.
    define.AddTransparencyStop(KivGradientTransparencyStop{});
    CMemFile file;
    define.Saving3000(file);
    return {file.GetData(), file.GetData() + file.GetLength()};
}

TEST(NoException, BlockOperationsAndStoredGradientsFailOrGiveTheirNormalResult) {
    const std::vector<unsigned char> stored = StoredDefinition();
    const BlockCase cases[] = {
        {"stretch", 24, [](Subjects& s) { return s.image.Stretch(13, 4), -1; }},
        {"smooth stretch", 32, [](Subjects& s) { return s.image.Stretch_Smooth(14, 11, nullptr); }},
        {"smooth stretch of a column", 24, [](Subjects& s) { return s.image.Stretch_Smooth(3, 9, nullptr); },
         1},
        {"resample", 32, [](Subjects& s) { return int{s.image.Resample(12, 5, 0, nullptr)}; }},
        {"resample by spline", 24, [](Subjects& s) { return int{s.image.Resample(5, 9, 2, &s.out)}; }},
        {"area average", 24, [](Subjects& s) { return int{s.image.Resample(4, 3, 0, nullptr)}; }},
        {"crop", 32, [](Subjects& s) { return int{s.image.Crop(1, 6, 7, 1, nullptr)}; }},
        {"sub-block", 24,
         [](Subjects& s) {
             return int{s.image.GetSubBlock(&s.out, RECT{1, 1, 6, 5})};
         }},
        {"adaptive threshold", 24,
         [](Subjects& s) { return int{s.image.AdaptiveThreshold(0, 8, nullptr, 0, 0.5f)}; }},
        {"optimal threshold", 8, [](Subjects& s) { return s.image.OptimalThreshold(0, nullptr, nullptr); }},
        {"combine with itself", 32, [](Subjects& s) { return s.image.CombineImage(s.image, 2, 1, 60), -1; }},
        {"alpha blend itself", 32,
         [](Subjects& s) {
             return s.image.AlphaBlend(s.image, RECT{0, 0, 8, 6}, RECT{1, 1, 5, 4}, 80), -1;
         }},
        {"load a definition", 32, [](Subjects& s) { return s.define.Loading3000(*s.file); }},
        {"save a definition", 32,
         [](Subjects& s) {
             s.file->SeekToBegin();
             return s.define.Saving2000(*s.file);
         }},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Subjects s;
        CKivObjImage original = SeededImage(c.width, 7, c.bits, 41);
        if (c.bits == 8) original.SetGrayPalette();
        auto prepare = [&] {
            s.image = original;
            s.out.Destroy();
            s.define = TwoStops();
            s.file = std::make_unique<CMemFile>(stored.data(), stored.size());
        };
        prepare();
        const std::vector<int> before = s.Snapshot();
        const int normalResult = c.call(s);
        ASSERT_NE(normalResult, 0);
        const std::vector<int> normal = s.Snapshot();
        int result = 0;
        UnderEveryFailure(
            prepare, [&] { result = c.call(s); },
            [&](bool mayFail) {
                if (result == normalResult && s.Snapshot() == normal) return;
                EXPECT_TRUE(mayFail);
                EXPECT_LE(result, 0) << "a failure reported as success";
                EXPECT_EQ(s.Snapshot(), before);
            });
    }
}

// The host-side objects: a map that cannot grow, nested progress steps that cannot be
// recorded and a memory file that cannot copy its bytes stay consistent.
struct Progress : CKivCommonProgress {
    // Reports go nowhere, so the test exercises the recording of steps and nothing else.
    void SetProgress(float) override {}
};

struct HostObjects {
    ColorIndexMap map;
    Progress progress;
    // Empty until the call under test fills it, so that the file is constructed while allocations
    // fail and not during preparation.
    std::optional<CMemFile> file;
};

// The check receives the objects as the failing call left them, and whether a failure was possible
// at all.
struct HostCase {
    const char* name;
    std::function<void(HostObjects&)> call;
    std::function<void(const HostObjects&, bool mayFail)> check;
};

const unsigned char kFileBytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(NoException, HostObjectsStayConsistent) {
    const HostCase cases[] = {
        {"map of 40 keys",
         [](HostObjects& h) {
             for (std::uint32_t k = 0; k < 40; ++k) h.map.SetAt(k, static_cast<int>(3 * k));
         },
         [](const HostObjects& h, bool mayFail) {
             int found = 0;
             for (std::uint32_t k = 0; k < 40; ++k) {
                 int v = -1;
                 if (!h.map.Lookup(k, v)) continue;
                 EXPECT_EQ(v, static_cast<int>(3 * k));
                 ++found;
             }
             EXPECT_EQ(h.map.GetCount(), found);
             EXPECT_TRUE(mayFail || found == 40);
         }},
        // Deep enough for the step lists to need more memory than they start with.
        {"nested progress steps",
         [](HostObjects& h) {
             h.progress.BeginStep(0.5f);
             for (int i = 0; i < 300; ++i) h.progress.BeginStep(1.0f);
             for (int i = 0; i < 300; ++i) h.progress.EndStep();
             h.progress.BeginStep(0.25f);
             h.progress.EndStep();
             h.progress.EndStep();
         },
         [](const HostObjects& h, bool mayFail) {
             EXPECT_EQ(h.progress.OpenSteps(), 0u);
             EXPECT_TRUE(mayFail || h.progress.Done() == 0.5f);
             EXPECT_LE(h.progress.Done(), 1.0f);
         }},
        {"memory file copy", [](HostObjects& h) { h.file.emplace(kFileBytes, sizeof kFileBytes); },
         [](const HostObjects& h, bool mayFail) {
             ASSERT_TRUE(h.file);
             const std::vector<unsigned char> held(h.file->GetData(),
                                                   h.file->GetData() + h.file->GetLength());
             if (!held.empty() || !mayFail) {
                 EXPECT_EQ(held, std::vector<unsigned char>(std::begin(kFileBytes), std::end(kFileBytes)));
             }
         }},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<HostObjects> h;
        UnderEveryFailure([&] { h = std::make_unique<HostObjects>(); }, [&] { c.call(*h); },
                          [&](bool mayFail) { c.check(*h, mayFail); });
    }
}

}  // namespace
}  // namespace kivtest
