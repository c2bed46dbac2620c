/*
 * Reads one pixel from small hand-made rows at six bit depths and checks the colour that
 * GetPixelRGB returns, taken through a palette up to 8 bits and straight from the row bytes above
 * that.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace kivtest;

namespace {

struct Case {
    int bits, x;
    std::vector<unsigned char> row;
    unsigned char r, g, b;
};

TEST(GetPixelRGB, EveryDepth) {
    RGBQUAD table[16] = {};
    table[0] = RGBQUAD{1, 2, 3, 0};
    table[1] = RGBQUAD{4, 5, 6, 0};
    table[0xA] = RGBQUAD{7, 8, 9, 0};
    table[0x5] = RGBQUAD{10, 11, 12, 0};
    // In the first case the top bit of 0x80 is pixel 0, so palette index 1 gives blue 4, green 5,
    // red 6. At 16 bits 0x7FFF yields 0xF8 per channel: 31 shifted left by 3.
    const Case cases[] = {
        {1, 0, {0x80}, 6, 5, 4},
        {1, 1, {0x80}, 3, 2, 1},
        {1, 9, {0x00, 0x40}, 6, 5, 4},
        {4, 0, {0xA5}, 9, 8, 7},
        {4, 1, {0xA5}, 12, 11, 10},
        {8, 1, {0, 10}, 9, 8, 7},
        {16, 1, {0, 0, 0xFF, 0x7F}, 0xF8, 0xF8, 0xF8},
        {16, 0, {0x1F, 0x7C}, 0xF8, 0x00, 0xF8},
        {24, 1, {0, 0, 0, 0x10, 0x20, 0x30}, 0x30, 0x20, 0x10},
        {32, 1, {0, 0, 0, 0, 0x10, 0x20, 0x30, 0x40}, 0x30, 0x20, 0x10},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> row = c.row;
        unsigned char r = 0, g = 0, b = 0;
        GetPixelRGB(row.data(), c.x, c.bits, table, &r, &g, &b);
        EXPECT_EQ(r, c.r) << c.bits << " x=" << c.x;
        EXPECT_EQ(g, c.g) << c.bits << " x=" << c.x;
        EXPECT_EQ(b, c.b) << c.bits << " x=" << c.x;
    }
}

}  // namespace
