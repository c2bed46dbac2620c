// The portable row kernels (the ones non-x86 targets build) must give the bytes of
// the vector kernels the library uses here. They are compiled into a namespace of
// their own with the vector extensions hidden.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "Dib32Support.h"

#pragma push_macro("__SSE2__")
#undef __SSE2__
namespace portable {
#include "dib32/BlendKernels.h"
#include "dib32/OverRule.h"
}  // namespace portable
#pragma pop_macro("__SSE2__")

using namespace kivtest;

namespace {

using Blit = void (*)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char);
using Kernel = void (*)(unsigned char* d, const unsigned char* s, int n, unsigned t);

// Zooming by 1 maps pixels one to one, which gives the zoom the signature of a plain blit so that
// it fits the table below.
void Zoom1MMX(BITMAPINFOHEADER* d, POINT& dp, BITMAPINFOHEADER* s, POINT& sp, unsigned char t) {
    CDIB32::ZoomIn32DIBMMX(d, dp, s, sp, 1, t);
}

// Each entry pairs a library call with the portable row kernel that must match it. The lambdas
// capture nothing, which is what lets them convert to plain function pointers.
const struct {
    const char* name;
    Blit library;
    Kernel portable;
} kPairs[] = {
    {"blend all channels", &CDIB32::BitBlt32DIBMMX,
     [](unsigned char* d, const unsigned char* s, int n, unsigned t) {
         portable::KivImageTransform::dib32::BlitRow(
             d, s, nullptr, n, portable::KivImageTransform::dib32::SubtractAlpha{t}, true);
     }},
    {"blend colours", &CDIB32::BitBlt32DIB,
     [](unsigned char* d, const unsigned char* s, int n, unsigned t) {
         portable::KivImageTransform::dib32::BlitRow(
             d, s, nullptr, n, portable::KivImageTransform::dib32::SubtractAlpha{t}, false);
     }},
    {"32768 scale", Zoom1MMX,
     [](unsigned char* d, const unsigned char* s, int n, unsigned t) {
         portable::KivImageTransform::dib32::MixRow(d, s, nullptr, n,
                                                    portable::KivImageTransform::dib32::SubtractAlpha{t});
     }},
    {"over", &CDIB32::CombineBlock,
     [](unsigned char* d, const unsigned char* s, int n, unsigned t) {
         portable::KivImageTransform::dib32::OverRow(d, s, n, t);
     }},
};

TEST(PortableKernels, SameBytesAsTheVectorKernels) {
    // 4099 is 16 * 256 + 3, so groups of 4, 8 or 16 pixels leave three over and the tail handling
    // is compared too.
    constexpr int n = 4099;
    const std::vector<Px> dpx = MixedPixels(n, 21), spx = MixedPixels(n, 22);
    // Both bitmaps are made afresh for every value of t, because the library writes its result
    // over the destination.
    for (const auto& pair : kPairs)
        for (unsigned t : {0u, 1u, 77u, 128u, 254u, 255u}) {
            DibPtr a = New32(n, 1), s = New32(n, 1);
            for (int x = 0; x < n; ++x) Set(a.get(), x, 0, dpx[x]), Set(s.get(), x, 0, spx[x]);
            std::vector<unsigned char> b(4 * n);
            // The copy must be taken before the library call, so that both kernels start from the
            // same destination bytes.
            std::memcpy(b.data(), Row(a.get(), 0, 0), b.size());
            POINT o{0, 0}, so{0, 0};
            pair.library(a.get(), o, s.get(), so, static_cast<unsigned char>(t));
            pair.portable(b.data(), Row(s.get(), 0, 0), n, t);
            // Comparing pixel by pixel lets the failure message give the first x that differs.
            for (int x = 0; x < n; ++x)
                ASSERT_EQ(0, std::memcmp(Row(a.get(), 0, 0) + 4 * x, b.data() + 4 * x, 4))
                    << pair.name << " t=" << t << " x=" << x;
        }
}

}  // namespace
