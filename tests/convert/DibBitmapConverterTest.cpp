// Palette and grey pictures with a limited number of colours.
#include <gtest/gtest.h>

#include <functional>

#include "ConvertFixtures.h"

using namespace kivtest;

namespace {

using D = CDibBitmapConverter;

// The colour (0xRRGGBB) of every pixel of a palette result, through its table.
Rows ColoursOf(BITMAPINFOHEADER* h) {
    // The indices are replaced in place by their table colours, and the mask removes the reserved
    // byte of the entry. Two results can then be compared even if their tables are in a different
    // order.
    Rows rows = PixelsOf(h);
    for (auto& row : rows)
        for (auto& v : row) v = Entry(h, static_cast<int>(v)) & 0xFFFFFF;
    return rows;
}

// Each channel is either 0 or 0xF0, so the four colours lie far apart and a quantizer with room
// for four has no cause to merge them.
const std::uint32_t R = 0xF00000, G = 0x00F000, B = 0x0000F0, W = 0xF0F0F0;

TEST(DibBitmapConverter, QuantizesOnlyWhenTheSourceHasMoreColoursThanAsked) {
    // Four distinct colours in six pixels, which is where the table size of 4 in the first case
    // comes from.
    const Rows colours{{R, G, B}, {W, R, G}};
    std::vector<std::uint32_t> sixteen(16, 0);
    // Sixteen different reds, from 0x000000 in steps of 0x100000 up to 0xF00000, so a merged or
    // shifted entry shows as a wrong colour.
    for (int i = 0; i < 16; ++i) sixteen[i] = std::uint32_t(i * 16) << 16;
    std::vector<std::uint32_t> full(256, 0);
    // All 256 entries exist but the pixels use only 1, 7 and 200. Quantizing therefore shrinks the
    // table to three entries, whereas keeping it would leave 256.
    full[1] = R, full[7] = G, full[200] = B;
    const Rows idx16{{0, 5, 15}, {3, 3, 9}}, idx256{{1, 7, 200}, {7, 1, 1}};
    struct Case {
        const char* what;
        Block source;
        int depth, colours;
        unsigned
            tableSize;  // entries of the result's table (the 4-bit and 1-to-8 row converters give full ones)
    };
    Case cases[] = {
        // 24 bits: always quantized; the octree keeps the four colours exactly.
        {"24 bits to 8", TrueDib(24, colours), 8, 256, 4},
        {"24 bits to 4", TrueDib(24, colours), 4, 16, 16},
        // 16 bits (5-5-5) go through 24 bits.
        {"16 bits to 8", TrueDib(16, {{0x7C00, 0x03E0}, {0x001F, 0x7C00}}), 8, 256, 3},
        // 8 bits, 16 entries, 16 asked: the table is kept (cloned or translated).
        {"16-entry 8 bits to 8", PaletteDib(8, sixteen, idx16), 8, 16, 16},
        {"16-entry 8 bits to 4", PaletteDib(8, sixteen, idx16), 4, 16, 16},
        // A full 8-bit table counts as 512 colours: 256 asked still quantizes it to the
        // colours in use.
        {"256-entry 8 bits to 8", PaletteDib(8, full, idx256), 8, 256, 3},
        {"1 bit to 8", PaletteDib(1, {0x000000, W}, {{0, 1}, {1, 1}}), 8, 256, 256},
        {"4 bits to 4, 2 asked", PaletteDib(4, {R, G, B}, {{0, 1, 2}}), 4, 2, 16},
    };
    for (Case& c : cases) {
        Block out(c.depth == 8 ? D::ConvertDIBTo8Bits(c.source.get(), c.colours)
                               : D::ConvertDIBTo4Bits(c.source.get(), c.colours));
        ASSERT_TRUE(out) << c.what;
        EXPECT_EQ(out->biBitCount, c.depth) << c.what;
        // A count of 0 in the header stands for the full table of the depth, 16 entries at 4 bits
        // and 256 at 8, so it is turned into that number before comparing.
        const unsigned entries = out->biClrUsed ? out->biClrUsed : 1u << out->biBitCount;
        EXPECT_EQ(entries, c.tableSize) << c.what;
        // Pixel colours are compared for the 24-bit and 8-bit sources. The 16-, 4- and 1-bit ones
        // are checked for depth and table size only.
        if (c.source->biBitCount == 24) {
            EXPECT_EQ(ColoursOf(out.get()), colours) << c.what;
        }
        if (c.source->biBitCount == 8) {
            // The two 8-bit sources are told apart by their count: the 16-entry one has it set,
            // and the full one must have it at 0 for the right index rows to be chosen.
            Rows want = c.source->biClrUsed ? idx16 : idx256;
            for (auto& row : want)
                for (auto& v : row) v = Entry(c.source.get(), static_cast<int>(v)) & 0xFFFFFF;
            EXPECT_EQ(ColoursOf(out.get()), want) << c.what;
        }
    }
    // Cloned: the same table and the same indices.
    Block eight = PaletteDib(8, sixteen, idx16);
    Block clone(D::ConvertDIBTo8Bits(eight.get(), 16));
    // Colours alone wouldn't show a renumbered table, so here the indices themselves must be
    // unchanged.
    EXPECT_EQ(PixelsOf(clone.get()), idx16);
    // Two colours asked of three: two are left.
    Block three = PaletteDib(4, {R, G, B}, {{0, 1, 2}});
    Block two(D::ConvertDIBTo4Bits(three.get(), 2));
    std::vector<std::uint32_t> seen;
    const Rows shown = ColoursOf(two.get());
    for (auto v : shown[0])
        if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(DibBitmapConverter, GreyMembersGreyTheTableAndKeepTheIndices) {
    Block source = TrueDib(24, {{0xFF0000, 0x00FF00, 0x0000FF}, {0x808080, 0xFF0000, 0x00FF00}});
    using Member = std::function<BITMAPINFOHEADER*(const BITMAPINFOHEADER*)>;
    // Each pair holds a colour member and its grey counterpart at the same depth and with the same
    // number of colours; otherwise their indices could not be compared.
    const std::pair<Member, Member> pairs[] = {
        {[](auto* s) { return D::ConvertDIBTo4Bits(s, 16); },
         [](auto* s) { return D::ConvertDIBTo16Grays(s, 16); }},
        {[](auto* s) { return D::ConvertDIBTo8Bits(s, 256); },
         [](auto* s) { return D::ConvertDIBTo256Grays(s, 256); }},
    };
    for (const auto& [colour, grey] : pairs) {
        Block c(colour(source.get())), g(grey(source.get()));
        ASSERT_TRUE(c && g);
        EXPECT_EQ(g->biBitCount, c->biBitCount);
        // Equal indices mean that the colours are chosen first and only the table is greyed
        // afterwards. Greying the picture before quantizing could group the pixels differently.
        EXPECT_EQ(PixelsOf(g.get()), PixelsOf(c.get()));
        const int entries = g->biClrUsed ? static_cast<int>(g->biClrUsed) : 1 << g->biBitCount;
        for (int i = 0; i < entries; ++i) {
            const std::uint32_t e = Entry(g.get(), i), ce = Entry(c.get(), i);
            const int r = (ce >> 16) & 255, gr = (ce >> 8) & 255, b = ce & 255;
            // The expected level uses whole-number weights of 30, 59 and 11 percent: an entry of
            // pure red gives 7650 / 100 = 76 and pure green 15045 / 100 = 150.
            const std::uint32_t level = static_cast<std::uint32_t>((r * 30 + gr * 59 + b * 11) / 100);
            EXPECT_EQ(e & 0xFF, (e >> 8) & 0xFF) << i;
            EXPECT_EQ(e & 0xFF, (e >> 16) & 0xFF) << i;
            // One level of tolerance allows for other roundings of the weights, such as 0.587 for
            // green, which gives 149 instead of 150.
            EXPECT_NEAR(static_cast<double>(e & 0xFF), level, 1.0) << i;
        }
    }
}

TEST(DibBitmapConverter, BlackAndWhiteAtTheGreyThreshold) {
    // Dark pixels (grey 16 ... 31) on the left, bright ones (208 ... 223) on the right.
    Rows rows(8, std::vector<std::uint32_t>(16));
    Rows want(8, std::vector<std::uint32_t>(16));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // The pattern adds 0 to 15 to each half, so the pixels vary but stay on their side: at
            // x = 3, y = 1 the sum is 24, its remainder 8 and the level 24. Any threshold between
            // the two groups gives the same picture.
            const std::uint32_t level = (x < 8 ? 16 : 208) + static_cast<std::uint32_t>((x * 7 + y * 3) % 16);
            rows[y][x] = level * 0x010101;
            want[y][x] = x < 8 ? 0 : 1;
        }
    // Both true-colour depths must work for the 1-bit member, although the 4-bit and 8-bit members
    // refuse 32 bits, as the last test shows.
    for (int bits : {24, 32}) {
        Block source = TrueDib(bits, rows);
        Block out(D::ConvertDIBTo1Bits(source.get()));
        ASSERT_TRUE(out) << bits;
        EXPECT_EQ(out->biBitCount, 1);
        EXPECT_EQ(Entry(out.get(), 0) & 0xFFFFFF, 0u);
        EXPECT_EQ(Entry(out.get(), 1) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(PixelsOf(out.get()), want) << bits;
    }
}

// Records the part of the whole run done at each report.
struct OverallProgress : CKivCommonProgress {
    std::vector<float> done;
    // The number of the report that cancels, counted from 1. The default of -1 matches no count,
    // so the run goes through.
    int cancelAt = -1;
    void SetProgress(float f) override {
        // The argument covers the current step only, so it is scaled and added to what is already
        // done. With half the run done and a step worth the other half, a report of 0.5 is stored
        // as 0.75.
        done.push_back(Done() + StepScale() * f);
        // The report is stored before the check, so the cancelling report is itself part of the
        // count.
        if (static_cast<int>(done.size()) == cancelAt) Cancel();
    }
};

TEST(DibBitmapConverter, RefusesThirtyTwoBitsBadInputAndCancellation) {
    Block alpha = TrueDib(32, {{0xFF102030, 0xFF405060}});
    EXPECT_EQ(D::ConvertDIBTo4Bits(alpha.get(), 16), nullptr);
    EXPECT_EQ(D::ConvertDIBTo8Bits(alpha.get(), 256), nullptr);
    EXPECT_EQ(D::ConvertDIBTo16Grays(alpha.get(), 16), nullptr);
    EXPECT_EQ(D::ConvertDIBTo256Grays(alpha.get(), 256), nullptr);
    EXPECT_EQ(D::ConvertDIBTo8Bits(nullptr, 256), nullptr);
    EXPECT_EQ(D::ConvertDIBTo1Bits(nullptr), nullptr);
    // Four colours in the picture and two asked for below, so the first two members really have to
    // quantize and report from more than one stage.
    Block source = TrueDib(24, {{R, G, B}, {W, R, G}, {B, B, W}});
    for (int member = 0; member < 3; ++member) {
        // The reports rise and the steps add up to the whole run; cancelling at any
        // report gives null.
        OverallProgress progress;
        // The same call serves for the full run and for the cancelled ones. The result goes into a
        // Block, so a bitmap that is only tested for null is released as well.
        auto run = [&](CKivCommonProgress* p) {
            return Block(member == 0   ? D::ConvertDIBTo8Bits(source.get(), 2, p)
                         : member == 1 ? D::ConvertDIBTo16Grays(source.get(), 2, p)
                                       : D::ConvertDIBTo1Bits(source.get(), p));
        };
        ASSERT_TRUE(run(&progress)) << member;
        ASSERT_FALSE(progress.done.empty());
        EXPECT_FLOAT_EQ(progress.Done(), 1.0f) << member;
        // Equal neighbours are allowed, since one step may end where the next begins; only a step
        // back fails.
        EXPECT_TRUE(std::is_sorted(progress.done.begin(), progress.done.end())) << member;
        // The full run's number of reports sets the range, so cancellation is tried at each point,
        // the last one included: even then, with all the work done, the result must be null. Each
        // round needs a new progress object, as the count and the cancelled state stay with the
        // old one.
        for (std::size_t at = 1; at <= progress.done.size(); ++at) {
            OverallProgress cancel;
            cancel.cancelAt = static_cast<int>(at);
            EXPECT_FALSE(run(&cancel)) << member << " at " << at;
        }
    }
}

}  // namespace
