// The members that run the row kernels give the same bytes with the AVX2 build and
// with the baseline build, on rows of every short length, starting at every
// alignment, and on a long row. Skipped where the AVX2 build cannot run, since the
// comparison would then be of the baseline with itself.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Dib32Support.h"
#include "common/Cpu.h"
#include "dib32/RowKernels.h"

using namespace kivtest;

namespace {

// One member run on a destination, a source placed at (x, 0) and an 8-bit mask
// placed with the source.
using Run = void (*)(BITMAPINFOHEADER* d, BITMAPINFOHEADER* s, BITMAPINFOHEADER* m, int x, unsigned char t);

template <void (*Blit)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char)>
void Blend(BITMAPINFOHEADER* d, BITMAPINFOHEADER* s, BITMAPINFOHEADER*, int x, unsigned char t) {
    POINT o{0, 0}, so{x, 0};
    Blit(d, o, s, so, t);
}

const struct {
    const char* name;
    Run run;
} kMembers[] = {
    {"BitBlt32DIBMMX", Blend<&CDIB32::BitBlt32DIBMMX>},
    {"BitBlt32DIB", Blend<&CDIB32::BitBlt32DIB>},
    {"Mix32BitsDIBMMX", Blend<&CDIB32::Mix32BitsDIBMMX>},
    {"CombineBlock", Blend<&CDIB32::CombineBlock>},
    {"ZoomIn32DIBMMX x1",
     [](BITMAPINFOHEADER* d, BITMAPINFOHEADER* s, BITMAPINFOHEADER*, int x, unsigned char t) {
         POINT o{0, 0}, so{x, 0};
         CDIB32::ZoomIn32DIBMMX(d, o, s, so, 1, t);
     }},
    {"Mix32BitsDIBMMX_Mask",
     [](BITMAPINFOHEADER* d, BITMAPINFOHEADER* s, BITMAPINFOHEADER* m, int x, unsigned char t) {
         POINT o{0, 0}, so{x, 0};
         CPoint mo(x, 0);
         CDIB32::Mix32BitsDIBMMX_Mask(d, o, s, so, t, m, mo);
     }},
};

// The destination row after the member ran with the chosen kernel build.
std::vector<unsigned char> After(Run run, bool baseline, const std::vector<Px>& dpx, BITMAPINFOHEADER* s,
                                 BITMAPINFOHEADER* m, int x, unsigned t) {
    const int w = static_cast<int>(dpx.size());
    DibPtr d = New32(w, 1);
    for (int i = 0; i < w; ++i) Set(d.get(), i, 0, dpx[i]);
    KivImageTransform::dib32::UseBaselineRowKernels(baseline);
    run(d.get(), s, m, x, static_cast<unsigned char>(t));
    KivImageTransform::dib32::UseBaselineRowKernels(false);
    const unsigned char* row = Row(d.get(), 0, 0);
    return std::vector<unsigned char>(row, row + 4 * w);
}

TEST(KernelBuilds, SameBytesAtEveryLengthAndAlignment) {
    if (!KivCommon::RunsAvx2()) GTEST_SKIP() << "no AVX2 build of the kernels runs here";
    std::vector<int> lengths;
    for (int n = 0; n <= 40; ++n) lengths.push_back(n);
    lengths.push_back(4099);
    std::uint32_t seed = 1;
    for (const int n : lengths)
        for (int x = 0; x < 4; ++x) {
            // MixedPixels favours the edge values: alphas and mask bytes of 0 and 255 are frequent.
            const std::vector<Px> dpx = MixedPixels(n + 3, ++seed), spx = MixedPixels(n, ++seed),
                                  mpx = MixedPixels(n, ++seed);
            DibPtr s = New32(n, 1), m = New8(n, 1);
            for (int i = 0; i < n; ++i) Set(s.get(), i, 0, spx[i]), At8(m.get(), i, 0) = mpx[i][0];
            for (const auto& member : kMembers)
                for (const unsigned t : {0u, 1u, 100u, 128u, 254u, 255u})
                    ASSERT_EQ(After(member.run, true, dpx, s.get(), m.get(), x, t),
                              After(member.run, false, dpx, s.get(), m.get(), x, t))
                        << member.name << " n=" << n << " x=" << x << " t=" << t;
        }
}

}  // namespace
