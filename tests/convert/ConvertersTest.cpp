// The depth converters: every row converter over a table of depths and colour tables,
// the colour-collecting and index-translating members, the dispatchers, the conversion
// through the drawing surfaces, progress, cancellation and bad input.
#include <functional>

#include "ConvertFixtures.h"
#include "KivImageTransform/BitmapConverter.h"
#include "KivImageTransform/PaletteFuns.h"
#include "image/AllocationBudget.h"

namespace {

using namespace kivtest;
using Converter = std::function<BITMAPINFOHEADER*(const BITMAPINFOHEADER*, CKivCommonProgress*)>;

// Each channel keeps its top five bits and loses the lower three by truncation, not rounding.
// 0x102030 gives 2, 4 and 6, packed as 0x0886, and a channel of 7 becomes 0. The masks also drop
// anything above bit 23.
std::uint32_t To555(std::uint32_t rgb) {
    return ((rgb >> 19) & 31) << 10 | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31);
}

// The ten values must stay distinct: the map test uses the first six as keys, and the merge test
// counts on ten different colours being too many for 1 bit but few enough for 4.
const std::vector<std::uint32_t> kColours = {0x102030, 0xFFFFFF, 0x000000, 0x8040C0, 0x0A0B0C,
                                             0xC0FFEE, 0x123456, 0xFEDCBA, 0x777777, 0x00FF00};

// Rows of indices below `entries`, width 11 so that rows end inside a byte.
Rows IndexRows(int entries, int height = 3) {
    // Eleven pixels take one byte and three bits at 1 bit, and five and a half bytes at 4 bits, so
    // a converter has to stop inside a byte and then skip the row padding. With ten entries the
    // first row runs 0, 7, 4, 1, 8, 5, 2, 9, 6, 3, 0 and so touches the whole table.
    Rows rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 11; ++x) rows[y].push_back(static_cast<std::uint32_t>((x * 7 + y * 3) % entries));
    return rows;
}

TEST(PaletteUpConversion, ExpandsIndicesThroughTheTable) {
    struct Case {
        int bits, entries;
    };
    // Besides the full tables of each depth there are two short ones, 5 entries at 4 bits and 10
    // at 8 bits. With those the pixels start earlier, because the table in front of them is
    // smaller than the depth allows.
    for (const Case c : {Case{1, 2}, Case{4, 16}, Case{4, 5}, Case{8, 256}, Case{8, 10}}) {
        std::vector<std::uint32_t> table;
        // The colours repeat after ten entries, so the index is mixed into each channel to tell
        // the rounds apart: entry 0 is 0x102030, entry 10 is 0x1A2A3A.
        for (int i = 0; i < c.entries; ++i) table.push_back(kColours[i % kColours.size()] ^ (i * 0x010101u));
        const Rows rows = IndexRows(c.entries);
        Block src = PaletteDib(c.bits, table, rows);
        const Converter to24[] = {CBitmapConverter::Convert1BitsTo24Bits,
                                  CBitmapConverter::Convert4BitsTo24Bits,
                                  CBitmapConverter::Convert8BitsTo24Bits};
        const Converter to16[] = {CBitmapConverter::Convert1BitsTo16Bits,
                                  CBitmapConverter::Convert4BitsTo16Bits,
                                  CBitmapConverter::Convert8BitsTo16Bits};
        // Picks the row converter that matches the source depth; both arrays above must keep the
        // order 1, 4, 8.
        const int k = c.bits == 1 ? 0 : c.bits == 4 ? 1 : 2;
        Block wide(to24[k](src.get(), nullptr)), mid(to16[k](src.get(), nullptr));
        Block viaDispatch(CBitmapConverter::ConvertDIBTo24Bits(src.get()));
        ASSERT_TRUE(wide && mid && viaDispatch) << c.bits << "/" << c.entries;
        EXPECT_EQ(wide->biBitCount, 24);
        EXPECT_EQ(mid->biBitCount, 16);
        EXPECT_EQ(mid->biCompression, 0u);
        // The expected pictures start as the indices themselves and are replaced by table colours
        // in place, so they don't depend on any converter. The 16-bit one is reduced only after
        // the lookup.
        Rows want24 = rows, want16 = rows;
        for (auto& r : want24)
            for (auto& v : r) v = table[v];
        for (auto& r : want16)
            for (auto& v : r) v = To555(table[v]);
        EXPECT_EQ(PixelsOf(wide.get()), want24) << c.bits << "/" << c.entries;
        EXPECT_EQ(PixelsOf(mid.get()), want16) << c.bits << "/" << c.entries;
        EXPECT_EQ(PixelsOf(viaDispatch.get()), want24);
    }
}

TEST(PaletteUpConversion, ReadsTheTableThatFollowsALongerHeader) {
    // A 44-byte header: the table and the pixels sit four bytes later.
    const std::size_t size = 44 + 8 + 4;
    // The block holds the 44-byte header, two table entries of four bytes and one row of two 8-bit
    // pixels padded to four bytes, 56 bytes together.
    auto* h = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(size));
    *h = BITMAPINFOHEADER{44, 2, 1, 1, 8, 0, 0, 0, 0, 2, 0};
    // Table entries are stored blue, green, red, reserved, so the first four bytes are 0x102030
    // and the next four 0x0A0B0C. The last two bytes are the pixels, index 1 and then index 0.
    const unsigned char bytes[] = {0x30, 0x20, 0x10, 0, 0x0C, 0x0B, 0x0A, 0, 1, 0};
    // The copy starts at biSize, not at the size of the structure. A converter that assumed 40
    // bytes would read entry 0 where entry 1 is expected and take table bytes for pixels.
    std::memcpy(Bytes(h) + 44, bytes, sizeof bytes);
    Block src(h);
    Block wide(CBitmapConverter::Convert8BitsTo24Bits(src.get()));
    ASSERT_TRUE(wide);
    // The extra header bytes are not carried over: the result has the plain 40-byte header
    // whatever the length of the source's.
    EXPECT_EQ(wide->biSize, 40u);
    EXPECT_EQ(PixelsOf(wide.get()), (Rows{{0x0A0B0C, 0x102030}}));
}

TEST(TrueColourConversion, MovesChannelsBetweenDepths) {
    // Three pixels make nine bytes at 24 bits, so the rows need padding. 0x07F8F9 sits on the
    // edges of the five-bit steps: 7 falls to 0 while 0xF8 and 0xF9 both become 31, which gives
    // 0x03FF.
    const Rows rgb = {{0x102030, 0xFFFFFF, 0x07F8F9}, {0x000000, 0x8040C0, 0xABCDEF}};
    // The same picture with a non-zero top byte. If that byte leaked into a neighbouring channel
    // or pixel, the 32-bit results would differ from the 24-bit ones.
    Rows argb = rgb;
    for (auto& r : argb)
        for (auto& v : r) v |= 0x5A000000u;
    Block s24 = TrueDib(24, rgb), s32 = TrueDib(32, argb);
    Rows want16 = rgb;
    for (auto& r : want16)
        for (auto& v : r) v = To555(v);
    // The 24-bit and the 32-bit source must give the same words, and the dispatcher must agree
    // with the row converter it stands in for. Each returned block is handed to a Block at the top
    // of the loop.
    for (BITMAPINFOHEADER* r : {CBitmapConverter::Convert24BitsTo16Bits(s24.get()),
                                CBitmapConverter::Convert32BitsTo16Bits(s32.get()),
                                CBitmapConverter::ConvertDIBTo16Bits(s32.get())}) {
        Block b(r);
        ASSERT_TRUE(b);
        EXPECT_EQ(PixelsOf(b.get()), want16);
    }
    Block dropped(CBitmapConverter::Convert32BitsTo24Bits(s32.get()));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(PixelsOf(dropped.get()), rgb);
    // 32 bits with alpha 0; flipped upside down on request.
    Block kept(CBitmapConverter::Convert24BitsTo32Bits(s24.get(), 0)),
        flipped(CBitmapConverter::Convert24BitsTo32Bits(s24.get(), 1));
    ASSERT_TRUE(kept && flipped);
    EXPECT_EQ(PixelsOf(kept.get()), rgb);
    // A non-zero last argument swaps the order of the rows and leaves the order inside each row
    // alone.
    EXPECT_EQ(PixelsOf(flipped.get()), (Rows{rgb[1], rgb[0]}));
}

TEST(TrueColourConversion, SixteenBitsRoundTripAndDecodeBothLayouts) {
    // Bit 15 is clear in every word. The 5-5-5 layout has no place for it, so a word that had it
    // set could not come back unchanged from the round trip.
    Rows words = {{0x0000, 0x7FFF, 0x1234}, {0x4210, 0x03E0, 0x7C1F}};
    Block s555 = TrueDib(16, words);
    Block wide(CBitmapConverter::Convert16BitsTo24Bits(s555.get()));
    ASSERT_TRUE(wide);
    // Widening shifts each five-bit channel up by three and leaves the low bits zero, so 31
    // becomes 248 and not 255. For 0x1234 the channels are 4, 17 and 20, which gives 0x2088A0.
    EXPECT_EQ(Pixel(wide.get(), 2, 0),
              ((0x1234u >> 10) & 31) << 19 | ((0x1234u >> 5) & 31) << 11 | (0x1234u & 31) << 3);
    // Narrowing drops exactly the three zero bits that widening added, which is why the words must
    // return without loss.
    Block back(CBitmapConverter::Convert24BitsTo16Bits(wide.get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(PixelsOf(back.get()), words);
    // 5-6-5 bit fields: six bits of green, red in the top five.
    Block s565 = TrueDib(16, {{0xF800, 0x07E0, 0x001F}}, true);
    // The masks have to be honoured here. Read as 5-5-5, the first word 0xF800 would give red 30,
    // or 0xF00000, instead of 0xF80000. Green has six bits, so 63 is shifted by two and becomes
    // 0xFC.
    Block wide565(CBitmapConverter::ConvertDIBTo24Bits(s565.get()));
    ASSERT_TRUE(wide565);
    EXPECT_EQ(PixelsOf(wide565.get()), (Rows{{0xF80000, 0x00FC00, 0x0000F8}}));
    // Already at the depth: a separate copy.
    Block copy(CBitmapConverter::ConvertDIBTo16Bits(s555.get()));
    ASSERT_TRUE(copy);
    // The result belongs to the caller even when there is nothing to convert. Returning the source
    // pointer would leave two Blocks owning one bitmap.
    EXPECT_NE(copy.get(), s555.get());
    EXPECT_EQ(PixelsOf(copy.get()), words);
}

TEST(GreyConversion, WeighsChannelsAndThresholds) {
    Block src = TrueDib(24, {{0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x646464}});
    Block grey(CBitmapConverter::Convert24BitsDIBTo256GraysDIB(src.get()));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->biBitCount, 8);
    // The result's table must be the plain ramp in which entry i is the grey i. Only then can the
    // pixel values below be read as grey levels without a lookup.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Entry(grey.get(), i), static_cast<std::uint32_t>(i) * 0x010101u);
    // Truncated sums in double precision: white lands on 255, red on 76, green on 149.
    std::vector<std::uint32_t> want;
    for (const std::uint32_t c : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x646464u}) {
        const double r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        // The additions are done in a fixed order, green and red first and blue last. Sums such as
        // those of white and 0x646464 lie at a whole number, where rounding in double precision
        // can decide whether truncation keeps it or drops one level.
        want.push_back(static_cast<std::uint32_t>((g * 0.587 + r * 0.299) + b * 0.114));
    }
    EXPECT_EQ(PixelsOf(grey.get()), Rows{want});
    EXPECT_EQ(want[2], 76u);
    // Any depth reaches the same grey through 24 bits.
    Block fromPalette =
        PaletteDib(4, {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x646464}, {{0, 1, 2, 3, 4, 5}});
    // The same six colours, this time as a table, must come out with the same greys, so the step
    // through 24 bits may not change a colour.
    Block grey4(CBitmapConverter::ConvertDIBTo256Grays(fromPalette.get()));
    ASSERT_TRUE(grey4);
    EXPECT_EQ(PixelsOf(grey4.get()), Rows{want});

    std::vector<std::uint32_t> ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = i * 0x010101u;
    // The levels next to the threshold matter most: with 128 asked, 127 must become index 0 and
    // 128 itself index 1, so the threshold belongs to the white side.
    Block levels = PaletteDib(8, ramp, {{0, 127, 128, 255, 3}});
    Block bw(CBitmapConverter::Convert8BitsGrayDibTo1BitsDib(levels.get(), 128));
    ASSERT_TRUE(bw);
    EXPECT_EQ(bw->biBitCount, 1);
    EXPECT_EQ(Entry(bw.get(), 0), 0u);
    EXPECT_EQ(Entry(bw.get(), 1), 0xFFFFFFu);
    EXPECT_EQ(PixelsOf(bw.get()), (Rows{{0, 0, 1, 1, 0}}));
}

TEST(CollectingColours, ListsColoursInOrderOfFirstAppearance) {
    struct Case {
        int colours;  // distinct colours in the picture
        int bits;     // the smallest depth that holds them
    };
    // The counts lie on both sides of each change of depth: two colours still fit 1 bit and three
    // need 4, sixteen still fit 4 bits and seventeen need 8. A single colour also gets 1 bit.
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 4}, Case{16, 4}, Case{17, 8}, Case{256, 8}}) {
        // The picture has 270 pixels, enough for 256 colours. Stepping by 7, which shares no
        // factor with any of the counts, makes the first pixels run through all the colours once,
        // but not in rising order: with 16 colours the steps are 0, 7, 14, 5 and so on. A table
        // sorted by value would therefore fail.
        Rows rows(3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 90; ++x) rows[y].push_back(((x + 90 * y) * 7u % c.colours) * 0x000301u + 5);
        Block src = TrueDib(24, rows);
        // The expected table is found by a plain linear search, top row first and left to right,
        // which is the order the converter has to keep.
        std::vector<std::uint32_t> order;
        for (const auto& r : rows)
            for (const std::uint32_t v : r)
                if (std::find(order.begin(), order.end(), v) == order.end()) order.push_back(v);
        Block low(CBitmapConverter::ConvertTrueDibToLowBitsDib(src.get()));
        ASSERT_TRUE(low) << c.colours;
        EXPECT_EQ(low->biBitCount, c.bits);
        // The header records the exact number of colours, even where the table is full, as with 2
        // colours at 1 bit or 256 at 8 bits.
        EXPECT_EQ(low->biClrUsed, static_cast<DWORD>(c.colours));
        for (int i = 0; i < c.colours; ++i) ASSERT_EQ(Entry(low.get(), i), order[i]) << c.colours;
        // Pixels are compared by the colour their index leads to, which ties the indices to the
        // table checked just before.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 90; ++x) ASSERT_EQ(Entry(low.get(), Pixel(low.get(), x, y)), rows[y][x]);
        // Each member takes its own depth; a colour count below the picture's refuses.
        EXPECT_EQ(CBitmapConverter::ConvertTrueDibTo8BitsDib(src.get(), c.colours - 1), nullptr);
        // A limit of 256 covers every case here, so this member succeeds at 8 bits even when the
        // dispatcher above chose a lower depth. The last pixel of the last row stands for the
        // rest.
        Block eight(CBitmapConverter::ConvertTrueDibTo8BitsDib(src.get(), 256));
        ASSERT_TRUE(eight);
        EXPECT_EQ(Entry(eight.get(), Pixel(eight.get(), 89, 2)), rows[2][89]);
    }
    // One colour more than 8 bits can index, and no two alike, so no depth is left and the
    // dispatcher gives null.
    Rows many(1);
    for (std::uint32_t i = 0; i < 257; ++i) many[0].push_back(i * 3);
    Block tooMany = TrueDib(24, many);
    EXPECT_EQ(CBitmapConverter::ConvertTrueDibToLowBitsDib(tooMany.get()), nullptr);
    // Two colours fit 1 bit, so the refusals below come from the requested count alone: it must be
    // at least 1 and no larger than the depth's table, 2 at 1 bit and 16 at 4 bits.
    Block two = TrueDib(24, {{1, 2}});
    for (const int count : {0, -1, 3})
        EXPECT_EQ(CBitmapConverter::ConvertTrueDibTo1BitsDib(two.get(), count), nullptr);
    EXPECT_EQ(CBitmapConverter::ConvertTrueDibTo4BitsDib(two.get(), 17), nullptr);
}

// One change of index depth. The six members share a signature, so both tests below can run over
// the same list; the map may be null, and then the source's own table decides.
struct Translation {
    int from, to;
    BITMAPINFOHEADER* (*convert)(const BITMAPINFOHEADER*, ColorIndexMap*, CKivCommonProgress*);
};

// All six ordered pairs of the depths 1, 4 and 8 are listed. The tests tell widening from
// narrowing by comparing the two numbers, so a new row needs the depths its member really takes.
const Translation kTranslations[] = {
    {1, 4, CBitmapConverter::Convert1BitsDibTo4BitsDib}, {1, 8, CBitmapConverter::Convert1BitsDibTo8BitsDib},
    {4, 8, CBitmapConverter::Convert4BitsDibTo8BitsDib}, {4, 1, CBitmapConverter::Convert4BitsDibTo1BitsDib},
    {8, 1, CBitmapConverter::Convert8BitsDibTo1BitsDib}, {8, 4, CBitmapConverter::Convert8BitsDibTo4BitsDib},
};

TEST(IndexTranslation, WithoutAMapKeepsOrMergesTheTable) {
    for (const Translation& t : kTranslations) {
        // Down: a table that repeats its colours (red, green, red, blue, ...); up: any table.
        std::vector<std::uint32_t> table;
        const int entries = 1 << t.from;
        // Four entries but three distinct colours, so the table shrinks to 4 bits only if equal
        // colours are merged: 256 entries at 8 bits come down to three.
        const std::uint32_t cycle[4] = {0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF};
        for (int i = 0; i < entries; ++i)
            table.push_back(t.to < t.from ? cycle[i % 4] : (kColours[i % 10] ^ i) & 0xFFFFFF);
        // The cycle's three colours are one too many for 1 bit. Here entry 1 is green and all the
        // others are red, which leaves exactly two.
        if (t.to == 1) table.assign(entries, 0xFF0000), table[1] = 0x00FF00;
        const Rows rows = IndexRows(entries);
        Block src = PaletteDib(t.from, table, rows);
        Block out(t.convert(src.get(), nullptr, nullptr));
        ASSERT_TRUE(out) << t.from << "->" << t.to;
        EXPECT_EQ(out->biBitCount, t.to);
        // Without a map the count stays 0, meaning a full table for the depth. With a map, as the
        // next test shows, it is the number of pairs.
        EXPECT_EQ(out->biClrUsed, 0u);
        // Merging may renumber the pixels, so the colour behind each index is compared with the
        // source's colour and not the index itself.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(Entry(out.get(), Pixel(out.get(), x, y)), table[rows[y][x]])
                    << t.from << "->" << t.to;
        if (t.to == 4 && t.from == 8) {
            EXPECT_EQ(Entry(out.get(), 0), 0xFF0000u);
            EXPECT_EQ(Entry(out.get(), 1), 0x00FF00u);
            EXPECT_EQ(Entry(out.get(), 2), 0x0000FFu);  // the second red took index 0
        }
    }
    // More distinct colours than the target holds: refused.
    Block wide = PaletteDib(8, std::vector<std::uint32_t>(kColours.begin(), kColours.end()), IndexRows(10));
    EXPECT_EQ(CBitmapConverter::Convert8BitsDibTo1BitsDib(wide.get(), nullptr), nullptr);
    // The same ten colours that 1 bit had to refuse fit into the 16 entries of 4 bits, so the
    // limit is the target's size and not the source's depth.
    Block fits(CBitmapConverter::Convert8BitsDibTo4BitsDib(wide.get(), nullptr));
    EXPECT_TRUE(fits);
}

TEST(IndexTranslation, ThroughAMapTakesTheMapsTable) {
    for (const Translation& t : kTranslations) {
        // Six entries fit both 4-bit and 8-bit sources and exceed what 1 bit can hold; a 1-bit
        // source has no more than two.
        const int entries = t.from == 1 ? 2 : 6;
        std::vector<std::uint32_t> table(kColours.begin(), kColours.begin() + entries);
        const Rows rows = IndexRows(entries);
        Block src = PaletteDib(t.from, table, rows);
        // The map lists the colours in reverse order; at 1 bit it holds two of them.
        ColorIndexMap map;
        const int pairs = t.to == 1 ? 2 : entries;
        // Reversing the order makes the map's numbering differ from the source's. With six
        // entries, table[5] gets index 0 and table[4] index 1, so a converter that merely copied
        // the indices would fail.
        for (int i = 0; i < pairs; ++i) map.SetAt(table[entries - 1 - i], i);
        Block out(t.convert(src.get(), &map, nullptr));
        ASSERT_TRUE(out) << t.from << "->" << t.to;
        EXPECT_EQ(out->biClrUsed, static_cast<DWORD>(pairs));
        for (int i = 0; i < pairs; ++i) EXPECT_EQ(Entry(out.get(), i), table[entries - 1 - i]);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 11; ++x) {
                const int source = static_cast<int>(rows[y][x]);
                // Source index s must become entries - 1 - s. At 1 bit with six entries only 5 and
                // 4 are in the map, and they give 0 and 1; the next line leaves out the others.
                const int want = t.to == 1 ? (entries - 1 - source >= 1 ? 1 : 0) : entries - 1 - source;
                if (t.to == 1 && source < entries - 2) continue;  // colours the map lacks: no defined index
                ASSERT_EQ(Pixel(out.get(), x, y), static_cast<std::uint32_t>(want)) << t.from << "->" << t.to;
            }
        }
        // A map naming an index outside its table, or too large for the target: refused.
        ColorIndexMap bad;
        // One pair makes a table of one entry, where 0 is the only valid index, so index 5 would
        // point past its end.
        bad.SetAt(table[0], 5);
        EXPECT_EQ(t.convert(src.get(), &bad, nullptr), nullptr);
        ColorIndexMap empty;
        EXPECT_EQ(t.convert(src.get(), &empty, nullptr), nullptr);
    }
    // The picture's only colour is also in the map below, at index 1. The refusals are thus due to
    // the 17 pairs, one more than a 4-bit table can take, and not to a colour that can't be found.
    Block four = PaletteDib(4, {0x000001}, {{0, 0}});
    ColorIndexMap big;
    for (int i = 0; i < 17; ++i) big.SetAt(static_cast<std::uint32_t>(i), i);
    // The temporary bitmap lives until the end of the full expression, so the pointer taken from
    // it stays valid for the whole call.
    EXPECT_EQ(CBitmapConverter::Convert8BitsDibTo4BitsDib(PaletteDib(8, {1}, {{0}}).get(), &big), nullptr);
    EXPECT_EQ(CPaletteFuns::ChangeDibBitsPalette(four.get(), &big), nullptr);
}

TEST(LowerBitsByMap, PicksTheDepthFromThePairs) {
    struct Case {
        int pairs, bits;
    };
    for (const Case c : {Case{2, 1}, Case{3, 4}, Case{16, 4}, Case{17, 8}, Case{256, 8}}) {
        ColorIndexMap map;
        Rows rows(2);
        for (int i = 0; i < c.pairs; ++i) {
            const std::uint32_t colour = static_cast<std::uint32_t>(i) * 0x010203u + 9;
            // Indices run against the order of insertion: with three pairs, the colours get 2, 1
            // and 0. The converter must use the stored index as the table position and not number
            // the pairs itself.
            map.SetAt(colour, c.pairs - 1 - i);
            rows[0].push_back(colour);
        }
        rows[0].push_back(0xABCDEF);  // not in the map: index 0
        // The second row mirrors the first, so the unlisted colour stands once at the end of a row
        // and once at the start.
        rows[1].assign(rows[0].rbegin(), rows[0].rend());
        Block src = TrueDib(24, rows);
        Block out(Convert24BitsDIBToLowerBitsDIB(src.get(), map));
        ASSERT_TRUE(out) << c.pairs;
        EXPECT_EQ(out->biBitCount, c.bits);
        EXPECT_EQ(out->biClrUsed, static_cast<DWORD>(c.pairs));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
                // The expected index starts at 0 and is replaced when the lookup finds the colour,
                // which is also what an unlisted pixel must give in the result.
                int want = 0;
                map.Lookup(rows[y][x], want);
                if (c.bits == 1) want = want ? 1 : 0;
                ASSERT_EQ(Pixel(out.get(), x, y), static_cast<std::uint32_t>(want)) << c.pairs;
            }
        }
        int index = 0;
        map.Lookup(rows[0][0], index);
        // The first colour has the last index, so this reads the far end of the table and shows
        // that it was filled by index.
        EXPECT_EQ(Entry(out.get(), index), rows[0][0]);
    }
    ColorIndexMap none;
    Block src = TrueDib(24, {{1}});
    EXPECT_EQ(Convert24BitsDIBToLowerBitsDIB(src.get(), none), nullptr);
}

TEST(Progress, ReportsEachRowAndCancelsWithoutAResult) {
    // Four rows of one colour: each finished row is a quarter of the work, and a limit of one
    // colour is enough for the collecting converter below.
    Block src = TrueDib(24, Rows(4, std::vector<std::uint32_t>(3, 0x123456)));
    RecordingProgress progress;
    Block out(CBitmapConverter::Convert24BitsTo16Bits(src.get(), &progress));
    ASSERT_TRUE(out);
    EXPECT_EQ(progress.reports, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // A row converter, a colour collector and a dispatcher, since each has its own way of running
    // through the rows and must give up in each of them.
    for (const Converter& c : {Converter(CBitmapConverter::Convert24BitsTo16Bits),
                               Converter([](const BITMAPINFOHEADER*d, CKivCommonProgress*p) {
                                   return CBitmapConverter::ConvertTrueDibTo8BitsDib(d, 1, p);
                               }),
                               Converter(CBitmapConverter::ConvertDIBTo256Grays)}) {
        RecordingProgress cancelling;
        cancelling.cancelAt = 2;
        EXPECT_EQ(c(src.get(), &cancelling), nullptr);
        // The second report asks to stop, and no third may follow, so the converter has to check
        // for cancellation after each report and before the next row.
        EXPECT_EQ(cancelling.reports.size(), 2u);
    }
    // The grey dispatcher runs in two halves.
    Block palette = PaletteDib(8, {0x112233}, Rows(2, std::vector<std::uint32_t>(2, 0)));
    RecordingProgress halves;
    Block grey(CBitmapConverter::ConvertDIBTo256Grays(palette.get(), &halves));
    ASSERT_TRUE(grey);
    // Two rows are reported once on the way to 24 bits and once on the way to grey, four reports
    // in all.
    EXPECT_EQ(halves.reports.size(), 4u);
    EXPECT_FLOAT_EQ(halves.Done(), 1.0f);
    // Each step that was opened for a half must be closed again, or a caller's own progress would
    // stay nested inside it.
    EXPECT_TRUE(halves.OpenSteps() == 0);
}

TEST(ConvertDIBFormat, MapsOntoThePaletteThroughTheSurfaces) {
    const unsigned char triples[] = {0, 0, 0, 255, 255, 255, 255, 0, 0};  // black, white, red
    HPALETTE palette = CPaletteFuns::BulidPalette(triples, 3);
    ASSERT_TRUE(palette);
    Block src = TrueDib(24, {{0x101010, 0xF0F0F0, 0xE01010}, {0xFF0000, 0x000000, 0x808080}});
    struct Case {
        unsigned bits;
        DWORD clrUsed;
    };
    // A 1-bit result leaves the count at 0, while the deeper ones record the palette's three
    // entries.
    for (const Case c : {Case{1, 0}, Case{4, 3}, Case{8, 3}}) {
        Block out(ConvertDIBFormat(src.get(), c.bits, palette));
        ASSERT_TRUE(out) << c.bits;
        EXPECT_EQ(out->biBitCount, c.bits);
        EXPECT_EQ(out->biClrUsed, c.clrUsed);
        EXPECT_EQ(Entry(out.get(), 1), 0xFFFFFFu);
        // At 1 bit only black and white are left, so both reds go to black, the nearer of the two.
        // With all three entries they become index 2. The grey 0x808080 is 127 steps from white
        // and 128 from black, so it becomes white at every depth.
        const Rows want = c.bits == 1 ? Rows{{0, 1, 0}, {0, 0, 1}} : Rows{{0, 1, 2}, {2, 0, 1}};
        EXPECT_EQ(PixelsOf(out.get()), want) << c.bits;
    }
    // A true-colour target needs no palette, so null is accepted here, whereas the 8-bit call
    // below must refuse it. The source is a temporary that ends with this statement; the result
    // has to be a block of its own.
    Block back(ConvertDIBFormat(PaletteDib(4, {0x102030, 0x405060}, {{1, 0}}).get(), 24, nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(PixelsOf(back.get()), (Rows{{0x405060, 0x102030}}));
    EXPECT_EQ(ConvertDIBFormat(src.get(), 8, nullptr), nullptr);
    EXPECT_EQ(ConvertDIBFormat(src.get(), 2, palette), nullptr);
    // The test owns the palette and deletes it after the last conversion that uses it.
    DeleteObject(palette);
}

// Bitmaps every converter refuses; the last one only matters to converters that read
// the colour table (pixel indices past it).
std::vector<Block> UnreadableBitmaps(int bits) {
    std::vector<Block> bad;
    // Each case starts from a fresh, readable 2 by 2 picture and then spoils one thing, so a
    // refusal can be traced to that one defect.
    auto make = [&] {
        return bits <= 8 ? PaletteDib(bits, {1, 2}, {{0, 1}, {1, 0}}) : TrueDib(bits, {{1, 2}, {3, 4}});
    };
    bad.push_back(make());
    bad.back()->biHeight = -2;  // top-down
    bad.push_back(make());
    bad.back()->biCompression = 1;  // run-length
    bad.push_back(make());
    bad.back()->biSize = 12;  // short header
    bad.push_back(make());
    bad.back()->biWidth = 0;
    bad.push_back(make());
    bad.back()->biBitCount = 2;
    if (bits == 16) {  // bit fields of neither 5-5-5 nor 5-6-5
        bad.push_back(TrueDib(16, {{1, 2}, {3, 4}}, true));
        // The three masks follow the 40-byte header, red at 40, green at 44 and blue at 48. Only
        // green is overwritten, with eight bits in the middle of the word, which neither layout
        // has.
        const std::uint32_t green = 0x0FF0;
        std::memcpy(Bytes(bad.back().get()) + 44, &green, 4);
    }
    if (bits <= 8) {
        bad.push_back(make());
        // No depth up to 8 bits can have more than 256 entries; a converter that believed the 300
        // would look for the pixels far past their place.
        bad.back()->biClrUsed = 300;
        if (bits > 1) {  // a two-entry table while a pixel uses index 2
            bad.push_back(PaletteDib(bits, {1, 2}, {{0, 2}, {1, 0}}));
        } else {
            // A 1-bit pixel can't hold index 2, so the table is cut to one entry and index 1 is
            // the one past it. Like its counterpart above, this case must stay last in the list,
            // because the caller drops the last one for converters that don't read the table.
            bad.push_back(PaletteDib(bits, {1}, {{0, 1}, {0, 0}}));
        }
    }
    return bad;
}

TEST(BadInput, GivesNullForEveryConverter) {
    // The map holds the two colours of the small palette pictures with valid indices, so for the
    // members that take it the bitmap is the only reason to refuse.
    ColorIndexMap map;
    map.SetAt(1, 0);
    map.SetAt(2, 1);
    struct Member {
        int bits;
        Converter convert;
        bool anyDepth = false;
        bool readsTable = true;  // refuses pixels past the colour table
    };
    // Members that take just a bitmap and a progress go in directly; the others are wrapped to fix
    // their extra arguments at values that would be accepted. The number in front picks the kind
    // of spoilt bitmap, so it must be a depth the member takes.
    const std::vector<Member> members = {
        {1, CBitmapConverter::Convert1BitsTo16Bits},
        {4, CBitmapConverter::Convert4BitsTo24Bits},
        {8, CBitmapConverter::Convert8BitsTo16Bits},
        {16, CBitmapConverter::Convert16BitsTo24Bits},
        {24, CBitmapConverter::Convert24BitsTo16Bits},
        {32, CBitmapConverter::Convert32BitsTo24Bits},
        {24, [](const BITMAPINFOHEADER* d,
                CKivCommonProgress* p) { return CBitmapConverter::Convert24BitsTo32Bits(d, 1, p); }},
        {24, CBitmapConverter::Convert24BitsDIBTo256GraysDIB},
        {8,
         [](const BITMAPINFOHEADER* d, CKivCommonProgress* p) {
             return CBitmapConverter::Convert8BitsGrayDibTo1BitsDib(d, 9, p);
         },
         false, false},
        {24, [](const BITMAPINFOHEADER* d,
                CKivCommonProgress* p) { return CBitmapConverter::ConvertTrueDibTo4BitsDib(d, 16, p); }},
        {24, CBitmapConverter::ConvertTrueDibToLowBitsDib},
        {8, [&](const BITMAPINFOHEADER* d,
                CKivCommonProgress* p) { return CBitmapConverter::Convert8BitsDibTo4BitsDib(d, &map, p); }},
        {4,
         [&](const BITMAPINFOHEADER* d, CKivCommonProgress* p) {
             return CBitmapConverter::Convert4BitsDibTo1BitsDib(d, nullptr, p);
         }},
        {1,
         [&](const BITMAPINFOHEADER* d, CKivCommonProgress* p) {
             return CBitmapConverter::Convert1BitsDibTo8BitsDib(d, nullptr, p);
         }},
        {16, CBitmapConverter::ConvertDIBTo16Bits, true},
        {24, CBitmapConverter::ConvertDIBTo24Bits, true},
        {32, CBitmapConverter::ConvertDIBTo256Grays, true},
        {24, [&](const BITMAPINFOHEADER* d,
                 CKivCommonProgress*) { return Convert24BitsDIBToLowerBitsDIB(d, map); }},
        {8, [&](const BITMAPINFOHEADER* d,
                CKivCommonProgress*) { return CPaletteFuns::ChangeDibBitsPalette(d, &map); }},
    };
    for (const Member& m : members) {
        EXPECT_EQ(m.convert(nullptr, nullptr), nullptr);
        const std::vector<Block> bad = UnreadableBitmaps(m.bits);
        // At 8 bits there are seven cases, and the grey-to-1-bit member runs the first six. It
        // compares indices with its threshold, so an index past the table is no reason for it to
        // refuse.
        for (std::size_t i = 0; i < bad.size() - (m.readsTable ? 0 : 1); ++i) {
            const Block& b = bad[i];
            // The header is copied before the call and compared afterwards: refusing a bitmap must
            // not alter it.
            const std::vector<unsigned char> before(Bytes(b.get()), Bytes(b.get()) + 40);
            EXPECT_EQ(m.convert(b.get(), nullptr), nullptr)
                << "member " << (&m - members.data()) << " case " << i;
            EXPECT_EQ(std::vector<unsigned char>(Bytes(b.get()), Bytes(b.get()) + 40), before);
        }
        // A depth the member does not take (the dispatchers take every depth).
        if (m.anyDepth) continue;
        // The other depth is itself readable, 32 bits for the 24-bit members and 24 bits for the
        // rest, so only the mismatch can cause the null.
        Block other = m.bits == 24 ? TrueDib(32, {{1}}) : TrueDib(24, {{1}});
        EXPECT_EQ(m.convert(other.get(), nullptr), nullptr) << m.bits;
    }
}

TEST(OutOfMemory, GivesNullAndLeavesNothingAllocated) {
    // The sources and the palette are made before any budget is set, so the allocations that fail
    // are those of the calls themselves.
    Block palette = PaletteDib(4, {0x102030, 0x405060}, {{0, 1, 1}});
    Block wide = TrueDib(24, {{0x102030, 0x405060, 0x405060}});
    const unsigned char triples[] = {0, 0, 0, 255, 255, 255};
    HPALETTE bw = CPaletteFuns::BulidPalette(triples, 2);
    const std::vector<std::function<BITMAPINFOHEADER*()>> calls = {
        [&] { return CBitmapConverter::ConvertDIBTo256Grays(palette.get()); },
        [&] { return CBitmapConverter::ConvertTrueDibToLowBitsDib(wide.get()); },
        [&] { return CBitmapConverter::Convert4BitsDibTo1BitsDib(palette.get(), nullptr); },
        [&] { return CBitmapConverter::ConvertDIBTo16Bits(wide.get()); },
        [&] { return ConvertDIBFormat(wide.get(), 1, bw); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Every block the call takes fails in turn; the second block of the grey
        // dispatcher fails after its intermediate was made.
        for (const long long allowed : {0, 1}) {
            KivImageTransform::testing::SetBitmapAllocationBudget(allowed);
            BITMAPINFOHEADER* r = calls[i]();
            // The limit is lifted right after the call, before anything is checked, so that it
            // can't affect the test's own work or the next round.
            KivImageTransform::testing::SetBitmapAllocationBudget(-1);
            // With no block allowed every call must fail. With one allowed only the grey
            // dispatcher, call 0, is certain to need a second; the others may succeed, so their
            // result is not judged.
            if (allowed == 0 || i == 0) {
                EXPECT_EQ(r, nullptr) << i;
            }
            // A call that got its one block may have returned a bitmap, which has to be released
            // here; after a failed call the argument is null.
            ReleaseBitmapBlock(r);
        }
    }
    DeleteObject(bw);
}

}  // namespace
