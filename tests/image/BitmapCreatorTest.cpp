// Packed bitmap creation and copies, bitmap handles and the clipboard copy.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TestSupport.h"
#include "KivImageTransform/BitmapConverter.h"

namespace {

using namespace kivtest;

// Copies n raw bytes into a vector, so that two blocks compare with one EXPECT_EQ and a mismatch
// prints the bytes. All n bytes at p must be readable.
std::vector<unsigned char> BytesOf(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    return std::vector<unsigned char>(b, b + n);
}

// Gives the block back through ReleaseBitmapBlock when a Block leaves scope, which also covers the
// early return of a failed ASSERT.
struct BlockDeleter {
    void operator()(BITMAPINFOHEADER* h) const { ReleaseBitmapBlock(h); }
};
using Block = std::unique_ptr<BITMAPINFOHEADER, BlockDeleter>;

TEST(CreateDibImage, SizesTheTableByDepthAndColourCount) {
    struct Case {
        int bits, clrUsed;
        std::size_t size;
        DWORD storedClrUsed;
    };
    // Each size is header, table and two padded rows. At 8 bits a row of 3 pixels pads to 4 bytes,
    // so 16 colours give 40 + 64 + 8 = 112. At 24 bits the requested 16 colours are dropped and 9
    // bytes pad to 12. A count of -3 counts as 0, which leaves the full two-entry table at 1 bit.
    for (const Case& c : {Case{8, 0, 40 + 1024 + 8, 0}, Case{8, 16, 40 + 64 + 8, 16},
                          Case{24, 16, 40 + 2 * 12, 0}, Case{1, -3, 40 + 8 + 8, 0}}) {
        Block h(CBitmapCreator::CreateDibImage(3, 2, c.bits, c.clrUsed));
        ASSERT_TRUE(h) << c.bits;
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biClrUsed, c.storedClrUsed);
        EXPECT_EQ(h->biBitCount, c.bits);
        // The whole block is addressable and zero past the header.
        const auto bytes = BytesOf(h.get(), c.size);
        for (std::size_t i = 40; i < c.size; ++i) ASSERT_EQ(bytes[i], 0) << i;
    }
    // One row would take 2^32 bytes and the image 2^62, a size that wraps to 0 in 32-bit
    // arithmetic, so creation has to answer null.
    EXPECT_EQ(CBitmapCreator::CreateDibImage(0x40000000, 0x40000000, 32, 0), nullptr);
}

TEST(Clone, CopiesMasksOfBitFieldImages) {
    struct Case {
        unsigned compression;
        std::size_t size;
    };
    // Compression 3 puts three DWORD masks between header and pixels. A 2 x 2 image at 32 bits has
    // 16 pixel bytes, so the block grows from 56 to 68 bytes, and a copy that forgot the masks
    // would lose the last 12.
    for (const Case& c : {Case{0, 40 + 2 * 8}, Case{3, 40 + 12 + 2 * 8}}) {
        BITMAPINFOHEADER* src = NewDib(2, 2, 32, 0, c.compression, c.compression ? 3 : 0);
        FillPattern(Bytes(src) + 40, c.size - 40, 7);
        Block copy(Clone(src));
        ASSERT_TRUE(copy);
        EXPECT_EQ(BytesOf(copy.get(), c.size), BytesOf(src, c.size)) << c.compression;
        ReleaseBitmapBlock(src);
    }
}

TEST(Clone, UsesTheHeaderSizeAndRefusesUnreadableBlocks) {
    // A 44-byte header: four extra bytes before the colour table.
    const std::size_t size = 44 + 8 + 4 * 2;
    auto* src = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(size));
    *src = BITMAPINFOHEADER{44, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0};
    // The pattern starts at byte 40, so the four extra header bytes carry data too. A copy sized
    // for a 40-byte header would end four bytes early and fail the comparison.
    FillPattern(Bytes(src) + 40, size - 40, 3);
    Block copy(CBitmapCreator::Clone(src));
    ASSERT_TRUE(copy);
    EXPECT_EQ(BytesOf(copy.get(), size), BytesOf(src, size));
    src->biSize = 12;  // the copy would be shorter than its own header
    EXPECT_EQ(CBitmapCreator::Clone(src), nullptr);
    // The valid header size comes back first, so that the refusal below can only stem from the
    // depth of 2 bits.
    src->biSize = 44;
    src->biBitCount = 2;
    EXPECT_EQ(CBitmapCreator::Clone(src), nullptr);
    EXPECT_EQ(CBitmapCreator::Clone(nullptr), nullptr);
    ReleaseBitmapBlock(src);
}

TEST(Clone32BitsDIB, MakesPlainCopies) {
    struct Case {
        int bits, height;
        unsigned compression;
        bool made;
    };
    // A 32-bit source is copied with its masks dropped and the sign of its height kept; a 24-bit
    // source is refused rather than converted.
    for (const Case& c : {Case{32, 2, 3, true}, Case{32, -2, 0, true}, Case{24, 2, 0, false}}) {
        BITMAPINFOHEADER* src =
            NewDib(2, c.height < 0 ? -c.height : c.height, c.bits, 0, c.compression, c.compression ? 3 : 0);
        // The block is allocated with a positive height and the sign is set afterwards. Both signs
        // therefore describe the same two rows in the same 16 bytes.
        src->biHeight = c.height;
        const std::size_t table = c.compression ? 12 : 0;
        FillPattern(Bytes(src) + 40, table + 16, 11);
        Block copy(CBitmapCreator::Clone32BitsDIB(src));
        ASSERT_EQ(copy != nullptr, c.made);
        if (copy) {
            EXPECT_EQ(copy->biHeight, c.height);
            EXPECT_EQ(copy->biCompression, 0u);
            // The source pixels start after the masks, at byte 52 for compression 3, while those
            // of the copy start at byte 40. The bytes match in storage order, so a negative height
            // does not flip the rows.
            EXPECT_EQ(BytesOf(Bytes(copy.get()) + 40, 16), BytesOf(Bytes(src) + 40 + table, 16));
        }
        ReleaseBitmapBlock(src);
    }
}

// Source images for the handle round trips: random table and pixels, row padding zero.
BITMAPINFOHEADER* RoundTripSource(int bits, bool rgb565) {
    const int w = 5, h = 3;
    BITMAPINFOHEADER* dib = NewDib(w, h, bits, 0, rgb565 ? 3 : 0);
    // A table has 2^bits entries of 4 bytes, hence 4 << bits: 8 bytes at 1 bit, 1024 at 8 bits.
    // The 5-6-5 layout has 12 bytes of masks instead.
    const int table = bits <= 8 ? 4 << bits : rgb565 ? 12 : 0;
    FillPattern(Bytes(dib) + 40, static_cast<std::size_t>(table), 5);
    if (rgb565) {
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(Bytes(dib) + 40, masks, sizeof masks);
    }
    const int used = (w * bits + 7) / 8;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = Row(dib, y, table);
        FillPattern(row, static_cast<std::size_t>(used), 100 + y);
        // Clears the bits behind the last pixel, because the round trip is compared byte by byte
        // and those bits belong to no pixel. Five pixels at 4 bits use 20 bits, so the third byte
        // is masked with 0xF0; at 1 bit the mask is 0xF8.
        if ((w * bits) % 8) row[used - 1] &= static_cast<unsigned char>(0xFF << (8 - (w * bits) % 8));
        if (bits == 16 && !rgb565)
            for (int x = 0; x < w; ++x) row[2 * x + 1] &= 0x7F;  // bit 15 is not part of 5-5-5
    }
    return dib;
}

TEST(BitmapHandles, DeviceBitmapsRoundTripExactly) {
    // biSize > 40: the table still starts at byte 40 and the bits right after it.
    struct Case {
        int bits;
        bool rgb565;
        DWORD headerSize = 40;
    };
    for (const Case& c : {Case{1, false}, Case{4, false}, Case{8, false}, Case{16, false}, Case{16, true},
                          Case{24, false}, Case{32, false}, Case{8, false, 44}}) {
        BITMAPINFOHEADER* src = RoundTripSource(c.bits, c.rgb565);
        src->biSize = c.headerSize;
        HBITMAP bmp = CBitmapCreator::BulidBitmap(reinterpret_cast<BITMAPINFO*>(src));
        ASSERT_NE(bmp, nullptr) << c.bits;
        Block back(CBitmapConverter::ConvertDDBToDIB(bmp));
        ASSERT_TRUE(back) << c.bits;
        // The image read back has a 40-byte header, so the source gets that value again before the
        // two blocks are compared as a whole.
        src->biSize = 40;
        const std::size_t size = 40 +
                                 (c.bits <= 8 ? 4u << c.bits
                                  : c.rgb565  ? 12
                                              : 0) +
                                 static_cast<std::size_t>(Stride(5, c.bits)) * 3;
        EXPECT_EQ(BytesOf(back.get(), size), BytesOf(src, size))
            << c.bits << " " << c.rgb565 << " " << c.headerSize;
        // DeleteObject fails for an invalid handle or one still selected into a device context, so
        // success shows that the conversion left the bitmap alive and unselected.
        EXPECT_TRUE(DeleteObject(bmp));
        ReleaseBitmapBlock(src);
    }
    EXPECT_EQ(CBitmapConverter::ConvertDDBToDIB(nullptr), nullptr);
    EXPECT_EQ(CBitmapCreator::BulidBitmap(nullptr), nullptr);
}

TEST(BitmapHandles, ThirtyTwoBitSectionsHoldTheColours) {
    struct Case {
        int bits;
        unsigned compression;
        std::vector<unsigned char> pixel;
        RGBQUAD color;
    };
    // The 16-bit pixels are little-endian words. 0x7C1F in 5-5-5 has red and blue at 31, and 31 <<
    // 3 is 0xF8. 0x07E0 in 5-6-5 has green at 63, and 63 << 2 is 0xFC. The 4-bit pixel 0x70 holds
    // index 7 in its high half.
    const Case cases[] = {
        {8, 0, {7}, {10, 20, 30, 0}},
        {4, 0, {0x70}, {10, 20, 30, 0}},
        {16, 0, {0x1F, 0x7C}, {0xF8, 0, 0xF8, 0}},
        {16, 3, {0xE0, 0x07}, {0, 0xFC, 0, 0}},
        {24, 0, {1, 2, 3}, {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER* src = NewDib(1, 2, c.bits, 0, c.compression);
        const int table = c.bits <= 8 ? 4 << c.bits : c.compression ? 12 : 0;
        // The reserved byte 99 must not reach the section, whose fourth byte is expected to be 0.
        if (c.bits <= 8) reinterpret_cast<RGBQUAD*>(Bytes(src) + 40)[7] = RGBQUAD{10, 20, 30, 99};
        if (c.compression) {
            const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
            std::memcpy(Bytes(src) + 40, masks, sizeof masks);
        }
        std::memcpy(Row(src, 0, table), c.pixel.data(), c.pixel.size());
        HBITMAP section = CBitmapCreator::Bulid32BitsBitmap(reinterpret_cast<BITMAPINFO*>(src));
        ASSERT_NE(section, nullptr) << c.bits;
        BITMAP bm{};
        ASSERT_EQ(GetObjectW(section, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmBitsPixel, 32);
        const auto* px = static_cast<const unsigned char*>(bm.bmBits);
        const RGBQUAD expect = c.color;
        // The section stores its rows bottom-up, 4 bytes each at width 1, so the top row is the
        // second group of four bytes. Only the top row was written in the source; the bottom one
        // has to stay zero.
        EXPECT_EQ(BytesOf(px + 4, 4), BytesOf(&expect, 4)) << c.bits << " top row";
        EXPECT_EQ(BytesOf(px, 4), std::vector<unsigned char>(4, 0)) << c.bits << " bottom row";
        DeleteObject(section);
        ReleaseBitmapBlock(src);
    }
}

// Uses EXPECT because ASSERT needs a function returning void. The returned handle belongs to the
// clipboard, so a caller must not free it.
HGLOBAL ClipboardDib(bool& hasPalette) {
    EXPECT_TRUE(OpenClipboard(nullptr));
    auto data = static_cast<HGLOBAL>(GetClipboardData(CF_DIB));
    hasPalette = GetClipboardData(CF_PALETTE) != nullptr;
    CloseClipboard();
    return data;
}

TEST(CopyBitmapToClipboard, PlacesTheImageAndItsPalette) {
    struct Case {
        int bits, clrUsed;
        bool palette;
    };
    // A palette is expected only where the header states a colour count. The 4-bit image has a
    // full 16-entry table, yet its count of 0 yields no CF_PALETTE.
    for (const Case& c : {Case{4, 0, false}, Case{8, 3, true}, Case{24, 0, false}}) {
        BITMAPINFOHEADER* dib = NewDib(3, 2, c.bits, c.clrUsed);
        const int entries = c.bits <= 8 ? (c.clrUsed ? c.clrUsed : 1 << c.bits) : 0;
        const std::size_t size = 40 + 4 * entries + static_cast<std::size_t>(Stride(3, c.bits)) * 2;
        FillPattern(Bytes(dib) + 40, size - 40, 9);
        ASSERT_NE(CBitmapConverter::CopyBitmapToClipboard(dib, nullptr), 0) << c.bits;
        bool hasPalette = false;
        HGLOBAL data = ClipboardDib(hasPalette);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(GlobalSize(data), size);
        EXPECT_EQ(BytesOf(GlobalLock(data), size), BytesOf(dib, size));
        GlobalUnlock(data);
        EXPECT_EQ(hasPalette, c.palette);
        if (hasPalette) {
            OpenClipboard(nullptr);
            auto pal = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
            CloseClipboard();
            WORD n = 0;
            // For a palette GetObjectW writes the entry count as one 2-byte WORD and returns 2.
            ASSERT_EQ(GetObjectW(pal, sizeof n, &n), 2);
            EXPECT_EQ(n, c.clrUsed);
            PALETTEENTRY e{};
            GetPaletteEntries(pal, 2, 1, &e);
            const auto* table = reinterpret_cast<const RGBQUAD*>(Bytes(dib) + 40);
            // PALETTEENTRY starts with red and RGBQUAD with blue, so comparing both channels of
            // the last entry exposes swapped bytes.
            EXPECT_EQ(e.peRed, table[2].rgbRed);
            EXPECT_EQ(e.peBlue, table[2].rgbBlue);
        }
        ReleaseBitmapBlock(dib);
    }
    // Empties the clipboard so that no image from this test is left for a later one.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
}

TEST(CopyBitmapToClipboard, FailsAndKeepsNothingWhenTheClipboardIsBusy) {
    BITMAPINFOHEADER* dib = NewDib(2, 2, 8);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // With the clipboard emptied while the test holds it open, a CF_DIB found after the refused
    // copy could only have come from that copy.
    EmptyClipboard();
    EXPECT_EQ(CBitmapConverter::CopyBitmapToClipboard(dib, nullptr), 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    // Closed before the next two calls, so that their 0 results come from the arguments and not
    // from the busy clipboard.
    CloseClipboard();
    EXPECT_EQ(CBitmapConverter::CopyBitmapToClipboard(nullptr, nullptr), 0);
    dib->biSize = 12;  // a clipboard block shorter than its header
    EXPECT_EQ(CBitmapConverter::CopyBitmapToClipboard(dib, nullptr), 0);
    ReleaseBitmapBlock(dib);
}

}  // namespace
