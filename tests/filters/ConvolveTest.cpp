// Convolution, median, oil paint, emboss and the alpha edge filter against brute-force
// references with clamped borders.
#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "FilterSupport.h"
#include "PixelGrid.h"

using namespace kivtest;

namespace {

// Starts as a copy of the input, so a 32-bit picture keeps its alpha, and reads from the input
// throughout, so no result feeds into a neighbour.
Pixels ReferenceConvolution(const Pixels& in, const std::vector<int>& k, int size, int divisor, int offset) {
    Pixels out = in;
    // An even window reaches one cell further left and up than right and down: size 2 covers x - 1
    // and x.
    const int h = size / 2;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                long long sum = 0;
                for (int j = 0; j < size; ++j) {
                    for (int i = 0; i < size; ++i) {
                        // The product needs the wide type as much as the sum does: 9000000 * 255
                        // is already past INT_MAX.
                        sum += static_cast<long long>(k[j * size + i]) * in.At(x + i - h, y + j - h)[c];
                    }
                }
                // Division truncates towards zero and comes before the offset. A sum of -5 with
                // divisor 3 and offset 7 gives -1 + 7 = 6, whereas adding first would give 16 / 3
                // = 5. The clamp has to be last, since the offset may bring a value back into
                // range.
                const long long v = sum / divisor + offset;
                out.bytes[(static_cast<std::size_t>(y) * in.width + x) * in.bpp + c] =
                    static_cast<unsigned char>(std::clamp<long long>(v, 0, 255));
            }
        }
    }
    return out;
}

// Drives a process pixel by pixel: a host subclass that overrides ProcessPixel.
template <typename Process>
class PerPixel : public Process {
public:
    using Process::Process;
    // The body adds nothing to the base; what matters is that the object is of a derived class
    // with its own override, which a whole-row shortcut would bypass. Results must equal those of
    // the plain class.
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override {
        Process::ProcessPixel(image, x, y, pixel);
    }
};

// The weights, size, divisor and offset are written out beside the factory and not read from the
// process, so a preset that builds a wrong kernel fails against the reference.
struct KernelCase {
    const char* name;
    std::function<std::unique_ptr<CKivPixelConvolute>(bool perPixel)> make;
    std::vector<int> kernel;
    int size, divisor, offset;
};

// Builds the plain class or its per-pixel subclass from the same constructor arguments. They are
// captured by value, so the factory can outlive the call that made it.
template <typename P, typename... A>
std::function<std::unique_ptr<CKivPixelConvolute>(bool)> Maker(A... args) {
    return [=](bool perPixel) -> std::unique_ptr<CKivPixelConvolute> {
        if (perPixel) return std::make_unique<PerPixel<P>>(args...);
        return std::make_unique<P>(args...);
    };
}

// The same choice for a caller-supplied kernel, which has to be set after construction because it
// is not a constructor argument.
std::function<std::unique_ptr<CKivPixelConvolute>(bool)> Custom(std::vector<int> k, int size, int divisor,
                                                                int offset) {
    return [=](bool perPixel) {
        std::unique_ptr<CKivPixelConvolute> p = perPixel ? std::make_unique<PerPixel<CKivPixelConvolute>>()
                                                         : std::make_unique<CKivPixelConvolute>();
        p->SetKernel(k.data(), size, divisor, offset);
        return p;
    };
}

// With size odd, the middle element is the centre cell. Ring(3, 8) sums to 0 and so turns flat
// areas black; Ring(3, 9) sums to 1 and Ring(3, 13) to 5, which with divisors 1 and 5 keep flat
// areas as they are.
std::vector<int> Ring(int size, int centre) {
    std::vector<int> k(size * size, -1);
    k[k.size() / 2] = centre;
    return k;
}

TEST(Convolute, MatchesReferenceWithClampedBorders) {
    // On white the 49 products add up to about 1.12e11, far beyond 32 bits, while the divisor of
    // 1000000007 brings the quotient back to 112.
    const std::vector<int> big(49, 9000000);
    const std::vector<int> heavy = {100, -300, 100, 50, 900, 50, 100, -300, 100};
    // The offsets push results to and past both ends of the byte range: "far" saturates at 255
    // everywhere because its quotients are not negative, and "edge" drops below 255 just where the
    // quotient is negative.
    const KernelCase cases[] = {
        {"gauss3", Maker<CKivPixelGaussianBlur3x3>(), {1, 2, 1, 2, 4, 2, 1, 2, 1}, 3, 16, 0},
        {"gauss5",
         Maker<CKivPixelGaussianBlur5x5>(),
         {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0},
         5,
         52,
         0},
        {"edges0", Maker<CKivPixelDetectEdges>(0), Ring(3, 8), 3, 1, 0},
        {"edges2", Maker<CKivPixelDetectEdges>(2), Ring(5, 24), 5, 1, 0},
        {"sharp1", Maker<CKivPixelSharp>(1), Ring(3, 9), 3, 1, 0},
        {"sharp5", Maker<CKivPixelSharp>(5), Ring(3, 13), 3, 5, 0},
        {"even", Custom({1, -2, 3, 1}, 2, 3, 7), {1, -2, 3, 1}, 2, 3, 7},
        {"offset",
         Custom({-1, 0, 1, -2, 0, 2, -1, 0, 1}, 3, 3, 128),
         {-1, 0, 1, -2, 0, 2, -1, 0, 1},
         3,
         3,
         128},
        {"heavy", Custom(heavy, 3, 7, 1), heavy, 3, 7, 1},  // sums beyond 16 bits
        {"far", Custom({1, 2, 1, 2, 4, 2, 1, 2, 1}, 3, 4, 1000), {1, 2, 1, 2, 4, 2, 1, 2, 1}, 3, 4, 1000},
        {"below",
         Custom({-9, 2, 1, 2, 4, 2, 1, 2, -9}, 3, 2, -300),
         {-9, 2, 1, 2, 4, 2, 1, 2, -9},
         3,
         2,
         -300},
        {"edge", Custom({-9, 2, 1, 2, 4, 2, 1, 2, -9}, 3, 1, 255), {-9, 2, 1, 2, 4, 2, 1, 2, -9}, 3, 1, 255},
        {"wide", Custom(big, 7, 1000000007, -3), big, 7, 1000000007, -3},
    };
    for (const auto& c : cases) {
        for (int bits : {24, 32}) {
            for (bool perPixel : {false, true}) {
                // Made outside the run loop on purpose, so that both runs use one object and its
                // state from the first run is in play during the second.
                auto process = c.make(perPixel);
                // The second run goes through the widened copy kept from the first.
                for (int run = 0; run < 2; ++run) {
                    // The seed changes with the run while the size stays the same, so pixels left
                    // over from the first picture would show up in the second.
                    const Pixels in = RandomPixels(9, 6, bits, 7 + bits + 100 * run);
                    CKivObjImage image = ToImage(in);
                    ASSERT_EQ(image.SinglePixelProcessProc(*process, nullptr), 1);
                    const Pixels expected = ReferenceConvolution(in, c.kernel, c.size, c.divisor, c.offset);
                    EXPECT_EQ(FromImage(image).bytes, expected.bytes)
                        << c.name << " " << bits << (perPixel ? " per pixel" : " rows") << " run " << run;
                }
            }
        }
    }
}

// Pseudo-random kernels of every small size, weights of several magnitudes, against
// divisors and offsets around the widths of the sums and of their quotients.
TEST(Convolute, RandomKernelsMatchTheReference) {
    const int divisors[] = {1, 2, 3, 7, 16, 255, 1000, 32767, 32768, 40000, 65536, 1 << 20, INT_MAX};
    const int offsets[] = {0, -300, -1, 5, 255, 256, 100000};
    const int magnitudes[] = {1, 4, 60, 3000, 1 << 20};
    unsigned seed = 99;
    // Steps the seed, then returns its upper 24 bits as a non-negative int, so the remainder taken
    // below is not negative either. The low bits of such a generator repeat after short periods
    // and are shifted out.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, static_cast<int>(seed >> 8); };
    int round = 0;
    auto check = [&](int size, int divisor, int magnitude) {
        // The offset cycles with period 7 and the symmetry with period 3, so 21 calls in a row
        // meet each pairing of the two once.
        const int offset = offsets[round % 7];
        const bool symmetric = round % 3 == 0;  // mirrored left to right
        ++round;
        // Cells are filled left to right because a mirrored cell reads one already written: in a
        // row of 5, cells 3 and 4 copy cells 1 and 0. Other cells draw from -magnitude to
        // magnitude; with magnitude 1 that is a remainder of 0 to 2, less 1.
        std::vector<int> k(size * size);
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
                k[j * size + i] = symmetric && i > size / 2 ? k[j * size + size - 1 - i]
                                                            : next() % (2 * magnitude + 1) - magnitude;
        for (int bits : {24, 32}) {
            for (bool perPixel : {false, true}) {
                // The factory holding the weights is a temporary that is gone after this
                // statement, so the run below needs the process to have its own kernel.
                auto process = Custom(k, size, divisor, offset)(perPixel);
                const Pixels in = RandomPixels(21, 5, bits, round + bits);
                CKivObjImage image = ToImage(in);
                ASSERT_EQ(image.SinglePixelProcessProc(*process, nullptr), 1);
                EXPECT_EQ(FromImage(image).bytes, ReferenceConvolution(in, k, size, divisor, offset).bytes)
                    << "size " << size << " divisor " << divisor << " magnitude " << magnitude << " offset "
                    << offset << " bits " << bits << (perPixel ? " per pixel" : " rows");
            }
        }
    };
    for (int divisor : divisors)
        for (int magnitude : magnitudes)
            for (int size = 1; size <= 5; ++size) check(size, divisor, magnitude);
}

TEST(Convolute, PresetEdgeCases) {
    // A white dot in black: 255 * 4 / 16 at the centre, 255 * 2 / 16 beside it.
    BITMAPINFOHEADER* h = NewDib(3, 3, 24);
    // Three bytes per pixel put the middle pixel of the row at byte 3.
    std::fill_n(Row(h, 1, 0) + 3, 3, 255);
    CKivObjImage dot(h, 0);
    CKivPixelGaussianBlur3x3 blur;
    ASSERT_EQ(dot.SinglePixelProcessProc(blur, nullptr), 1);
    // 63.75, 31.875 and 15.94 are truncated to 63, 31 and 15, the three hexadecimal values
    // expected here. The clamped borders repeat black pixels and add nothing.
    EXPECT_EQ(dot.GetPixelData(1, 1), 0x3F3F3Fu);
    EXPECT_EQ(dot.GetPixelData(0, 1), 0x1F1F1Fu);
    EXPECT_EQ(dot.GetPixelData(0, 0), 0x0F0F0Fu);

    CKivPixelSharp sharp(1);
    EXPECT_EQ(sharp.GetDivisor(), 1);
    EXPECT_EQ(sharp.GetKernel()[4], 9);
    CKivPixelDetectEdges edges(0);
    EXPECT_EQ(edges.GetSize(), 3);

    CKivPixelConvolute custom;
    const int k[] = {1};
    // A divisor of 0 must be taken as 1, since the sum is divided by it.
    custom.SetKernel(k, 1, 0, 0);
    EXPECT_EQ(custom.GetDivisor(), 1);
    // A null kernel and a size of 0 are both ignored: the size stays at the 1 set before, not the
    // 3 passed along with the null pointer.
    custom.SetKernel(nullptr, 3, 5, 0);
    custom.SetKernel(k, 0, 5, 0);
    EXPECT_EQ(custom.GetSize(), 1);
}

TEST(Convolute, WindowsTooLargeToHoldRefuseTheRunAndKeepTheImage) {
    // Each process gets its own copy of this picture, so damage done by one cannot hide or cause a
    // failure in the next. A process with no kernel set is refused in the same way as one whose
    // window is too large.
    const CKivObjImage original = SeededImage(4, 3, 24);
    CKivPixelConvolute noKernel;
    CKivPixelDetectEdges hugeEdges(INT_MAX);
    CKivPixelSharp hugeSharp(INT_MAX);
    CKivPixelOilPaint hugeOil(INT_MAX);
    CKivInterfacePixelProcess* processes[] = {&noKernel, &hugeEdges, &hugeSharp, &hugeOil};
    for (CKivInterfacePixelProcess* p : processes) {
        CKivObjImage image(original);
        EXPECT_EQ(image.SinglePixelProcessProc(*p, nullptr), 0);
        EXPECT_EQ(PixelBytes(image), PixelBytes(original));
    }
}

// The colour of entry size * size / 2 of the window sorted by grey, equal greys kept in
// row-major order.
const unsigned char* ReferenceMedianCell(const Pixels& in, int x, int y, int size) {
    std::vector<std::pair<int, const unsigned char*>> cells;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            // As in the convolution, an even window leans left and up: size 4 covers x - 2 to x +
            // 1.
            const int cx = x + i - size / 2, cy = y + j - size / 2;
            cells.emplace_back(in.Grey(cx, cy), in.At(cx, cy));
        }
    // The comparison looks at the grey alone and the sort is stable, so ties stay in the order
    // they were gathered. Comparing whole pairs would break ties by address instead.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // For an even number of cells this is the upper of the two middle ones: entry 2 of the 4 cells
    // of a 2x2 window.
    return cells[cells.size() / 2].second;
}

TEST(MedianFilter, TakesTheRowMajorCellOfTheMedianGreyOnBothPaths) {
    struct Case {
        int size, width, height, bits;
    };
    // Windows wider than the picture reach only repeated border pixels.
    const Case cases[] = {{1, 19, 10, 32}, {2, 19, 10, 32}, {3, 19, 10, 24}, {4, 19, 10, 32},
                          {5, 19, 10, 24}, {8, 19, 10, 32}, {5, 1, 3, 24},   {4, 2, 1, 32}};
    for (const Case& c : cases) {
        const int size = c.size;
        for (bool perPixel : {false, true}) {
            Pixels in = RandomPixels(c.width, c.height, c.bits, 3 * size + c.width);
            // Few grey levels, each reached by many colours, so that ties occur often.
            for (std::size_t i = 0; i < in.bytes.size(); ++i) in.bytes[i] &= 0xC1;
            CKivObjImage image = ToImage(in);
            std::unique_ptr<CKivPixelMedianFilter> median =
                perPixel ? std::make_unique<PerPixel<CKivPixelMedianFilter>>(size)
                         : std::make_unique<CKivPixelMedianFilter>(size);
            ASSERT_EQ(image.SinglePixelProcessProc(*median, nullptr), 1);
            // Copying the input first carries over the alpha of 32-bit pictures, as the loop
            // replaces three bytes per pixel.
            Pixels expected = in;
            for (int y = 0; y < in.height; ++y)
                for (int x = 0; x < in.width; ++x)
                    std::copy_n(ReferenceMedianCell(in, x, y, size), 3,
                                &expected.bytes[(static_cast<std::size_t>(y) * in.width + x) * in.bpp]);
            EXPECT_EQ(FromImage(image).bytes, expected.bytes)
                << "size " << size << " on " << c.width << "x" << c.height << " per pixel " << perPixel;
        }
    }
}

TEST(MedianFilter, RemovesALoneBrightPixelAndKeepsImageForEmptyWindow) {
    BITMAPINFOHEADER* h = NewDib(5, 5, 24);
    // Byte 6 of row 2 is the pixel at (2, 2). It is one bright cell among nine, so it sorts last
    // and entry 4 is black.
    std::fill_n(Row(h, 2, 0) + 6, 3, 250);
    CKivObjImage image(h, 0);
    CKivPixelMedianFilter median(3);
    ASSERT_EQ(image.SinglePixelProcessProc(median, nullptr), 1);
    EXPECT_EQ(image.GetPixelData(2, 2), 0u);

    const Pixels in = RandomPixels(4, 3, 24, 5);
    CKivObjImage keep = ToImage(in);
    // An empty window counts as a successful run that changes nothing, whereas a convolution
    // without a kernel returns 0.
    CKivPixelMedianFilter none(0);
    ASSERT_EQ(keep.SinglePixelProcessProc(none, nullptr), 1);
    EXPECT_EQ(FromImage(keep).bytes, in.bytes);
}

TEST(OilPaint, TakesTheFirstCellToReachTheTopCount) {
    struct Case {
        int radius, window;
    };
    // The window is 2 * radius + 1 wide but at least 3, so radii 0 and 1 give the same one.
    for (const Case c : {Case{0, 3}, Case{1, 3}, Case{2, 5}, Case{4, 9}})
        for (bool perPixel : {false, true}) {
            Pixels in = RandomPixels(17, 9, 24, 11 + c.radius);
            // Keeping one bit per channel, or three for the 81-cell window, makes greys repeat
            // often enough for counts to tie.
            for (std::size_t i = 0; i < in.bytes.size(); ++i) in.bytes[i] &= c.radius == 4 ? 0xE0 : 0x80;
            CKivObjImage image = ToImage(in);
            std::unique_ptr<CKivPixelOilPaint> oil =
                perPixel ? std::make_unique<PerPixel<CKivPixelOilPaint>>(c.radius)
                         : std::make_unique<CKivPixelOilPaint>(c.radius);
            EXPECT_EQ(oil->m_window, c.window);
            ASSERT_EQ(image.SinglePixelProcessProc(*oil, nullptr), 1);
            Pixels expected = in;
            const int r = c.window / 2;
            for (int y = 0; y < in.height; ++y) {
                for (int x = 0; x < in.width; ++x) {
                    // The strict comparison lets the first grey to reach a count keep its place.
                    // For greys A, B, B, A the pick is the second B; the last A also reaches 2 but
                    // does not replace it. The colour is that of the cell that raised the count,
                    // not of the first cell with that grey. The first cell beats 0, so pick is
                    // set.
                    int counts[256] = {}, best = 0;
                    const unsigned char* pick = nullptr;
                    for (int j = -r; j <= r; ++j)
                        for (int i = -r; i <= r; ++i)
                            if (++counts[in.Grey(x + i, y + j)] > best) {
                                best = counts[in.Grey(x + i, y + j)];
                                pick = in.At(x + i, y + j);
                            }
                    std::copy_n(pick, 3, &expected.bytes[(y * in.width + x) * 3]);
                }
            }
            EXPECT_EQ(FromImage(image).bytes, expected.bytes) << c.radius << " per pixel " << perPixel;
        }
}

TEST(Emboss, GreyFromTheRightNeighbour) {
    struct Case {
        int depth;
        std::vector<unsigned char> row;
        std::vector<unsigned char> out;
    };
    // The expected grey is 128 plus the summed channel differences to the right neighbour, times
    // depth, over 3. In the second case the differences add up to 30, so 30 * 3 / 3 gives 158. The
    // last pixel has itself as neighbour and stays at 128; the final case would pass 2600 and is
    // clamped to 255.
    const Case cases[] = {
        {5, {40, 50, 60, 40, 50, 60}, {128, 128, 128, 128, 128, 128}},
        {3, {40, 50, 60, 30, 40, 50}, {158, 158, 158, 128, 128, 128}},
        {-1, {0, 0, 2, 0, 0, 0}, {128, 128, 128, 128, 128, 128}},  // -2 / 3 truncates to 0
        {10, {255, 255, 255, 0, 0, 0}, {255, 255, 255, 128, 128, 128}},
    };
    for (const auto& c : cases) {
        CKivObjImage image = ImageFromRows(2, 24, {c.row});
        CKivPixelEmboss emboss(c.depth);
        ASSERT_EQ(image.SinglePixelProcessProc(emboss, nullptr), 1);
        const unsigned char* p = Row(image.GetImageBits(), 0, 0);
        EXPECT_EQ(std::vector<unsigned char>(p, p + 6), c.out) << c.depth;
    }
}

TEST(FindEdge, RewritesOnlyAlpha) {
    struct Case {
        bool soft;
        unsigned char in, out;
    };
    // Soft mode multiplies alpha by ten up to 23; from there it jumps, as 24 must give 255 and not
    // 240. Without soft the result is 255 even for an alpha of 0.
    const Case cases[] = {{true, 10, 100}, {true, 23, 230},  {true, 24, 255},
                          {true, 0, 0},    {false, 10, 255}, {false, 0, 255}};
    for (const auto& c : cases) {
        CKivObjImage image = ImageFromRows(1, 32, {{1, 2, 3, c.in}});
        CKivPixelFindEdge edge(c.soft);
        ASSERT_EQ(image.SinglePixelProcessProc(edge, nullptr), 1);
        // The alpha is widened before the shift, since 255 << 24 does not fit a signed 32-bit int.
        // The colour bytes 1, 2, 3 read back lowest byte first and must be unchanged.
        EXPECT_EQ(image.GetPixelData(0, 0), (unsigned long)(c.out) << 24 | 0x030201u);
    }
    // With no alpha byte to rewrite, a 24-bit picture is refused.
    CKivObjImage rgb(2, 2, 24);
    CKivPixelFindEdge edge(true);
    EXPECT_EQ(rgb.SinglePixelProcessProc(edge, nullptr), 0);
}

}  // namespace
