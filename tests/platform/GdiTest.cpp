// Palettes, bitmaps, device contexts and the pixel converter behind them.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "platform/DibPixels.h"

namespace {

using namespace KivPlatform;

HPALETTE MakePalette(std::initializer_list<PALETTEENTRY> entries) {
    // LOGPALETTE already has room for one entry, so the buffer is one entry larger than needed,
    // and an empty list still gives a whole structure.
    std::vector<unsigned char> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * entries.size());
    auto* pal = reinterpret_cast<LOGPALETTE*>(storage.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(entries.size());
    int i = 0;
    // The entries run on past the one declared in the structure, into the storage reserved behind
    // it. The buffer ends with this function, so the palette must hold its own copy.
    for (const auto& e : entries) pal->palPalEntry[i++] = e;
    return CreatePalette(pal);
}

int PaletteCount(HPALETTE pal) {
    WORD n = 0;
    // For a palette GetObjectW writes the number of entries as a two-byte WORD. Any other return
    // value, as for a deleted handle, becomes -1, which no real count can equal.
    return GetObjectW(pal, sizeof n, &n) == 2 ? n : -1;
}

TEST(GdiPalette, KeepsEntriesInOrderAndFindsNearest) {
    HPALETTE pal = MakePalette({{0, 0, 0, 0}, {255, 0, 0, 0}, {250, 0, 0, 0}, {255, 0, 0, 0}});
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(PaletteCount(pal), 4);
    PALETTEENTRY e{};
    ASSERT_EQ(GetPaletteEntries(pal, 2, 1, &e), 1u);
    EXPECT_EQ(e.peRed, 250);
    struct Case {
        COLORREF color;
        UINT index;
    };
    // Red stands at 1 and again at 3, and the first match wins. 251 is 1 away from the 250 at
    // index 2 but 4 away from 255. White differs from pure red in two channels and from black in
    // three, so it goes to 1.
    for (const Case& c : {Case{RGB(255, 0, 0), 1}, Case{RGB(251, 0, 0), 2}, Case{RGB(10, 10, 10), 0},
                          Case{RGB(255, 255, 255), 1}})
        EXPECT_EQ(GetNearestPaletteIndex(pal, c.color), c.index) << std::hex << c.color;
    const PALETTEENTRY blue{0, 0, 255, 0};
    // Five entries are asked for from index 3, but the palette has 4, so one is written and 1
    // returned. No more than that may be read, since blue is a single entry.
    EXPECT_EQ(SetPaletteEntries(pal, 3, 5, &blue), 1u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 0, 200)), 3u);
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_FALSE(DeleteObject(pal));
    EXPECT_EQ(GetNearestPaletteIndex(pal, 0), CLR_INVALID);
    EXPECT_EQ(PaletteCount(pal), -1);
}

TEST(GdiPalette, RefusesBadDescriptions) {
    std::vector<unsigned char> storage(sizeof(LOGPALETTE));
    auto* pal = reinterpret_cast<LOGPALETTE*>(storage.data());
    struct Case {
        WORD version;
        WORD count;
    };
    // Each case breaks one rule alone: no entries with the accepted version, then one entry with
    // another version.
    for (const Case& c : {Case{0x300, 0}, Case{0x200, 1}}) {
        pal->palVersion = c.version;
        pal->palNumEntries = c.count;
        EXPECT_EQ(CreatePalette(pal), nullptr);
    }
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

TEST(GdiPalette, StockPaletteSurvivesDeletion) {
    auto pal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    ASSERT_NE(pal, nullptr);
    // Deleting a stock object reports success yet leaves it in place, as the 20 entries read
    // afterwards show. White is the last of them, at 19.
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_EQ(PaletteCount(pal), 20);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(255, 255, 255)), 19u);
}

TEST(GdiObjects, ForeignHandlesAreRefused) {
    // The address of a plain int stands in for a handle. The calls must turn it down instead of
    // treating the memory there as an object.
    int notAnObject = 0;
    BITMAP bm{};
    EXPECT_FALSE(DeleteObject(&notAnObject));
    EXPECT_EQ(GetObjectW(&notAnObject, sizeof bm, &bm), 0);
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(&notAnObject)));
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, &notAnObject), nullptr);
    // A device context is not a bitmap, and a deleted one is gone.
    EXPECT_EQ(GetObjectW(dc, sizeof bm, &bm), 0);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_PALETTE)), nullptr);
}

BITMAPINFOHEADER Header(int w, int h, int bits, DWORD compression = BI_RGB) {
    // 40 is the size of the header itself. The zeros after the compression leave image size,
    // resolution and colour counts unstated.
    return BITMAPINFOHEADER{40, w, h, 1, static_cast<WORD>(bits), compression, 0, 0, 0, 0, 0};
}

// A packed-bitmap description with room for a full colour table or masks.
struct Info {
    // The header must stay the first member with the table directly behind it, because get() hands
    // out this struct as a BITMAPINFO.
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

TEST(GdiBitmap, SectionsExposeTheirPixelsAndColourTable) {
    // The negative height asks for rows from the top down. It affects the layout alone: the bitmap
    // still reports a height of 2.
    Info info{Header(3, -2, 8), {}};
    // RGBQUAD is in the order blue, green, red, so the 3 is the red that is read back through the
    // device context later.
    info.colors[0] = {1, 2, 3, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(section, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBits, bits);
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 8);

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    ASSERT_NE(old, nullptr);
    const RGBQUAD red{0, 0, 255, 0};
    // An 8-bit table ends at index 255, so of the four entries asked for one fits, and the count
    // returned says so. The single source entry is enough.
    EXPECT_EQ(SetDIBColorTable(dc, 255, 4, &red), 1u);
    RGBQUAD back[2]{};
    EXPECT_EQ(GetDIBColorTable(dc, 0, 1, back), 1u);
    EXPECT_EQ(back[0].rgbRed, 3);
    EXPECT_EQ(GetDIBColorTable(dc, 255, 2, back), 1u);
    EXPECT_EQ(back[0].rgbRed, 255);
    // Compatible bitmaps follow the selected bitmap's depth.
    HBITMAP compatible = CreateCompatibleBitmap(dc, 2, 2);
    ASSERT_EQ(GetObjectW(compatible, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 8);
    EXPECT_EQ(bm.bmBits, nullptr);
    // A selected bitmap cannot be deleted until it is deselected.
    EXPECT_FALSE(DeleteObject(section));
    EXPECT_EQ(SelectObject(dc, old), section);
    EXPECT_TRUE(DeleteObject(section));
    EXPECT_TRUE(DeleteObject(compatible));
    EXPECT_TRUE(DeleteDC(dc));

    // A fresh memory context holds a 1x1 monochrome bitmap, so its compatible
    // bitmaps are monochrome; the screen's have 32 bits.
    struct {
        bool memory;
        int bits;
    } const fresh[] = {{true, 1}, {false, 32}};
    for (const auto& f : fresh) {
        // A null context stands for the screen, so both sources go through the same calls below.
        HDC from = f.memory ? CreateCompatibleDC(nullptr) : nullptr;
        HBITMAP made = CreateCompatibleBitmap(from, 2, 2);
        ASSERT_EQ(GetObjectW(made, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmBitsPixel, f.bits);
        if (from) {
            // Its two colours are black and white.
            HGDIOBJ stock = SelectObject(from, made);
            EXPECT_EQ(SetPixel(from, 1, 1, RGB(230, 230, 230)), RGB(255, 255, 255));
            // This pixel was not written, so black shows that the new bitmap started out as zeros.
            EXPECT_EQ(GetPixel(from, 0, 0), RGB(0, 0, 0));
            SelectObject(from, stock);
            EXPECT_TRUE(DeleteDC(from));
        }
        EXPECT_TRUE(DeleteObject(made));
    }
}

TEST(GdiBitmap, MonochromeRowsAreTopDownAndWordAligned) {
    // 9 pixels wide: two bytes per row, rows packed without further padding.
    const unsigned char rows[] = {0x80, 0x80, 0x01, 0x00};
    // CreateBitmap takes rows from the top down, padded to two bytes, whereas GetDIBits writes
    // them from the bottom up, padded to four. The expected bytes therefore start with the second
    // row, 0x01 0x00, and two zeros follow each row.
    HBITMAP bmp = CreateBitmap(9, 2, 1, 1, rows);
    ASSERT_NE(bmp, nullptr);
    Info info{Header(9, 2, 1), {}};
    unsigned char out[8]{};
    HDC dc = GetDC(nullptr);
    ASSERT_EQ(GetDIBits(dc, bmp, 0, 2, out, info.get(), DIB_RGB_COLORS), 2);
    const unsigned char expected[8] = {0x01, 0x00, 0, 0, 0x80, 0x80, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), std::vector<unsigned char>(expected, expected + 8));
    EXPECT_EQ(info.colors[1].rgbRed, 255);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_TRUE(DeleteObject(bmp));
}

TEST(GdiBitmap, QueriesWithoutBitsDescribeTheBitmap) {
    Info src{Header(2, 1, 16, BI_BITFIELDS), {}};
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    // With BI_BITFIELDS the three channel masks stand where the colour table would otherwise
    // begin.
    std::memcpy(src.colors, masks, sizeof masks);
    // Two little-endian 16-bit pixels: 0x001F is full blue and 0xF800 full red.
    const unsigned char pixels[4] = {0x1F, 0x00, 0x00, 0xF8};
    HBITMAP bmp = CreateDIBitmap(nullptr, &src.header, CBM_INIT, pixels, src.get(), DIB_RGB_COLORS);
    ASSERT_NE(bmp, nullptr);
    HDC dc = GetDC(nullptr);

    // A bit count of 0 with no buffer asks for the header alone, and GetDIBits fills in size and
    // depth.
    Info header{Header(0, 0, 0), {}};
    ASSERT_NE(GetDIBits(dc, bmp, 0, 1, nullptr, header.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(header.header.biWidth, 2);
    EXPECT_EQ(header.header.biBitCount, 16);

    // With the depth named, the query also returns the masks, and the compression changes from
    // BI_RGB to BI_BITFIELDS to announce them.
    Info asked{Header(2, 1, 16), {}};
    ASSERT_NE(GetDIBits(dc, bmp, 0, 1, nullptr, asked.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(asked.header.biCompression, BI_BITFIELDS);
    EXPECT_EQ(std::memcmp(asked.colors, masks, sizeof masks), 0);

    // Another depth gets a standard table; the pixels then match it.
    Info grey{Header(2, 1, 4), {}};
    unsigned char out[4]{};
    ASSERT_EQ(GetDIBits(dc, bmp, 0, 1, out, grey.get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(grey.colors[15].rgbBlue, 255);
    EXPECT_EQ(grey.colors[15].rgbRed, 255);
    // The left pixel is in the high half of the byte: blue is index 12 and red index 9, which
    // gives 0xC9.
    EXPECT_EQ(out[0], 0xC9);  // pure blue, pure red among the 16 standard colours
    ReleaseDC(nullptr, dc);
    DeleteObject(bmp);
}

TEST(GdiBitmap, TopDownSectionsTakeBottomUpRows) {
    Info info{Header(1, -2, 32), {}};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    Info src{Header(1, 2, 24), {}};
    // The fourth byte of a row is padding in this 24-bit source, but part of the pixel in the
    // 32-bit section, where it must come out as 0.
    const unsigned char rows[8] = {1, 2, 3, 0, 4, 5, 6, 0};  // bottom row first
    EXPECT_EQ(SetDIBits(nullptr, section, 0, 2, rows, src.get(), DIB_RGB_COLORS), 2);
    const unsigned char expected[8] = {4, 5, 6, 0, 1, 2, 3, 0};  // top row first
    EXPECT_EQ(std::memcmp(bits, expected, 8), 0);
    DeleteObject(section);
}

using pixels::DibFormat;

// One row of pixels in a source format and the bytes it must become. The number of pixels is not
// stored but worked out from the sizes of in and out.
struct ConvertCase {
    const char* name;
    DibFormat src;
    std::vector<unsigned char> in;
    DibFormat dst;
    std::vector<unsigned char> out;
};

// In blue, green, red order: black, white, a red of 200 and a green. The formats below use the
// first two or all four entries, and one case starts at the red.
const RGBQUAD kTable[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 200, 0}, {10, 200, 30, 0}};

TEST(DibPixels, ConvertsBetweenFormats) {
    const DibFormat t2{1, kTable, 2, false}, t4{4, kTable, 4, false}, t8{8, kTable, 4, false};
    // Both 16-bit formats have no table and differ in the last field alone, which is true for
    // 5-6-5 and false for 5-5-5.
    const DibFormat b555{16, nullptr, 0, false}, b565{16, nullptr, 0, true};
    const DibFormat b24{24, nullptr, 0, false}, b32{32, nullptr, 0, false};
    // Channels widen by shifting: five full bits give 31 * 8 = 0xF8 and six give 63 * 4 = 0xFC,
    // not 0xFF. Between tables the colour decides, so indices 1 and 0 of the shifted table become
    // 3 and 2, packed as 0x32. When the target table begins with the same entries, indices pass
    // unchanged, even 3 from a table of two.
    const ConvertCase cases[] = {
        {"1 to 24", t2, {0x40}, b24, {0, 0, 0, 255, 255, 255}},
        {"4 to 32", t4, {0x23}, b32, {0, 0, 200, 0, 10, 200, 30, 0}},
        {"32 to 32 keeps byte 4", b32, {1, 2, 3, 4}, b32, {1, 2, 3, 4}},
        {"24 to 32 zero byte 4", b24, {1, 2, 3}, b32, {1, 2, 3, 0}},
        {"555 to 24", b555, {0x1F, 0x7C}, b24, {0xF8, 0, 0xF8}},
        {"565 to 24", b565, {0xE0, 0x07}, b24, {0, 0xFC, 0}},
        {"24 to 565", b24, {0xFF, 0xFF, 0xFF}, b565, {0xFF, 0xFF}},
        {"24 to 555", b24, {0, 0, 0xFF}, b555, {0x00, 0x7C}},
        {"32 to 8 nearest", b32, {0, 0, 190, 77, 20, 190, 40, 0}, t8, {2, 3}},
        {"24 to 1 nearest", b24, {200, 200, 200, 5, 5, 5}, t2, {0x80}},
        {"8 to 4 by colour", DibFormat{8, kTable + 2, 2, false}, {1, 0}, t4, {0x32}},
        {"8 into a longer table keeps indices", DibFormat{8, kTable, 2, false}, {1, 3}, t8, {1, 3}},
    };
    for (const ConvertCase& c : cases) {
        // One byte more than expected is set to 0xEE, so a write past the end of the row is
        // noticed by the last check.
        std::vector<unsigned char> out(c.out.size() + 1, 0xEE);
        // Two 16-bit pixels fill four bytes, 4 * 8 / 16 = 2. Below 8 bits a byte may hold more
        // pixels than the case means: 0x40 has room for 8, but the six output bytes at 24 bits say
        // 2, so there the width comes from the output.
        const int width = static_cast<int>(c.in.size() * 8 / c.src.bits);
        pixels::ConvertRows(c.src, c.in.data(), 0, c.dst, out.data(), 0,
                            c.src.bits < 8 ? static_cast<int>(c.out.size() * 8 / c.dst.bits) : width, 1);
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end() - 1), c.out) << c.name;
        EXPECT_EQ(out.back(), 0xEE) << c.name;
    }
}

}  // namespace
