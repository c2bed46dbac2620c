// Geometry and channel filters, and the agreement of every row path with the
// per-pixel rule.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "FilterSupport.h"

using namespace kivtest;

namespace {

// A w x h image of `bits` whose pixel (x, y) starts with the bytes x, y (then 10x + y,
// 200 + y for wider pixels), written from the header alone.
CKivObjImage Numbered(int w, int h, int bits, unsigned compression = 0) {
    // The fourth argument is passed as 0 so that the compression value can be given as the fifth.
    // With value 3 the header says that the colour masks follow it.
    BITMAPINFOHEADER* dib = NewDib(w, h, bits, 0, compression);
    // Bytes between the 40-byte header and the pixels: 256 palette entries of 4 bytes for 8 bits,
    // or three 4-byte masks for compression 3. PixelAt needs this offset, or it would write into
    // the table.
    const int table = bits == 8 ? 1024 : compression == 3 ? 12 : 0;
    // Entry 9 is a marker that the mapping test reads back to see that a move kept the palette.
    // The fields run blue, green, red, so its red is 3.
    if (bits == 8) reinterpret_cast<RGBQUAD*>(Bytes(dib) + 40)[9] = RGBQUAD{1, 2, 3, 0};
    if (compression == 3) {
        // The 5-6-5 layout. The repeated-turn test later expects the green mask, 0x07E0, from
        // GetBitField.
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(Bytes(dib) + 40, masks, 12);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = PixelAt(dib, x, y, table);
            const unsigned char v[4] = {static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                                        static_cast<unsigned char>(10 * x + y),
                                        static_cast<unsigned char>(200 + y)};
            // Only the bytes that the depth has are copied, so a 16-bit pixel holds just x and y,
            // and a 24-bit one lacks the 200 + y byte.
            std::memcpy(p, v, bits / 8);
            // A single byte has to carry both coordinates: pixel (1, 0) becomes index 16. Values
            // repeat once y reaches 16 or x passes 15, so in larger 8-bit images several pixels
            // share an index.
            if (bits == 8) p[0] = static_cast<unsigned char>(16 * x + y);
        }
    // The 0 marks the block as not borrowed, so the returned image owns it and callers free
    // nothing.
    return CKivObjImage(dib, 0);
}

// The bytes of pixel (x, y) of `image`.
std::vector<unsigned char> At(const CKivObjImage& image, int x, int y) {
    // Reads through the image's own accessor, while Numbered writes by header arithmetic, so an
    // addressing error cannot cancel itself out. It suits depths of 8 bits and up, where a pixel
    // fills whole bytes.
    const unsigned char* p = image.GetBits(x, y);
    return {p, p + image.ColorBits() / 8};
}

// One expected move. The position function runs backwards, from new to old, so a loop over the new
// image checks every pixel of the result and leaves no gap unnoticed.
struct Mapping {
    const char* name;
    std::function<std::unique_ptr<CKivInterfacePixelProcess>()> make;
    bool swapsSize;
    // Old position of new pixel (x, y) of an old image of size w x h.
    std::function<std::pair<int, int>(int x, int y, int w, int h)> from;
};

// The width and height handed to these functions are those of the old image, even where the result
// has them swapped.
const Mapping kMappings[] = {
    {"flip", [] { return std::make_unique<CKivPixelFlip>(); }, false,
     [](int x, int y, int, int h) {
         return std::pair{x, h - 1 - y};
     }},
    {"mirror", [] { return std::make_unique<CKivPixelMirror>(); }, false,
     [](int x, int y, int w, int) {
         return std::pair{w - 1 - x, y};
     }},
    {"rotate90", [] { return std::make_unique<CKivPixelRotate90>(); }, true,
     [](int x, int y, int, int h) {
         // A clockwise turn: in a 3 x 2 image, new (0, 0) comes from old (0, 1), the bottom left,
         // and old (0, 0) lands at new (1, 0).
         return std::pair{y, h - 1 - x};
     }},
    {"rotate270", [] { return std::make_unique<CKivPixelRotate270>(); }, true,
     [](int x, int y, int w, int) {
         // The counter-clockwise turn: in a 3 x 2 image, new (0, 0) comes from old (2, 0), the top
         // right.
         return std::pair{w - 1 - y, x};
     }},
    {"rotate180", [] { return std::make_unique<CKivPixelRotate180>(); }, false,
     [](int x, int y, int w, int h) {
         return std::pair{w - 1 - x, h - 1 - y};
     }},
};

TEST(GeometryMoves, PlaceEveryPixelAtDepthsFrom8To32) {
    struct Size {
        int w, h;
    };
    for (const auto& m : kMappings)
        for (int bits : {8, 16, 24, 32})
            for (const Size s : {Size{3, 2}, Size{3, 3}, Size{1, 4}, Size{70, 37}}) {
                CKivObjImage image = Numbered(s.w, s.h, bits);
                // The run changes its image, so the expected bytes come from a second one built
                // the same way.
                const CKivObjImage old = Numbered(s.w, s.h, bits);
                auto p = m.make();
                ASSERT_EQ(image.SinglePixelProcessProc(*p, nullptr), 1) << m.name;
                ASSERT_EQ(image.ColorBits(), bits);
                ASSERT_EQ(image.Width(), m.swapsSize ? s.h : s.w) << m.name;
                ASSERT_EQ(image.Height(), m.swapsSize ? s.w : s.h) << m.name;
                for (int y = 0; y < image.Height(); ++y)
                    for (int x = 0; x < image.Width(); ++x) {
                        const auto [ox, oy] = m.from(x, y, s.w, s.h);
                        // An assertion rather than an expectation, so that one wrong move stops at
                        // its first pixel instead of reporting up to 2590 of them for the 70 x 37
                        // size.
                        ASSERT_EQ(At(image, x, y), At(old, ox, oy))
                            << m.name << " " << bits << " bits " << s.w << "x" << s.h << " at " << x << ","
                            << y;
                    }
                if (bits == 8) {
                    EXPECT_EQ(image.GetPalette()[9].rgbRed, 3) << m.name;
                }
            }
}

// A library process and a host subclass of it that only forwards ProcessPixel.
using Pair =
    std::pair<std::unique_ptr<CKivInterfacePixelProcess>, std::unique_ptr<CKivInterfacePixelProcess>>;

// Captures the constructor arguments by value and builds a new pair at each call, so no state of a
// process carries over from one depth to the next. The subclass takes the same arguments through
// its inherited constructors.
template <class P, class... Args>
std::function<Pair()> Both(Args... args) {
    return [=] { return Pair{std::make_unique<P>(args...), std::make_unique<PerPixel<P>>(args...)}; };
}

TEST(RowPaths, MatchPerPixelRunsAndAreLeftAsideForHostSubclasses) {
    const std::function<Pair()> makes[] = {
        Both<CKivPixelFlip>(),
        Both<CKivPixelMirror>(),
        Both<CKivPixelRotate90>(),
        Both<CKivPixelRotate270>(),
        Both<CKivPixelRotate180>(),
        Both<CKivPixelGrayscale>(),
        Both<CKivPixelAdjustRGB>(40, -30, 7),
        Both<CKivPixelGamma>(1.7, CHANNEL_RGB),
        Both<CKivPixelPosterize>(5, CHANNEL_RED),
        Both<CKivPixelHueSaturation>(80, 130),
        Both<CKivPixelColorTone>(RGBQUAD{40, 90, 200, 0}),
        Both<CKivPixelThreshold>(100),
        Both<CKivPixelAdjustRange>(60),
        Both<CKivPixelTransparency>(-70),
        Both<CKivPixelCombineColor>(RGBQUAD{40, 90, 200, 100}),
        Both<CKivPixelConvertTo16Bit>(),
        Both<CKivPixelConvertTo8BitGray>(),
    };
    for (const auto& make : makes)
        for (int bits : {24, 32}) {
            auto [fast, slow] = make();
            // The comparison means something only if the two runs take different routes: the
            // library type must have a row path and the forwarding subclass must have none.
            EXPECT_NE(FindRowPath(*fast), nullptr) << DynamicTypeName(*fast);
            EXPECT_EQ(FindRowPath(*slow), nullptr);
            // Both images use the default seed and so start with equal bytes.
            CKivObjImage a = SeededImage(67, 41, bits), b = SeededImage(67, 41, bits);
            // The result need not be 1: transparency, for one, refuses 24-bit images. The two
            // routes only have to agree on it.
            const int accepted = a.SinglePixelProcessProc(*fast, nullptr);
            ASSERT_EQ(b.SinglePixelProcessProc(*slow, nullptr), accepted);
            // PixelBytes returns a flat list, in which 67 x 41 and 41 x 67 images have the same
            // length, so the shape is compared first.
            ASSERT_EQ(a.Width(), b.Width());
            ASSERT_EQ(a.ColorBits(), b.ColorBits());
            EXPECT_EQ(PixelBytes(a), PixelBytes(b)) << DynamicTypeName(*fast) << " " << bits;
        }
}

TEST(RowPaths, LargeTurnsMatchPerPixelRuns) {
    // Images this large are written around the caches.
    const std::function<Pair()> makes[] = {Both<CKivPixelRotate90>(), Both<CKivPixelRotate270>()};
    for (const auto& make : makes) {
        auto [fast, slow] = make();
        // About 16.8 million bytes each. The sides differ by one, so a turn that failed to swap
        // them would show in the width check below.
        CKivObjImage a = SeededImage(2051, 2050, 32), b = SeededImage(2051, 2050, 32);
        ASSERT_EQ(a.SinglePixelProcessProc(*fast, nullptr), 1);
        ASSERT_EQ(b.SinglePixelProcessProc(*slow, nullptr), 1);
        ASSERT_EQ(a.Width(), 2050);
        EXPECT_TRUE(PixelBytes(a) == PixelBytes(b)) << DynamicTypeName(*fast);
    }
}

TEST(GeometryMoves, RepeatedTurnsRestoreTheImageAndKeep565Masks) {
    CKivObjImage image = Numbered(5, 3, 16, 3);
    const auto before = PixelBytes(image);
    CKivPixelRotate90 quarter;
    // One process object serves all four turns, going from 5 x 3 to 3 x 5 and back twice, so it
    // must take the size afresh from each image.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(image.SinglePixelProcessProc(quarter, nullptr), 1);
    EXPECT_EQ(PixelBytes(image), before);
    // This is the green mask of 5-6-5; 5-5-5 would give 0x03E0. Each turn therefore has to carry
    // the masks along with the pixels.
    EXPECT_EQ(image.GetBitField(), 0x07E0u);
    CKivPixelRotate180 half;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(image.SinglePixelProcessProc(half, nullptr), 1);
    EXPECT_EQ(PixelBytes(image), before);
    // At 4 bits a pixel is less than a byte, and the turn refuses the image.
    CKivObjImage four(4, 4, 4);
    EXPECT_EQ(four.SinglePixelProcessProc(quarter, nullptr), 0);
}

// Asks for cancellation at the first progress report, which lets the test below see a run that
// stops after writing one row.
class CancelAtFirstRow : public CKivCommonProgress {
public:
    void SetProgress(float) override { Cancel(); }
};

TEST(GeometryMoves, TurnsLeaveBorrowedBlocksAloneAndStartEveryRunFromZero) {
    // A borrowed block is copied, never turned in place.
    BITMAPINFOHEADER* borrowed = Numbered(4, 3, 32).Detch();
    const CKivObjImage original(borrowed, 1);
    CKivObjImage attached(borrowed, 1);
    CKivPixelRotate90 quarter;
    ASSERT_EQ(attached.SinglePixelProcessProc(quarter, nullptr), 1);
    // The turned image now has a block of its own, and the cleared flag below says that it owns
    // it.
    EXPECT_NE(attached.GetImageBits(), borrowed);
    EXPECT_EQ(attached.m_bAttached, 0);
    EXPECT_EQ(PixelBytes(original), PixelBytes(Numbered(4, 3, 32)));
    // The height is 3, so the old top left pixel moves to column 3 - 1 - 0 = 2 of the first row.
    EXPECT_EQ(At(attached, 2, 0), At(original, 0, 0));

    // Runs after the first may reuse the block of the run before; a cancelled run
    // still leaves the rows it did not reach zero, as a fresh image would be.
    for (int run = 0; run < 3; ++run) {
        CKivObjImage image = Numbered(3, 4, 32);
        CancelAtFirstRow cancel;
        ASSERT_EQ(image.SinglePixelProcessProc(quarter, run == 2 ? &cancel : nullptr), run == 2 ? 0 : 1);
        ASSERT_EQ(image.Width(), 4);
        // Holds for the cancelled run too, whose first row was written before the stop. The
        // pixel's last byte is 200, so it cannot be mistaken for a zeroed one.
        EXPECT_EQ(At(image, 3, 0), At(Numbered(3, 4, 32), 0, 0)) << run;
        for (int y = 1; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                // The clockwise rule for an old height of 4: new (x, y) comes from old (y, 3 - x).
                // Every source pixel has a last byte of 200 or more, so rows left over from the
                // run before would not pass for zeros.
                const auto want =
                    run == 2 ? std::vector<unsigned char>(4, 0) : At(Numbered(3, 4, 32), y, 3 - x);
                EXPECT_EQ(At(image, x, y), want) << run << " at " << x << "," << y;
            }
    }
    // Released only after the last comparison that reads it through the borrowing images.
    ReleaseBitmapBlock(borrowed);
}

TEST(GeometryDepth, ConvertsTo555AndToGreyLevels) {
    CKivPixelConvertTo16Bit to16;
    CKivObjImage white = ImageFromRows(2, 24, {{255, 255, 255, 0, 8, 255}});
    ASSERT_EQ(white.SinglePixelProcessProc(to16, nullptr), 1);
    ASSERT_EQ(white.ColorBits(), 16);
    EXPECT_EQ(white.GetBitField(), 0x03E0u);
    // Little-endian 5-5-5 words. White is 0x7FFF. The second pixel has blue 0, green 8 and red
    // 255, which gives 31 << 10 | 1 << 5 = 0x7C20, stored as 0x20, 0x7C.
    EXPECT_EQ(PixelBytes(white), (std::vector<unsigned char>{0xFF, 0x7F, 0x20, 0x7C}));
    EXPECT_EQ(white.SinglePixelProcessProc(to16, nullptr), 0);  // already 16 bits

    // A palette image goes through true colour.
    CKivObjImage palette = Numbered(2, 1, 8);  // indices 0 and 16
    palette.GetPalette()[16] = RGBQUAD{10, 20, 250, 0};
    CKivPixelConvertTo8BitGray grey;
    ASSERT_EQ(palette.SinglePixelProcessProc(grey, nullptr), 1);
    ASSERT_EQ(palette.ColorBits(), 8);
    // Index 16 is looked up in the palette first and then weighted: 8790 / 100 gives 87. Greying
    // the index itself would give 16.
    EXPECT_EQ(PixelBytes(palette), (std::vector<unsigned char>{0, (59 * 20 + 30 * 250 + 11 * 10) / 100}));
    // The source's colour table is not carried over: entries 9 and 16 had reds of 3 and 250.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(palette.GetPalette()[i].rgbRed, 0);

    CKivObjImage eight = Numbered(2, 1, 8);
    eight.GetPalette()[16] = RGBQUAD{255, 255, 255, 0};
    CKivPixelConvertTo16Bit paletteTo16;
    ASSERT_EQ(eight.SinglePixelProcessProc(paletteTo16, nullptr), 1);
    EXPECT_EQ(PixelBytes(eight), (std::vector<unsigned char>{0, 0, 0xFF, 0x7F}));
}

TEST(GeometryGreying, UsesLuminanceWeights) {
    // Extreme and ordinary pixels, more of them than one vector step takes.
    const std::vector<std::vector<unsigned char>> pixels = {
        {10, 20, 250, 4}, {255, 255, 255, 255}, {0, 0, 0, 0},      {255, 0, 0, 9},
        {0, 255, 0, 1},   {0, 0, 255, 77},      {99, 1, 100, 0},   {254, 253, 252, 128},
        {1, 1, 1, 200},   {3, 200, 17, 255},    {128, 128, 127, 6}};
    for (int bits : {24, 32}) {
        std::vector<unsigned char> row, want;
        for (const auto& p : pixels) {
            // The weights add up to 100, so white stays 255, and the division truncates: {254,
            // 253, 252} gives 25281 / 100 = 252. The row code must round the same way.
            const auto g = static_cast<unsigned char>((11 * p[0] + 59 * p[1] + 30 * p[2]) / 100);
            row.insert(row.end(), p.begin(), p.begin() + bits / 8);
            want.insert(want.end(), {g, g, g});
            // Greying keeps the fourth byte as it was.
            if (bits == 32) want.push_back(p[3]);
        }
        CKivPixelGrayscale grey;
        EXPECT_EQ(Apply(grey, ImageFromRows(static_cast<int>(pixels.size()), bits, {row})), want) << bits;
    }
}

TEST(GeometryShift, MovesRowsByAtMostTheMaximumAndRepeatsTheEdge) {
    const CKivObjImage old = Numbered(9, 12, 32);
    // A maximum of zero or below leaves the image unchanged.
    CKivPixelShift none(0);
    EXPECT_EQ(Apply(none, Numbered(9, 12, 32)), PixelBytes(old));
    CKivPixelShift negative(-4);
    EXPECT_EQ(Apply(negative, Numbered(9, 12, 32)), PixelBytes(old));

    // 40 is wider than the 9-pixel row, so this also covers shifts that push the whole row out.
    for (int maxShift : {3, 40}) {
        CKivPixelShift shift(maxShift);
        // A fixed seed makes the random shifts, and so any failure, repeatable.
        KivSrand(11);
        CKivObjImage image = Numbered(9, 12, 32);
        ASSERT_EQ(image.SinglePixelProcessProc(shift, nullptr), 1);
        for (int y = 0; y < 12; ++y) {
            // Find the shift that explains the row: left by s or right by s.
            bool explained = false;
            // The amount drawn for a row is not known, so each candidate is tried. From 8 on,
            // every pixel of a 9-wide row is the edge pixel, so stopping at 9 also explains shifts
            // up to 40.
            for (int s = 0; s <= std::min(maxShift, 9) && !explained; ++s)
                for (int dir : {-1, 1}) {
                    bool ok = true;
                    for (int x = 0; x < 9 && ok; ++x) {
                        // Positions past an end take the edge pixel: left by 2, x = 8 would read
                        // 10 and reads 8 instead.
                        const int ox = std::clamp(dir < 0 ? x + s : x - s, 0, 8);
                        ok = At(image, x, y) == At(old, ox, y);
                    }
                    explained = explained || ok;
                }
            EXPECT_TRUE(explained) << "row " << y;
        }
    }
}

TEST(GeometryShift, DrawsFromTheLibraryGenerator) {
    // Seed 1 must give the sequence of the Microsoft C runtime's rand, so that seeded filters do
    // not depend on the C library in use. Each draw advances the state, so the order of the checks
    // matters.
    KivSrand(1);
    EXPECT_EQ(KivRand(), 41);
    EXPECT_EQ(KivRand(), 18467);
    EXPECT_EQ(KivRand(), 6334);
}

TEST(GeometryChannels, SplitsIntoGreyImagesAndCombinesThemBack) {
    CKivObjImage red, green, blue;
    // The targets come in the order red, green, blue, and a null one is skipped.
    CKivPixelSpliteChannelRGB split(&red, nullptr, &blue);
    CKivObjImage source = ImageFromRows(2, 32, {{1, 2, 3, 4, 5, 6, 7, 8}});
    ASSERT_EQ(source.SinglePixelProcessProc(split, nullptr), 1);
    EXPECT_EQ(PixelBytes(source), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Bytes lie in the order blue, green, red, alpha, so red is 3 and 7. It is repeated in all
    // three colour bytes and the alpha is copied.
    EXPECT_EQ(PixelBytes(red), (std::vector<unsigned char>{3, 3, 3, 4, 7, 7, 7, 8}));
    EXPECT_EQ(PixelBytes(blue), (std::vector<unsigned char>{1, 1, 1, 4, 5, 5, 5, 8}));
    EXPECT_FALSE(green.IsValidImage());

    // A 24-bit source gives opaque channel images; the source itself is never a target.
    CKivObjImage rgb = ImageFromRows(1, 24, {{1, 2, 3}});
    // The source is also named as the green target here; that target is passed over while red is
    // still filled.
    CKivPixelSpliteChannelRGB intoItself(&red, &rgb, nullptr);
    ASSERT_EQ(rgb.SinglePixelProcessProc(intoItself, nullptr), 1);
    EXPECT_EQ(PixelBytes(rgb), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(PixelBytes(red), (std::vector<unsigned char>{3, 3, 3, 255}));

    auto channel = [](unsigned char a, unsigned char b) {
        BITMAPINFOHEADER* h = NewDib(2, 1, 8);
        // The pixels start after the 1024-byte palette. The combined result uses these indices
        // directly as channel values.
        Row(h, 0, 1024)[0] = a, Row(h, 0, 1024)[1] = b;
        return CKivObjImage(h, 0);
    };
    CKivObjImage r = channel(10, 11), g = channel(20, 21), b = channel(30, 31);
    // Size and depth differ from the channels on purpose: the run replaces them with 2 x 1 at 32
    // bits and sets alpha to 255.
    CKivObjImage target(5, 5, 24);
    CKivPixelCombineChannelRGB combine(&r, &g, &b);
    ASSERT_EQ(target.SinglePixelProcessProc(combine, nullptr), 1);
    ASSERT_EQ(target.ColorBits(), 32);
    EXPECT_EQ(PixelBytes(target), (std::vector<unsigned char>{30, 20, 10, 255, 31, 21, 11, 255}));
}

TEST(GeometryChannels, CombineRefusesUnfitChannelsWithoutTouchingTheTarget) {
    CKivObjImage r8(2, 2, 8), g8(2, 2, 8), b8(2, 2, 8), b24(2, 2, 24), small(1, 2, 8);
    struct Case {
        CKivObjImage* r;
        CKivObjImage* g;
        CKivObjImage* b;
    };
    // In turn: a channel that is not 8 bits, a missing one and one of another size.
    const Case cases[] = {{&r8, &g8, &b24}, {&r8, nullptr, &b8}, {&r8, &g8, &small}};
    for (const auto& c : cases) {
        CKivObjImage target(5, 5, 24);
        BITMAPINFOHEADER* before = target.GetImageBits();
        CKivPixelCombineChannelRGB combine(c.r, c.g, c.b);
        EXPECT_EQ(target.SinglePixelProcessProc(combine, nullptr), 0);
        // The same block pointer shows that the refusal comes before the target is replaced.
        EXPECT_EQ(target.GetImageBits(), before);
        EXPECT_EQ(target.ColorBits(), 24);
    }
    // Called without the driver's check (as a selection run does), a missing channel or
    // a position outside the channels leaves the pixel alone.
    unsigned char pixel[4] = {1, 2, 3, 4};
    CKivObjImage image(8, 8, 32);
    CKivPixelCombineChannelRGB sized(&r8, &g8, &b8), missing(&r8, nullptr, &b8);
    // Column 7 exists in the 8 x 8 image but not in the 2 x 2 channels, so reading them there
    // would run out of bounds.
    sized.ProcessSelectedPixel(&image, 7, 0, pixel, 255);
    missing.ProcessSelectedPixel(&image, 0, 0, pixel, 255);
    EXPECT_EQ(std::vector<unsigned char>(pixel, pixel + 4), (std::vector<unsigned char>{1, 2, 3, 4}));
    // The target may not be one of its own channels.
    CKivPixelCombineChannelRGB self(&r8, &g8, &b8);
    // The target here is the green channel itself, and it must stay an 8-bit image.
    EXPECT_EQ(g8.SinglePixelProcessProc(self, nullptr), 0);
    EXPECT_EQ(g8.ColorBits(), 8);
}

TEST(GeometryAlpha, TransparencyLowersOrRaisesAlpha) {
    struct Case {
        int amount;
        unsigned char alpha, want;
    };
    // Positive amounts lower alpha and negative ones raise it, held to 0..255: 230 + 50 stops at
    // 255 and 10 - 20 at 0.
    const Case cases[] = {{300, 255, 0}, {-50, 100, 150}, {-50, 230, 255}, {20, 10, 0}, {20, 30, 10}};
    for (const auto& c : cases) {
        CKivPixelTransparency t(c.amount);
        EXPECT_EQ(Apply(t, ImageFromRows(1, 32, {{1, 2, 3, c.alpha}})),
                  (std::vector<unsigned char>{1, 2, 3, c.want}))
            << c.amount;
    }
    CKivPixelTransparency t(100);
    unsigned char pixel[4] = {1, 2, 3, 200};
    CKivObjImage image(1, 1, 32);
    t.ProcessSelectedPixel(&image, 0, 0, pixel, 128);
    // The selection strength scales the amount: 128 * 100 / 255 truncates to 50, which leaves 150.
    EXPECT_EQ(pixel[3], 200 - 128 * 100 / 255);
    CKivObjImage rgb(1, 1, 24);
    // A 24-bit image has no alpha to change and is refused.
    EXPECT_EQ(rgb.SinglePixelProcessProc(t, nullptr), 0);
}

TEST(GeometryAlpha, CombineColorCompositesOverEveryPixel) {
    CKivPixelCombineColor clear(RGBQUAD{9, 9, 9, 0});
    // With both alphas zero the total weight is zero and there is nothing to divide by; the result
    // is then white with alpha 0.
    EXPECT_EQ(Apply(clear, ImageFromRows(2, 32, {{1, 2, 3, 255, 1, 2, 3, 0}})),
              (std::vector<unsigned char>{1, 2, 3, 255, 255, 255, 255, 0}));
    CKivPixelCombineColor half(RGBQUAD{255, 0, 0, 128});
    // The old pixel weighs its alpha times what the colour leaves over, 128 * 127 = 16256, and the
    // colour weighs 255 * 128 = 32640, together 48896. Truncated, blue is 170, red 29 and alpha
    // 191.
    const int wd = 128 * 127, ws = 255 * 128, w = wd + ws;
    EXPECT_EQ(Apply(half, ImageFromRows(1, 32, {{0, 0, 90, 128}})),
              (std::vector<unsigned char>{static_cast<unsigned char>(255 * ws / w), 0,
                                          static_cast<unsigned char>(90 * wd / w),
                                          static_cast<unsigned char>(w / 255)}));
}

}  // namespace
