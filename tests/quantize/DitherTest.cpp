// Error diffusion against a reference evaluated here from the kernel table (divisor,
// weights, rounding of the accumulators, dropped shares at edges and masked pixels),
// the plain mapping of every depth, the output's table, and refused inputs.
#include <gtest/gtest.h>

#include <cstring>

#include "QuantizeFixtures.h"
#include "common/Cpu.h"
#include "quantize/DitherSupport.h"

using namespace kivtest;

namespace {

// One error-diffusion kernel as whole-number weights over the divisor d. In each entry of kKernels
// the weights add up to d (7 + 3 + 5 + 1 = 16 for the first), so an error is passed on in full
// unless a share is dropped at an edge or a masked pixel.
struct Kernel {
    int d;
    int right[2];   // x+1, x+2
    int below[5];   // next row, x-2 ... x+2
    int below2[5];  // row after next
};
// The position in this table is the method number the tests hand to DitherBitmap, so the order of
// the rows must stay in step with it.
const Kernel kKernels[5] = {
    {16, {7, 0}, {0, 3, 5, 1, 0}, {0, 0, 0, 0, 0}},  // Floyd-Steinberg
    {32, {8, 4}, {2, 4, 8, 4, 2}, {0, 0, 0, 0, 0}},  // Burkes
    {42, {8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}},  // Stucki
    {32, {5, 3}, {2, 4, 5, 4, 2}, {0, 2, 3, 2, 0}},  // Sierra
    {48, {7, 5}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}},  // Jarvis
};

// Whole-image accumulators, channel value times D; reads round up above D / 2.
std::vector<unsigned char> ReferenceDither(const CKivObjImage& src, const std::vector<bool>& masked,
                                           const std::vector<Colour>& pal, const Kernel& k, int ratio) {
    const int w = src.Width(), h = src.Height();
    // Entries are red, green, blue with the top row first, while the bitmap stores blue first,
    // hence the 2 - c below. Values are held times d so that a share of e * weight / d can be
    // added as e * weight exactly; rounding happens when a pixel is read, not at each share.
    std::vector<long> acc(static_cast<std::size_t>(w) * h * 3);
    BITMAPINFOHEADER* dib = src.GetImageBits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                acc[(static_cast<std::size_t>(y) * w + x) * 3 + c] = Row(dib, y, 0)[3 * x + 2 - c] * k.d;
    // An empty vector means that there is no mask at all.
    auto isMasked = [&](int x, int y) {
        return !masked.empty() && masked[static_cast<std::size_t>(y) * w + x];
    };
    // Masked pixels are never written below, so index 0 is what the library is expected to leave
    // there.
    std::vector<unsigned char> out(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A masked pixel passes no error on, just as give() below hands it none.
            if (isMasked(x, y)) continue;
            int v[3];
            for (int c = 0; c < 3; ++c) {
                const long a = acc[(static_cast<std::size_t>(y) * w + x) * 3 + c];
                // Exactly half rounds down: with d = 16, a sum of 24 gives 1 and a sum of 25 gives
                // 2. Negative sums become 0 here and values over 255 are cut on the next line;
                // what is cut off is lost, because the error below is taken from the clamped
                // value.
                long q = a < 0 ? 0 : a / k.d + (a % k.d > k.d / 2 ? 1 : 0);
                v[c] = static_cast<int>(q > 255 ? 255 : q);
            }
            const int index = NearestByScan(pal, v[0], v[1], v[2]);
            out[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>(index);
            // The ratio is applied before the weights, and the division truncates toward zero: a
            // difference of -5 at ratio 61 is -305 / 100 = -3. Scaling after weighting would round
            // differently and break the byte-for-byte comparison.
            const int e[3] = {ratio * (v[0] - pal[index].r) / 100, ratio * (v[1] - pal[index].g) / 100,
                              ratio * (v[2] - pal[index].b) / 100};
            // Adds one neighbour's share. A share that falls outside the image or on a masked
            // pixel is dropped, not spread over the other neighbours. dy is never negative, so ny
            // needs no lower check.
            auto give = [&](int dx, int dy, int weight) {
                const int nx = x + dx, ny = y + dy;
                if (weight == 0 || nx < 0 || nx >= w || ny >= h || isMasked(nx, ny)) return;
                for (int c = 0; c < 3; ++c)
                    acc[(static_cast<std::size_t>(ny) * w + nx) * 3 + c] += e[c] * weight;
            };
            // Every row runs from left to right, so these two pixels are still to be read in this
            // row when their shares arrive.
            give(1, 0, k.right[0]);
            give(2, 0, k.right[1]);
            for (int i = 0; i < 5; ++i) {
                give(i - 2, 1, k.below[i]);
                give(i - 2, 2, k.below2[i]);
            }
        }
    }
    return out;
}

// Collects the 8-bit output's indices, top row first and without the padding at the end of rows.
// The pixels start behind the colour table, whose size must be worked out: biClrUsed = 12 means 48
// bytes, and 0 stands for a full table of 256 entries.
std::vector<unsigned char> Indices(const CKivObjImage& out) {
    std::vector<unsigned char> v;
    const int tableBytes =
        4 * (out.GetImageBits()->biClrUsed ? static_cast<int>(out.GetImageBits()->biClrUsed) : 256);
    for (int y = 0; y < out.Height(); ++y) {
        const unsigned char* row = Row(out.GetImageBits(), y, tableBytes);
        v.insert(v.end(), row, row + out.Width());
    }
    return v;
}

// One dither object serves every run, so anything carried over from an earlier method, size or
// mask would show up as a mismatch in a later one.
TEST(Dither, EveryKernelMatchesTheReference) {
    const std::vector<Colour> pal = RandomColours(12, 5);
    HPALETTE handle = MakePalette(pal);
    CDitherMaskedBitmap dither(handle);
    // The small shapes drop whole parts of a kernel: 9x1 has no row below, 1x6 takes only the
    // shares straight down, and 3x2 has no row after next.
    struct Shape {
        int w, h;
        bool mask;
    } shapes[] = {{23, 17, false}, {23, 17, true}, {9, 1, false}, {1, 6, true}, {3, 2, false}};
    for (int method = 0; method < 5; ++method) {
        for (const Shape& s : shapes) {
            // 61 brings in the truncation of scaled errors, and 0 makes every error zero.
            for (int ratio : {100, 61, 0}) {
                SCOPED_TRACE(testing::Message() << "method " << method << " " << s.w << "x" << s.h << " mask "
                                                << s.mask << " ratio " << ratio);
                const CKivObjImage src = Random24(s.w, s.h, 40u + s.w * s.h);
                std::vector<bool> masked;
                CKivObjImage mask;
                if (s.mask) {
                    // The same formula fills the library's mask and the reference's vector, so
                    // both copies must change together. It masks x = 0, 5, 10 ... in row 0 and x =
                    // 1, 6, 11 ... in row 1.
                    mask = MaskImage(s.w, s.h, [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; });
                    for (int y = 0; y < s.h; ++y)
                        for (int x = 0; x < s.w; ++x) masked.push_back((x * 7 + y * 3) % 5 == 0);
                }
                CKivObjImage out;
                ASSERT_EQ(dither.DitherBitmap(src, mask, out, method, ratio, nullptr), 1);
                EXPECT_EQ(Indices(out), ReferenceDither(src, masked, pal, kKernels[method], ratio));
            }
        }
    }
    DeleteObject(handle);
}

// Images wide and tall enough for whole bands of rows run straight through, with each
// build of the run (the baseline one, and the AVX2 one where it runs), on a small and a
// full palette and on black and white alone, whose errors reach the full channel range.
TEST(Dither, EveryBuildMatchesTheReferenceOnWideImages) {
    // true selects the baseline build. The other one is added just where the processor can run it,
    // so on other machines the test still covers the baseline.
    std::vector<bool> baseline = {true};
    if (KivCommon::RunsAvx2()) baseline.push_back(false);
    const std::vector<std::vector<Colour>> palettes = {
        RandomColours(12, 8), RandomColours(256, 9), {{0, 0, 0}, {255, 255, 255}}};
    for (const auto& pal : palettes) {
        HPALETTE handle = MakePalette(pal);
        CDitherMaskedBitmap dither(handle);
        for (const bool base : baseline) {
            quantize::UseBaselineDiffusion(base);
            for (int method = 0; method < 5; ++method)
                for (int ratio : {100, 37}) {
                    SCOPED_TRACE(testing::Message() << pal.size() << " colours, baseline " << base
                                                    << " method " << method << " ratio " << ratio);
                    // The seed follows the method but not the build, so both builds are compared
                    // on the same image.
                    const CKivObjImage src = Random24(67, 21, 700u + static_cast<unsigned>(method));
                    CKivObjImage out;
                    ASSERT_EQ(dither.DitherBitmap(src, CKivObjImage(), out, method, ratio, nullptr), 1);
                    EXPECT_EQ(Indices(out), ReferenceDither(src, {}, pal, kKernels[method], ratio));
                }
        }
        // The choice of build is not held by the dither object, so it has to be put back for
        // whatever runs next.
        quantize::UseBaselineDiffusion(false);
        DeleteObject(handle);
    }
}

TEST(Dither, OutputTableHoldsThePalette) {
    // A table shorter than 256, an exactly full one, and a palette with more entries than an 8-bit
    // index can reach, of which the first 256 are expected.
    for (int n : {3, 256, 300}) {
        SCOPED_TRACE(n);
        const std::vector<Colour> pal = RandomColours(n, 9);
        HPALETTE handle = MakePalette(pal);
        CDitherMaskedBitmap dither(handle);
        CKivObjImage out;
        ASSERT_EQ(dither.FloydSteinbergDither(Random24(5, 4, 1), CKivObjImage(), out, 100, nullptr), 1);
        ASSERT_EQ(out.ColorBits(), 8);
        // A full table is announced by 0, which for 8 bits means 256 entries.
        EXPECT_EQ(out.GetImageBits()->biClrUsed, n < 256 ? static_cast<DWORD>(n) : 0u);
        // The colour table follows directly on the 40 bytes of the BITMAPINFOHEADER.
        const auto* table = reinterpret_cast<const RGBQUAD*>(Bytes(out.GetImageBits()) + 40);
        for (int i = 0; i < std::min(n, 256); ++i) {
            EXPECT_EQ((Colour{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue}),
                      pal[static_cast<std::size_t>(i)]);
            EXPECT_EQ(table[i].rgbReserved, 0);
        }
        DeleteObject(handle);
    }
}

TEST(Dither, PlainMappingOfEveryDepth) {
    // Blue stands at both 3 and 5. The expected indices below name 3, so the first of equally near
    // entries has to win.
    const std::vector<Colour> pal = {{0, 0, 0},   {250, 250, 250}, {250, 0, 0},
                                     {0, 0, 250}, {0, 250, 0},     {0, 0, 250}};
    HPALETTE handle = MakePalette(pal);
    CDitherMaskedBitmap dither(handle);
    BITMAPINFOHEADER* d8 = NewDib(3, 1, 8, 3);
    auto* t8 = reinterpret_cast<RGBQUAD*>(Bytes(d8) + 40);
    // RGBQUAD lists blue, green, red, so 200 is the blue channel here. The nearest entry is 3, at
    // a squared distance of 50 * 50 + 10 * 10 + 10 * 10 = 2700.
    t8[0] = RGBQUAD{200, 10, 10, 0};  // blue-ish
    t8[1] = RGBQUAD{10, 10, 200, 0};  // red-ish
    t8[2] = RGBQUAD{240, 240, 240, 0};
    // Pixels 2, 0, 1 are light grey, blue and red, which map to entries 1, 3 and 2.
    std::memcpy(Row(d8, 0, 12), "\x02\x00\x01", 3);
    BITMAPINFOHEADER* d4 = NewDib(3, 1, 4, 3);
    std::memcpy(Bytes(d4) + 40, t8, 12);
    // The left pixel sits in the high half of a byte, so these bytes hold 2, 0, 1 as in the 8-bit
    // case.
    std::memcpy(Row(d4, 0, 12), "\x20\x10", 2);
    BITMAPINFOHEADER* d1 = NewDib(3, 1, 1, 2);
    std::memcpy(Bytes(d1) + 40, t8, 8);
    Row(d1, 0, 8)[0] = 0xA0;  // 1, 0, 1
    BITMAPINFOHEADER* d16 = NewDib(3, 1, 16);
    // Five bits per channel, low byte first: 0x7FFF is near white, 0x001F blue and 0x7C00 red.
    std::memcpy(Row(d16, 0, 0), "\xFF\x7F\x1F\x00\x00\x7C", 6);  // 0x7FFF is (248, 248, 248)
    BITMAPINFOHEADER* d24 = NewDib(3, 1, 24);
    std::memcpy(Row(d24, 0, 0), "\x00\xF0\x00\x01\x01\x01\xF0\x00\x00", 9);
    BITMAPINFOHEADER* d32 = NewDib(3, 1, 32);
    // The same colours as the 24-bit row, with a different fourth byte in each pixel that must not
    // change the indices.
    std::memcpy(Row(d32, 0, 0), "\x00\xF0\x00\x00\x01\x01\x01\xFF\xF0\x00\x00\x80", 12);
    struct Case {
        const char* name;
        BITMAPINFOHEADER* dib;
        std::vector<unsigned char> indices;
    } cases[] = {
        {"8", d8, {1, 3, 2}},   {"4", d4, {1, 3, 2}},   {"1", d1, {2, 3, 2}},
        {"16", d16, {1, 3, 2}}, {"24", d24, {4, 0, 3}}, {"32", d32, {4, 0, 3}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKivObjImage src(c.dib, 0);
        CKivObjImage out;
        ASSERT_EQ(dither.QuantizeBitmap(src, CKivObjImage(), out, nullptr), 1);
        EXPECT_EQ(Indices(out), c.indices);
        // Methods outside 0 ... 4 are the plain mapping.
        for (int method : {5, -1}) {
            CKivObjImage other;
            ASSERT_EQ(dither.DitherBitmap(src, CKivObjImage(), other, method, 100, nullptr), 1);
            EXPECT_EQ(Indices(other), c.indices);
        }
    }
    // A ratio of 0 diffuses nothing: the plain mapping's indices.
    const CKivObjImage photo = Random24(31, 19, 3);
    CKivObjImage plain, still;
    ASSERT_EQ(dither.QuantizeBitmap(photo, CKivObjImage(), plain, nullptr), 1);
    ASSERT_EQ(dither.StuckiErrorDiffusion(photo, CKivObjImage(), still, 0, nullptr), 1);
    EXPECT_EQ(Indices(plain), Indices(still));
    DeleteObject(handle);
}

TEST(Dither, RefusedInputsLeaveTheOutputAsItWas) {
    const std::vector<Colour> pal = RandomColours(4, 2);
    HPALETTE handle = MakePalette(pal);
    BITMAPINFOHEADER* topDown = NewDib(4, 2, 24);
    // A negative height marks a bitmap whose rows are stored top first.
    topDown->biHeight = -2;
    BITMAPINFOHEADER* shortTable = NewDib(4, 1, 8, 2);
    // Index 7 points past the two entries of the table. The case uses method 9, the plain mapping,
    // since diffusion would refuse 8 bits before the table mattered.
    Row(shortTable, 0, 8)[1] = 7;
    struct Case {
        const char* name;
        HPALETTE palette;
        CKivObjImage source, mask;
        int method;
    } cases[] = {
        {"no palette", nullptr, Random24(4, 2, 1), CKivObjImage(), 0},
        {"null source", handle, CKivObjImage(), CKivObjImage(), 0},
        {"top-down", handle, CKivObjImage(topDown, 0), CKivObjImage(), 1},
        {"diffusion of 8 bits", handle, CKivObjImage(NewDib(4, 2, 8), 0), CKivObjImage(), 2},
        {"mask too small", handle, Random24(4, 2, 1), MaskImage(4, 1, [](int, int) { return true; }), 3},
        {"short colour table", handle, CKivObjImage(shortTable, 0), CKivObjImage(), 9},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDitherMaskedBitmap dither(c.palette);
        // The output starts as a real image, so an unchanged header pointer shows that a refusal
        // did not replace it.
        CKivObjImage out(2, 2, 24);
        BITMAPINFOHEADER* before = out.GetImageBits();
        EXPECT_EQ(dither.DitherBitmap(c.source, c.mask, out, c.method, 100, nullptr), 0);
        EXPECT_EQ(out.GetImageBits(), before);
    }
    // Cancelling drops the output.
    CDitherMaskedBitmap dither(handle);
    // One diffusing method and one plain mapping. Unlike a refusal, a cancelled run leaves the
    // output invalid.
    for (int method : {0, 7}) {
        RecordingProgress cancel(1);
        CKivObjImage out(2, 2, 24);
        EXPECT_EQ(dither.DitherBitmap(Random24(4, 3, 1), CKivObjImage(), out, method, 100, &cancel), 0);
        EXPECT_FALSE(out.IsValidImage());
    }
    DeleteObject(handle);
}

}  // namespace
