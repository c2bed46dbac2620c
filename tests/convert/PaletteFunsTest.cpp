// The palette functions: searches, grey palettes, colour counts with their maps,
// colour-map operations over tables, palette handles, the automatic threshold and bad
// input.
#include "ConvertFixtures.h"
#include "KivImageTransform/PaletteFuns.h"

namespace {

using namespace kivtest;

// Each number is 0xRRGGBB with the reserved byte on top. RGBQUAD stores blue first, so the lowest
// byte goes to blue: 0xFF0000 becomes a pure red entry.
std::vector<RGBQUAD> Table(const std::vector<std::uint32_t>& rgb) {
    std::vector<RGBQUAD> t;
    for (const std::uint32_t c : rgb)
        t.push_back(RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16),
                            static_cast<BYTE>(c >> 24)});
    return t;
}

// Black, two greys and two whites make ties visible. For 0x7F8081 both greys are equally near and
// index 2 wins; seen from black both whites are equally far and index 3 wins. Swapping a strict
// and a non-strict comparison in either search would change these results.
TEST(PaletteSearch, NearestPrefersTheLaterAndFarthestTheEarlierEntry) {
    const auto t = Table({0x000000, 0x808080, 0x808080, 0xFFFFFF, 0xFFFFFF});
    // Colour references carry red in the low byte.
    EXPECT_EQ(CPaletteFuns::GetNearestPaletteIndex(t.data(), 5, 0x7F8081), 2);
    EXPECT_EQ(CPaletteFuns::GetNearestPaletteIndex(t.data(), 5, 0x000010), 0);
    // With a count of 3 the whites lie outside the search, so the nearest entry to white is the
    // later grey.
    EXPECT_EQ(CPaletteFuns::GetNearestPaletteIndex(t.data(), 3, 0xFFFFFF), 2);
    // Pure red and pure blue show up a swapped channel order: 0x0000F0 as a colour reference is
    // red 240, while the same number read as a table entry would be blue.
    const auto red = Table({0xFF0000, 0x0000FF});
    EXPECT_EQ(CPaletteFuns::GetNearestPaletteIndex(red.data(), 2, 0x0000F0), 0);  // red 0xF0
    EXPECT_EQ(CPaletteFuns::GetMaxDifferenceColor(t.data(), 5, 0, 0, 0), 3);
    EXPECT_EQ(CPaletteFuns::GetMaxDifferenceColor(t.data(), 5, 255, 255, 255), 0);
    EXPECT_EQ(CPaletteFuns::GetMaxDifferenceColor(red.data(), 2, 0, 0, 250), 0);  // blue 250: red is far
    // Counts outside 2 to 256 give index 0. The searches for -4 and 257 have to be refused before
    // the table is read, since it holds five entries.
    for (const int count : {1, 0, -4, 257}) {
        EXPECT_EQ(CPaletteFuns::GetNearestPaletteIndex(t.data(), count, 0xFFFFFF), 0) << count;
        EXPECT_EQ(CPaletteFuns::GetMaxDifferenceColor(t.data(), count, 0, 0, 0), 0) << count;
    }
    EXPECT_EQ(CPaletteFuns::GetNearestPaletteIndex(nullptr, 4, 0), 0);
}

// The step between levels is the whole quotient 255 / (count - 1). Sixteen entries step by 17 and
// end on 255, but three step by 127 and end on 254, so the last entry is not white for every
// count.
TEST(GreyPalettes, RampsWeightsAndTheIdentityTest) {
    struct Case {
        int count;
        std::vector<int> levels;  // the first entries expected
        int last;
    };
    for (const Case& c :
         {Case{2, {0}, 255}, Case{16, {0, 17, 34}, 255}, Case{256, {0, 1, 2}, 255}, Case{3, {0, 127}, 254}}) {
        // The old contents are neither grey nor zero, so an entry left unwritten is noticed, and
        // 0xAB marks the reserved byte.
        auto t = Table(std::vector<std::uint32_t>(c.count, 0xAB123456u));
        CPaletteFuns::MakeGrayPalette(t.data(), c.count);
        for (std::size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(t[i].rgbRed, c.levels[i]) << c.count << " entry " << i;
        const RGBQUAD last = t[c.count - 1];
        EXPECT_EQ(last.rgbRed, c.last);
        EXPECT_EQ(last.rgbBlue, last.rgbGreen);
        EXPECT_EQ(last.rgbReserved, 0xAB);  // the reserved byte stays
    }
    // The first entry is red 170, green 100, blue 10, with three different weights at work, so two
    // exchanged channels would give another sum than 111.
    auto colours = Table({0xAA640A, 0xFFFFFF, 0x0000FF});
    colours[0].rgbReserved = 7;
    CPaletteFuns::GrayPalette(colours.data(), 3);
    // 170 * 0.3 + 100 * 0.59 + 10 * 0.11 = 111.1, truncated; blue alone 255 * 0.11 = 28.05.
    EXPECT_EQ(colours[0].rgbRed, 111);
    EXPECT_EQ(colours[0].rgbBlue, 111);
    EXPECT_EQ(colours[0].rgbReserved, 7);
    // The three weights add up to 1, so white has to stay at 255 and not slip to 254 through
    // rounding.
    EXPECT_EQ(colours[1].rgbGreen, 255);
    EXPECT_EQ(colours[2].rgbRed, 28);

    // Being grey is not enough for IsGrayScaleImage: entry i must be grey level i, so that a pixel
    // value can be read as its level. The 17-step ramp is all grey and still gives 0, while the
    // 4-bit table with levels 0 to 15 gives 1.
    std::vector<std::uint32_t> identity(256), ramp16(16), small(16);
    for (int i = 0; i < 256; ++i) identity[i] = i * 0x010101u;
    for (int i = 0; i < 16; ++i) ramp16[i] = i * 17 * 0x010101u, small[i] = i * 0x010101u;
    EXPECT_EQ(CPaletteFuns::IsGrayScaleImage(PaletteDib(8, identity, {{0}}).get()), 1);
    EXPECT_EQ(CPaletteFuns::IsGrayScaleImage(PaletteDib(4, ramp16, {{0}}).get()), 0);
    EXPECT_EQ(CPaletteFuns::IsGrayScaleImage(PaletteDib(4, small, {{0}}).get()), 1);
    // Entry 200 was 0xC8C8C8; one step more in blue is enough to fail the test.
    identity[200] = 0xC8C8C9;
    EXPECT_EQ(CPaletteFuns::IsGrayScaleImage(PaletteDib(8, identity, {{0}}).get()), 0);
    EXPECT_EQ(CPaletteFuns::IsGrayScaleImage(TrueDib(24, {{0}}).get()), 0);
}

// A 24- or 32-bit picture of `colours` distinct colours (alpha varying at 32 bits).
Block Colourful(int bits, int colours) {
    // The 300 pixels are dealt out to two rows of 150, enough for each colour to occur at least
    // once. The multiplier is odd, so the products differ in their low 24 bits even from 254 on,
    // where they outgrow those bits. With one colour the 32-bit picture still holds four alpha
    // values, and the count must be 1.
    Rows rows(2);
    for (int i = 0; i < 300; ++i)
        rows[i % 2].push_back((static_cast<std::uint32_t>(i % colours) * 0x00010307u) |
                              (bits == 32 ? (i & 3) << 24 : 0));
    return TrueDib(bits, rows);
}

TEST(ColourCounts, StopAtTwoHundredAndFiftySixColours) {
    for (const int bits : {24, 32}) {
        // Both counters have the same signature, so one function pointer serves the two depths.
        auto count =
            bits == 24 ? CPaletteFuns::GetColorsNumFrom24BitsDib : CPaletteFuns::GetColorsNumFrom32BitsDib;
        for (const int colours : {1, 255, 256, 257, 300}) {
            Block b = Colourful(bits, colours);
            // The plain counters report an excess as 257 whatever the true number, so 257 and 300
            // colours look alike.
            EXPECT_EQ(count(b.get()), colours > 256 ? 257 : colours) << bits << "/" << colours;
            ColorIndexMap map;
            // The counter with a map reports an excess as -1 instead, and the map then keeps the
            // 256 colours found before the limit was hit.
            EXPECT_EQ(CPaletteFuns::GetColorsNumFromTrueDib(b.get(), &map), colours > 256 ? -1 : colours);
            EXPECT_EQ(map.GetCount(), colours > 256 ? 256 : colours);
        }
    }
    // Keys put red in the low byte; values follow the scan from the top row.
    Block b = TrueDib(24, {{0x030201, 0x030201, 0x0A0B0C}, {0xFFFFFF, 0x030201, 0x000000}});
    ColorIndexMap map;
    // The top row gives 0x030201 number 0 and 0x0A0B0C number 1; the second row gives white 2 and
    // black 3. Repeated colours take no new number.
    EXPECT_EQ(CPaletteFuns::GetColorsNumFromTrueDib(b.get(), &map), 4);
    int index = -1;
    EXPECT_TRUE(map.Lookup(0x010203, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(map.Lookup(0x0C0B0A, index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(map.Lookup(0x000000, index));
    EXPECT_EQ(index, 3);

    // The table is black throughout, so six can only come from counting the pixel indices in use,
    // not their colours.
    Block p = PaletteDib(4, std::vector<std::uint32_t>(16, 0), {{9, 9, 3, 15, 3}, {0, 9, 0, 1, 2}});
    PaletteIndexMap indices;
    EXPECT_EQ(CPaletteFuns::GetColorsNumFromPaletteDib(p.get(), &indices), 6);
    // An index is numbered by its first appearance: 9, 3 and 15 in the top row get 0 to 2, then 0,
    // 1 and 2 in the next row get 3 to 5.
    for (const auto& [key, value] : {std::pair{9, 0}, {3, 1}, {15, 2}, {0, 3}, {1, 4}, {2, 5}}) {
        int v = -1;
        EXPECT_TRUE(indices.Lookup(key, v));
        EXPECT_EQ(v, value) << key;
    }
}

TEST(ColourMaps, CollectTranslateAndCompareTables) {
    const auto t = Table({0x112233, 0x445566, 0x112233, 0x778899});
    ColorIndexMap map;
    // The last argument is an entry to leave out. Entry 0 gets number 0, entry 1 is skipped, entry
    // 2 repeats a known colour and entry 3 gets number 1. Keys made from a table have blue in the
    // low byte, the reverse of the keys made from true-colour pixels.
    EXPECT_EQ(CPaletteFuns::SumDibImagePalEntries(map, t.data(), 4, 1), 1);
    EXPECT_EQ(map.GetCount(), 2);
    int held = -1;
    EXPECT_FALSE(map.Lookup(0x445566, held));  // the skipped entry
    EXPECT_TRUE(map.Lookup(0x778899, held));
    EXPECT_EQ(held, 1);
    // A second call adds to the same map: known colours keep their numbers and the entry skipped
    // before takes the next free one, 2.
    EXPECT_EQ(CPaletteFuns::SumDibImagePalEntries(map, t.data(), 4), 1);
    EXPECT_TRUE(map.Lookup(0x445566, held));
    EXPECT_EQ(held, 2);
    // Past 256 colours: 0, and what was added stays.
    std::vector<RGBQUAD> many(300);
    // Green carries the ninth bit of i, so all 300 entries differ although blue repeats after 256.
    for (int i = 0; i < 300; ++i) many[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i >> 8), 9, 0};
    ColorIndexMap full;
    EXPECT_EQ(CPaletteFuns::SumDibImagePalEntries(full, many.data(), 256), 1);
    EXPECT_EQ(CPaletteFuns::SumDibImagePalEntries(full, many.data() + 256, 10), 0);
    EXPECT_EQ(full.GetCount(), 256);
    EXPECT_EQ(CPaletteFuns::SumDibImagePalEntries(map, t.data(), 0), 0);
    EXPECT_EQ(CPaletteFuns::SumDibImagePalEntries(map, nullptr, 3), 0);

    // The image's own table through the map built from it: equal; translated elsewhere.
    Block img = PaletteDib(8, {0x112233, 0x445566, 0x778899}, {{2, 1, 0, 2}});
    ColorIndexMap own;
    // The colour table begins after the 40 bytes of the BITMAPINFOHEADER.
    CPaletteFuns::SumDibImagePalEntries(own, reinterpret_cast<RGBQUAD*>(Bytes(img.get()) + 40), 3);
    EXPECT_EQ(CPaletteFuns::IsPaletteEqual(img.get(), &own), 1);
    // The same three colours in reverse order: equality depends on the number each colour has, not
    // only on the set of colours.
    ColorIndexMap swapped;
    swapped.SetAt(0x778899, 0);
    swapped.SetAt(0x445566, 1);
    swapped.SetAt(0x112233, 2);
    EXPECT_EQ(CPaletteFuns::IsPaletteEqual(img.get(), &swapped), 0);
    // Each pixel goes from old index to colour to the number in the map. Old index 2 is 0x778899,
    // now 0, and old index 0 is 0x112233, now 2, so the row 2, 1, 0, 2 becomes 0, 1, 2, 0. The new
    // table is laid out by the map's numbers.
    Block changed(CPaletteFuns::ChangeDibBitsPalette(img.get(), &swapped));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->biBitCount, 8);
    EXPECT_EQ(changed->biClrUsed, 3u);
    EXPECT_EQ(PixelsOf(changed.get()), (Rows{{0, 1, 2, 0}}));
    EXPECT_EQ(Entry(changed.get(), 0), 0x778899u);
    own.SetAt(0x010101, 3);  // a colour the table lacks
    EXPECT_EQ(CPaletteFuns::IsPaletteEqual(img.get(), &own), 0);
    EXPECT_EQ(CPaletteFuns::IsPaletteEqual(img.get(), nullptr), 0);
    EXPECT_EQ(CPaletteFuns::ChangeDibBitsPalette(img.get(), nullptr), nullptr);
}

TEST(PaletteHandles, KeepEntriesInOrder) {
    const unsigned char triples[] = {1, 2, 3, 40, 50, 60};
    // The triples are in the order red, green, blue, as the second entry shows when it is read
    // back below.
    HPALETTE a = CPaletteFuns::BulidPalette(triples, 2);
    Block img = PaletteDib(4, {0x0A0B0C, 0x0D0E0F, 0x101112}, {{0}});
    HPALETTE b = CPaletteFuns::BulidPalette(reinterpret_cast<BITMAPINFO*>(img.get()));
    ASSERT_TRUE(a && b);
    PALETTEENTRY e{};
    ASSERT_EQ(GetPaletteEntries(a, 1, 1, &e), 1u);
    EXPECT_EQ((std::vector<int>{e.peRed, e.peGreen, e.peBlue, e.peFlags}), (std::vector<int>{40, 50, 60, 0}));
    // With a null buffer GetPaletteEntries returns the size of the palette: three entries, not the
    // sixteen a 4-bit image could have.
    ASSERT_EQ(GetPaletteEntries(b, 0, 0, nullptr), 3u);
    ASSERT_EQ(GetPaletteEntries(b, 2, 1, &e), 1u);
    EXPECT_EQ((std::vector<int>{e.peRed, e.peGreen, e.peBlue}), (std::vector<int>{0x10, 0x11, 0x12}));
    // The caller owns both handles and has to free them.
    DeleteObject(a);
    DeleteObject(b);
    // Sizes from 1 to 256 are in range; the values on either side of that give a null handle, as
    // does a 16-bit image.
    EXPECT_EQ(CPaletteFuns::BulidPalette(triples, 0), nullptr);
    EXPECT_EQ(CPaletteFuns::BulidPalette(triples, 257), nullptr);
    EXPECT_EQ(CPaletteFuns::BulidPalette(nullptr, 2), nullptr);
    EXPECT_EQ(CPaletteFuns::BulidPalette(reinterpret_cast<BITMAPINFO*>(TrueDib(16, {{0}}).get())), nullptr);
}

TEST(Threshold, SplitsTwoFlatAreas) {
    struct Case {
        int low, high;
    };
    for (const Case c : {Case{50, 200}, Case{0, 255}, Case{100, 110}}) {
        Rows rows(8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                rows[y].push_back(static_cast<std::uint32_t>(y < 4 ? c.low : c.high));
        // The table is all black, yet a useful threshold comes back, so the pixel bytes themselves
        // are taken as grey levels.
        Block grey = PaletteDib(8, std::vector<std::uint32_t>(256, 0), rows);
        const int t = CPaletteFuns::GetThreshValueForm8BitsGrayDib(grey.get());
        // The threshold may equal the low level but must stay under the high one, so "greater than
        // t" separates the areas. For 100 and 110 that leaves 100 to 109.
        EXPECT_GE(t, c.low) << c.low;
        EXPECT_LT(t, c.high) << c.low;
    }
    // One flat value: smoothing spreads it over a few levels, and the threshold stays among them.
    Block flat =
        PaletteDib(8, std::vector<std::uint32_t>(256, 0), Rows(4, std::vector<std::uint32_t>(4, 90)));
    EXPECT_NEAR(CPaletteFuns::GetThreshValueForm8BitsGrayDib(flat.get()), 90, 3);
    // A single pixel smooths away to an empty histogram: the starting threshold.
    Block dot = PaletteDib(8, std::vector<std::uint32_t>(256, 0), {{90}});
    EXPECT_EQ(CPaletteFuns::GetThreshValueForm8BitsGrayDib(dot.get()), 1);
    EXPECT_EQ(CPaletteFuns::GetThreshValueForm8BitsGrayDib(TrueDib(24, {{5}}).get()), 0);
}

TEST(BadInput, CountsAndTestsGiveZero) {
    // Four damaged images for each depth and a null pointer, each image with a single fault, so
    // one missing check cannot hide behind another.
    std::vector<Block> bad;
    for (const int bits : {8, 24}) {
        auto make = [&] { return bits == 8 ? PaletteDib(8, {1, 2}, {{0, 1}}) : TrueDib(24, {{1, 2}}); };
        // Four sound copies go in first; the lines below then spoil one each, counted from the end
        // of the list, so their offsets depend on this 4.
        for (int k = 0; k < 4; ++k) bad.push_back(make());
        bad[bad.size() - 4]->biHeight = -1;
        bad[bad.size() - 3]->biCompression = 2;
        // A BITMAPINFOHEADER is 40 bytes long, so a size of 16 is too short.
        bad[bad.size() - 2]->biSize = 16;
        bad[bad.size() - 1]->biWidth = -3;
    }
    bad.push_back(nullptr);
    for (const Block& b : bad) {
        ColorIndexMap map;
        PaletteIndexMap indices;
        EXPECT_EQ(CPaletteFuns::GetColorsNumFrom24BitsDib(b.get()), 0);
        EXPECT_EQ(CPaletteFuns::GetColorsNumFrom32BitsDib(b.get()), 0);
        EXPECT_EQ(CPaletteFuns::GetColorsNumFromTrueDib(b.get(), &map), 0);
        EXPECT_EQ(CPaletteFuns::GetColorsNumFromPaletteDib(b.get(), &indices), 0);
        EXPECT_EQ(CPaletteFuns::GetThreshValueForm8BitsGrayDib(b.get()), 0);
        EXPECT_EQ(CPaletteFuns::IsGrayScaleImage(b.get()), 0);
        EXPECT_EQ(CPaletteFuns::IsPaletteEqual(b.get(), &map), 0);
        // Neither count can be negative, so a sum of zero means that bad input left both maps
        // empty.
        EXPECT_EQ(map.GetCount() + indices.GetCount(), 0);
    }
    EXPECT_EQ(CPaletteFuns::GetColorsNumFromTrueDib(TrueDib(24, {{1}}).get(), nullptr), 0);
}

}  // namespace
