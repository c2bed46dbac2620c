// The layout rules every layer shares: row strides, and the two rules for where the
// pixels of a packed bitmap start, worked out by hand for headers of each kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KivImageTransform/Version.h"
#include "common/DibLayout.h"

namespace {

using KivPlatform::BITMAPINFOHEADER;

TEST(Layout, StrideIsPaddedToTheAlignment) {
    const struct {
        long long width;
        int bits, align;
        long long stride;
    } cases[] = {
        {1, 1, 4, 4},   {33, 1, 4, 8},  {3, 4, 4, 4},   {9, 4, 4, 8},   {5, 8, 4, 8},
        {3, 16, 4, 8},  {3, 24, 4, 12}, {5, 24, 4, 16}, {7, 32, 4, 28}, {17, 1, 2, 4},
        {5, 24, 2, 16}, {0, 24, 4, 0},  {-3, 24, 4, 0}, {3, 0, 4, 0},   {70000, 32, 4, 280000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KivCommon::Stride(c.width, c.bits, c.align), c.stride)
            << c.width << " x " << c.bits << " bits, aligned to " << c.align;
}

// A header as a file or a host hands it over: size, depth, compression, colours used.
BITMAPINFOHEADER Header(unsigned size, int bits, unsigned compression, unsigned used) {
    BITMAPINFOHEADER h;
    std::memset(&h, 0, sizeof h);
    h.biSize = size;
    h.biWidth = 4;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = static_cast<KivPlatform::WORD>(bits);
    h.biCompression = compression;
    h.biClrUsed = used;
    return h;
}

// The image object counts the masks of 16-bit bit-field images only; the compositing
// toolkit and the vector layer skip the masks of every bit-field image.
TEST(Layout, EachOffsetRuleFollowsItsHeader) {
    const struct {
        const char* what;
        BITMAPINFOHEADER h;
        long long afterHeader, afterHeaderAndMasks;
    } cases[] = {
        {"8 bits, full table", Header(40, 8, 0, 0), 40 + 1024, 40 + 1024},
        {"4 bits, 3 colours", Header(40, 4, 0, 3), 52, 52},
        {"1 bit, 124-byte header", Header(124, 1, 0, 0), 132, 132},
        {"24 bits", Header(40, 24, 0, 0), 40, 40},
        {"16-bit bit fields", Header(40, 16, 3, 0), 52, 52},
        {"32-bit bit fields", Header(40, 32, 3, 0), 40, 52},
        {"32-bit bit fields, 108-byte header", Header(108, 32, 3, 0), 108, 120},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KivCommon::PixelOffsetAfterHeader(&c.h), c.afterHeader) << c.what;
        EXPECT_EQ(KivCommon::PixelOffsetAfterHeaderAndMasks(&c.h), c.afterHeaderAndMasks) << c.what;
    }
}

TEST(Version, LibraryAndHeadersAgree) {
    EXPECT_STREQ(KivImageTransform::GetVersion(), KIV_VERSION_STRING);
    EXPECT_EQ(std::to_string(KIV_VERSION_MAJOR) + "." + std::to_string(KIV_VERSION_MINOR) + "." +
                  std::to_string(KIV_VERSION_PATCH),
              KIV_VERSION_STRING);
}

}  // namespace
