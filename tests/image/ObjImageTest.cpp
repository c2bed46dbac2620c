// The image object: ownership, layout, colour table and pixel access.
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace kivtest;

namespace {

// Goes through Create in order to choose the colour count; a count of 0 stands for the full table
// of the depth, 256 entries at 8 bits.
CKivObjImage Palettized(int w, int h, int bits, int clrUsed) {
    CKivObjImage image;
    image.Create(w, h, bits, clrUsed);
    return image;
}

// Header fields of one format to refuse; the text names the case in a failure message.
struct RejectCase {
    const char* what;
    int width, height, bits;
    unsigned compression;
};

TEST(ObjImageCreate, RejectsHeadersTheLibraryCannotHandleAndKeepsOldImage) {
    const RejectCase cases[] = {
        {"top-down", 4, -3, 24, 0}, {"zero width", 0, 3, 24, 0}, {"run-length", 4, 3, 8, 1},
        {"2 bits", 4, 3, 2, 0},     {"zero height", 4, 0, 8, 0}, {"bad compression 2", 4, 3, 4, 2},
    };
    for (const auto& c : cases) {
        // The header stands alone on the stack, with no table or pixels behind it, so Create has
        // to refuse it from its fields without reading further.
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(c.bits);
        h.biCompression = c.compression;
        // Starts with a valid image, so the unchanged pointer shows that a refused header does not
        // cost the old block.
        CKivObjImage image(2, 2, 8);
        BITMAPINFOHEADER* before = image.GetImageBits();
        EXPECT_FALSE(image.Create(&h)) << c.what;
        EXPECT_EQ(image.GetImageBits(), before) << c.what;
    }
    CKivObjImage image;
    EXPECT_FALSE(image.Create(nullptr));
}

TEST(ObjImageCreate, BlockLayoutAndHeaderFields) {
    CKivObjImage image;
    // Three pixels at 8 bits pad to a pitch of 4, and 16 entries take 64 bytes, so the pixel area
    // starts at byte 104.
    ASSERT_TRUE(image.Create(3, 2, 8, 16));
    const BITMAPINFOHEADER* h = image.GetImageBits();
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biClrUsed, 16u);
    EXPECT_EQ(image.GetPitch(), 4);
    EXPECT_EQ(image.GetPaletteEntryCount(), 16);
    EXPECT_EQ(image.CalcuPaletteSize(), 64);
    EXPECT_EQ(image.GetMemStart(), Bytes(image.GetImageBits()) + 40 + 64);
    // Row 0 is the top row: the highest address of the pixel area.
    EXPECT_EQ(image.GetBits(0), image.GetMemStart() + 4);
    EXPECT_EQ(image.GetBits(1), image.GetMemStart());
    EXPECT_EQ(image.GetPalette(), reinterpret_cast<RGBQUAD*>(Bytes(image.GetImageBits()) + 40));

    CKivObjImage rgb(5, 3, 24);
    // Five pixels take 15 bytes and pad to 16. The top row of three lies two pitches behind the
    // start of the pixel area.
    EXPECT_EQ(rgb.GetPitch(), 16);
    EXPECT_EQ(rgb.GetPalette(), nullptr);
    EXPECT_EQ(rgb.GetBits(0), rgb.GetMemStart() + 2 * 16);
}

TEST(ObjImageCreate, HugeSizesFailInsteadOfOverflowing) {
    CKivObjImage image;
    // The pixel data would need almost 2^64 bytes, beyond the range of a signed 64-bit size.
    EXPECT_FALSE(image.Create(0x7FFFFFFF, 0x7FFFFFFF, 32, 0));
    EXPECT_FALSE(image.IsValidImage());
    // The block really holds one pixel while its header claims a huge image. Create has to fail on
    // the computed size, since copying would run past the end of the block.
    BITMAPINFOHEADER* h = NewDib(1, 1, 32);
    h->biWidth = 0x7FFFFFFF;
    h->biHeight = 0x7FFFFFFF;
    EXPECT_FALSE(image.Create(h));
    ReleaseBitmapBlock(h);
}

TEST(ObjImageOwnership, CopiesShareBorrowedBlocksAndDeepCopyOwnedOnes) {
    BITMAPINFOHEADER* block = NewDib(2, 2, 32);
    {
        CKivObjImage attached(block, 1);
        // Made with new so that its destructor runs at a chosen point, while the first borrower
        // still uses the block.
        CKivObjImage* copy = new CKivObjImage(attached);
        EXPECT_EQ(copy->GetImageBits(), block);
        EXPECT_EQ(copy->m_bAttached, 1);
        delete copy;  // releases nothing
    }
    // The block is still ours: ASan would flag a release above.
    Row(block, 0, 0)[0] = 7;

    // From here on the image owns the block and releases it, which is why the test does not call
    // ReleaseBitmapBlock. Copying an owner duplicates the block, as sharing would have both
    // destructors release it.
    CKivObjImage owned(block, 0);
    CKivObjImage deep(owned);
    EXPECT_NE(deep.GetImageBits(), block);
    EXPECT_EQ(deep.m_bAttached, 0);
    EXPECT_EQ(deep.GetBits(0)[0], 7);
}

TEST(ObjImageOwnership, AssignmentRules) {
    CKivObjImage target(2, 2, 24);
    BITMAPINFOHEADER* before = target.GetImageBits();
    CKivObjImage empty;
    target = empty;  // assigning an empty image keeps the target
    EXPECT_EQ(target.GetImageBits(), before);
    CKivObjImage& self = target;  // through a reference, as aliasing code would
    target = self;
    EXPECT_EQ(target.GetImageBits(), before);

    BITMAPINFOHEADER* shared = NewDib(1, 1, 8);
    CKivObjImage borrower(shared, 1);
    // Assigning a borrower makes the target a borrower of the same block; the target no longer
    // holds its former image.
    target = borrower;
    EXPECT_EQ(target.GetImageBits(), shared);
    EXPECT_EQ(target.m_bAttached, 1);
    ReleaseBitmapBlock(shared);
    // Both images still point to the block just released. Detch takes the pointer out of them, so
    // their destructors have nothing left to handle.
    target.Detch();
    borrower.Detch();
}

TEST(ObjImageOwnership, TakingOurOwnBlockBackFromABorrowerKeepsItOwned) {
    CKivObjImage owner(2, 2, 24);
    BITMAPINFOHEADER* block = owner.GetImageBits();
    CKivObjImage borrower(block, 1);
    // Both objects name the same block. Releasing the old block before taking over the new one
    // would leave the owner with freed memory, and copying the borrowed flag would leave the block
    // without an owner.
    owner = borrower;
    EXPECT_EQ(owner.GetImageBits(), block);
    EXPECT_EQ(owner.m_bAttached, 0);
    CKivObjImage second(block, 1);
    // Transfer follows the same rule: the owner stays the owner, and the source is emptied
    // although the block did not change hands.
    EXPECT_TRUE(owner.Transfer(second));
    EXPECT_EQ(owner.GetImageBits(), block);
    EXPECT_EQ(owner.m_bAttached, 0);
    EXPECT_FALSE(second.IsValidImage());
    // Byte 5 is the third byte of pixel 1, its red, so the borrower reads the pixel as 0x090000
    // from the shared block.
    Row(block, 1, 0)[5] = 9;  // still live: ASan would flag a released block
    EXPECT_EQ(borrower.GetPixelData(1, 1), 0x090000u);
}

TEST(ObjImageOwnership, TransferDetchAttach) {
    CKivObjImage a(3, 3, 8), b;
    BITMAPINFOHEADER* block = a.GetImageBits();
    // Transfer moves the block without copying it, so the pointer stays the same and the source is
    // left empty and unattached.
    EXPECT_TRUE(b.Transfer(a));
    EXPECT_EQ(b.GetImageBits(), block);
    EXPECT_FALSE(a.IsValidImage());
    EXPECT_EQ(a.m_bAttached, 0);
    // Detch hands the block to the caller, who has to release it. Attach only borrows it again, so
    // the test still frees it after Destroy.
    BITMAPINFOHEADER* taken = b.Detch();
    EXPECT_EQ(taken, block);
    EXPECT_FALSE(b.IsValidImage());
    b.Attach(taken);
    EXPECT_EQ(b.m_bAttached, 1);
    b.Destroy();  // borrowed: not released
    ReleaseBitmapBlock(taken);
}

TEST(ObjImageCreate, CopyOfLargerHeaderKeepsItsPixelRows) {
    // A 108-byte header puts the rows 68 bytes further in; the copy must hold them.
    const int size = 108 + 4 * 2;
    auto* h = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(size));
    h->biSize = 108;
    h->biWidth = 1;
    h->biHeight = 2;
    h->biPlanes = 1;
    h->biBitCount = 32;
    // Rows are stored bottom-up, so byte 108 begins row 1 and byte 112 row 0. Looking for pixels
    // at byte 40 would read header fields instead.
    Bytes(h)[108] = 0x11;
    Bytes(h)[112] = 0x22;
    CKivObjImage image;
    ASSERT_TRUE(image.Create(h));
    EXPECT_EQ(image.GetPixelData(0, 1), 0x11u);
    EXPECT_EQ(image.GetPixelData(0, 0), 0x22u);
    // Create copied the block, so the test still owns its own.
    ReleaseBitmapBlock(h);
}

TEST(ObjImagePixels, EncodingsPerDepth) {
    CKivObjImage four(3, 1, 4);
    // The left pixel of a pair sits in the high half of the byte, so indices 0xA and 0x5 give
    // 0xA5.
    four.SetPixelData(0, 0, 0xA);
    four.SetPixelData(1, 0, 0x5);
    EXPECT_EQ(four.GetBits(0)[0], 0xA5);
    EXPECT_EQ(four.GetPixelData(1, 0), 0x5u);

    CKivObjImage one(9, 1, 1);
    one.SetPixelData(0, 0, 1);
    // Pixel 8 is the first of the second byte and uses its highest bit, as pixel 0 does in the
    // first byte.
    one.SetPixelData(8, 0, 1);
    EXPECT_EQ(one.GetBits(0)[0], 0x80);
    EXPECT_EQ(one.GetBits(0)[1], 0x80);
    one.SetPixelData(0, 0, 0);
    EXPECT_EQ(one.GetBits(0)[0], 0x00);

    BITMAPINFOHEADER* h = NewDib(2, 1, 24);
    unsigned char* row = Row(h, 0, 0);
    row[3] = 0x10;
    row[4] = 0x20;
    row[5] = 0x30;
    CKivObjImage rgb(h, 0);
    EXPECT_EQ(rgb.GetPixelData(1, 0), 0x302010u);
    // Only the low 24 bits are stored, as blue 0xDD, green 0xCC and red 0xBB. Writing all 32 bits
    // would put 0xAA into the blue byte of pixel 1.
    rgb.SetPixelData(0, 0, 0xAABBCCDD);
    EXPECT_EQ(row[0], 0xDD);
    EXPECT_EQ(row[2], 0xBB);
    EXPECT_EQ(row[3], 0x10);  // the neighbour is untouched

    CKivObjImage argb(1, 1, 32);
    argb.SetPixelData(0, 0, 0x80112233);
    EXPECT_EQ(argb.GetPixelData(0, 0), 0x80112233u);
    EXPECT_EQ(argb.GetBits(0)[3], 0x80);

    EXPECT_EQ(argb.GetPixelData(-1, 0), 0u);
    EXPECT_EQ(argb.GetPixelData(0, 1), 0u);
    argb.SetPixelData(1, 0, 0xFFFFFFFF);  // outside: nothing
}

TEST(ObjImagePixels, BitFieldTellsSixFiveFiveFromFiveFiveFive) {
    CKivObjImage plain(2, 2, 16);
    // The value returned is the green mask: five bits, 0x03E0, in the default layout and six bits,
    // 0x07E0, with 5-6-5 masks.
    EXPECT_EQ(plain.GetBitField(), 0x03E0u);
    BITMAPINFOHEADER* h = NewDib(2, 2, 16, 0, 3);
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(Bytes(h) + 40, masks, 12);
    CKivObjImage fields(h, 0);
    EXPECT_EQ(fields.GetBitField(), 0x07E0u);
    // The three masks count as the table here, so the rows start at byte 40 + 12 = 52.
    EXPECT_EQ(fields.CalcuPaletteSize(), 12);
    EXPECT_EQ(fields.GetMemStart(), Bytes(h) + 52);
    // 16-bit colours decode with the layout's rule: pure red in each layout.
    fields.SetPixelData(0, 0, 0xF800);
    plain.SetPixelData(0, 0, 0x7C00);
    EXPECT_EQ(fields.GetPixelColor(0, 0).rgbRed, 0xF8);
    EXPECT_EQ(plain.GetPixelColor(0, 0).rgbRed, 0xF8);
    EXPECT_EQ(plain.GetPixelColor(0, 0).rgbGreen, 0);
    // Writing a colour encodes one word and leaves the neighbour alone.
    plain.SetPixelData(1, 0, 0x1234);
    // RGBQUAD begins with blue, so this is pure blue: 0xFF cut to five bits is 0x001F.
    plain.SetPixelColor(0, 0, RGBQUAD{0xFF, 0, 0, 0});
    EXPECT_EQ(plain.GetPixelData(0, 0), 0x001Fu);
    EXPECT_EQ(plain.GetPixelData(1, 0), 0x1234u);
}

TEST(ObjImagePixels, ColourAccessClampsAndKeepsAlpha) {
    CKivObjImage image(3, 4, 32);
    image.SetPixelData(0, 3, 0x7F102030);
    // Colour reads move an outside position to the nearest pixel, so (-5, 7) means (0, 3).
    // GetPixelData answers 0 for such positions instead.
    const RGBQUAD c = image.GetPixelColor(-5, 4 + 3);
    EXPECT_EQ(c.rgbRed, 0x10);
    EXPECT_EQ(c.rgbGreen, 0x20);
    EXPECT_EQ(c.rgbBlue, 0x30);
    EXPECT_EQ(c.rgbReserved, 0);
    // The reserved value 200 is ignored: the pixel keeps its alpha 0x7F and takes only the three
    // colour bytes.
    image.SetPixelColor(0, 3, RGBQUAD{1, 2, 3, 200});
    EXPECT_EQ(image.GetPixelData(0, 3), 0x7F030201u);
    image.SetPixelColor(0, 3, 0x00AABBCCul);  // colour reference: red in the low byte
    EXPECT_EQ(image.GetPixelData(0, 3), 0x7FCCBBAAu);
}

TEST(ObjImagePixels, IndexAccessOnPaletteImages) {
    CKivObjImage image = Palettized(4, 2, 8, 0);
    RGBQUAD* pal = image.GetPalette();
    pal[5] = RGBQUAD{10, 20, 30, 99};
    image.SetPixelIndex(2, 1, 5);
    EXPECT_EQ(image.GetPixelIndex(2, 1), 5);
    EXPECT_EQ(image.BlindGetPixelIndex(2, 1), 5);
    EXPECT_EQ(image.GetPixelIndex(4, 1), 0);
    const RGBQUAD c = image.GetPixelColor(2, 1);
    EXPECT_EQ(c.rgbBlue, 10);
    EXPECT_EQ(c.rgbReserved, 0);  // forced to 0
    // The colour differs from entry 5 by 1 in red, while the other entries are black and much
    // further away.
    image.SetPixelColor(0, 0, RGBQUAD{10, 20, 31, 0});
    EXPECT_EQ(image.GetPixelIndex(0, 0), 5);  // nearest entry

    // Coordinates beyond 32 bits are outside, not wrapped onto pixel (2, 1).
    const long far = static_cast<long>((std::int64_t{1} << 32) + 2);
    // Where long has 32 bits the value wraps to 2 and is an ordinary column, so these checks apply
    // only where long is wider.
    if (far != 2) {
        image.SetPixelIndex(far, 1, 7);
        image.BlindSetPixelIndex(far, 1, 7);
        image.SetPixelColor(far, 1, RGBQUAD{0, 0, 0, 0});
        EXPECT_EQ(image.GetPixelIndex(2, 1), 5);
        EXPECT_EQ(image.GetPixelIndex(far, 1), 0);
    }

    CKivObjImage rgb(2, 2, 24);
    rgb.SetPixelIndex(0, 0, 3);  // no colour table: nothing
    EXPECT_EQ(rgb.GetPixelData(0, 0), 0u);
    EXPECT_EQ(rgb.GetPixelIndex(0, 0), 0);
}

TEST(ObjImagePixels, RowsLongerThanTwoGigabytesAreAddressedIn64Bits) {
    // The last pixel of each row lies more than 2^31 bytes into the row.
    for (const int bytesPerPixel : {2, 3, 4}) {
        // Eight pixels more than 2^31 bytes hold. At 4 bytes per pixel the last one starts at 2^31
        // + 28, an offset that a signed 32-bit product cannot represent.
        const int width = static_cast<int>((std::int64_t{1} << 31) / bytesPerPixel + 8);
        CKivObjImage image;
        if (!image.Create(width, 1, 8 * bytesPerPixel, 0)) GTEST_SKIP() << "no memory for the row";
        const int x = width - 1;
        unsigned char* p = image.GetMemStart() + static_cast<std::size_t>(x) * bytesPerPixel;
        p[0] = 0x01;
        p[1] = 0x02;
        if (bytesPerPixel > 2) p[2] = 0x03;
        const unsigned long expected = bytesPerPixel == 2 ? 0x0201u : 0x030201u;
        EXPECT_EQ(image.GetPixelData(x, 0), expected) << bytesPerPixel;
        const RGBQUAD c = image.GetPixelColor(x, 0);
        // At 16 bits the word is 0x0201; its low five bits are 1, and 1 << 3 gives 0x08. The
        // deeper formats return the stored byte 0x01.
        EXPECT_EQ(c.rgbBlue, bytesPerPixel == 2 ? 0x08 : 0x01) << bytesPerPixel;
    }
}

TEST(ObjImagePixels, IndexBeyondShortTableReadsBlack) {
    CKivObjImage image = Palettized(2, 1, 8, 2);
    image.GetPalette()[1] = RGBQUAD{9, 9, 9, 0};
    // Index 200 points far behind the two entries. Reading it as an address would fetch memory
    // outside the table, so the expected colour is black.
    image.SetPixelData(0, 0, 200);
    const RGBQUAD c = image.GetPixelColor(0, 0);
    EXPECT_EQ(c.rgbBlue + c.rgbGreen + c.rgbRed, 0);
}

TEST(ObjImagePalette, NearestIndexRules) {
    CKivObjImage image = Palettized(1, 1, 8, 0);
    RGBQUAD* pal = image.GetPalette();
    // Fills the table with white, so that only the three entries set below compete for the dark
    // colours searched.
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{255, 255, 255, 0};
    pal[3] = RGBQUAD{100, 100, 100, 0};
    pal[7] = RGBQUAD{100, 100, 100, 0};
    pal[20] = RGBQUAD{50, 50, 50, 0};
    EXPECT_EQ(image.GetNearestIndex(RGBQUAD{101, 100, 100, 0}), 3);  // lower index of equals
    EXPECT_EQ(image.GetNearestIndex(RGBQUAD{50, 50, 50, 0}), 20);
    // A count of 16 limits the search to entries 0 to 15. Entry 20 would match exactly but is out
    // of reach, so the nearer of the rest, entry 3, wins.
    image.GetImageBits()->biClrImportant = 16;
    EXPECT_EQ(image.GetNearestIndex(RGBQUAD{50, 50, 50, 0}), 3);
    image.GetImageBits()->biClrImportant = 1000;  // never searched past the table
    EXPECT_EQ(image.GetNearestIndex(RGBQUAD{50, 50, 50, 0}), 20);
    CKivObjImage rgb(1, 1, 24);
    EXPECT_EQ(rgb.GetNearestIndex(RGBQUAD{1, 2, 3, 0}), 0);
}

TEST(ObjImagePalette, GreyRampsAndIdentityCheck) {
    CKivObjImage four(2, 2, 4);
    four.SetGrayPalette();
    // Sixteen entries spread over 0 to 255 in steps of 255 / 15 = 17. Such a ramp still fails
    // IsGrayScale, which passes here for an 8-bit table whose entries equal their index.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(four.GetPalette()[i].rgbRed, 17 * i);
    EXPECT_FALSE(four.IsGrayScale());

    CKivObjImage eight(2, 2, 8);
    eight.GetPalette()[9].rgbReserved = 77;
    eight.SetGrayPalette();
    EXPECT_TRUE(eight.IsGrayScale());
    EXPECT_EQ(eight.GetPalette()[9].rgbReserved, 77);  // not touched
    // One channel off by one, 8 where entry 9 needs 9, is enough to fail the identity check.
    eight.GetPalette()[9].rgbBlue = 8;
    EXPECT_FALSE(eight.IsGrayScale());

    CKivObjImage single = Palettized(2, 2, 8, 1);
    single.SetGrayPalette();  // one entry: no step, no crash
    EXPECT_EQ(single.GetPalette()[0].rgbRed, 0);
    CKivObjImage rgb(2, 2, 24);
    EXPECT_FALSE(rgb.IsGrayScale());
}

TEST(ObjImagePalette, TableReadWriteAndCopy) {
    CKivObjImage image = Palettized(2, 2, 4, 4);
    const RGBQUAD in[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // Starting at entry 2 of 4, two of the three values fit. The call stores those and still
    // reports success.
    EXPECT_TRUE(image.SetColorTable(2, 3, in));  // only entries 2 and 3 exist
    RGBQUAD out[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {42, 42, 42, 42}};
    EXPECT_TRUE(image.GetColorTable(2, 3, out));
    EXPECT_EQ(out[0].rgbRed, 3);
    EXPECT_EQ(out[1].rgbReserved, 8);
    EXPECT_EQ(out[2].rgbBlue, 42);  // beyond the table: untouched
    EXPECT_FALSE(image.GetColorTable(-1, 1, out));
    EXPECT_FALSE(image.SetColorTable(0, 1, nullptr));

    // The arguments after the index run red, green, blue, reserved, the reverse of the colour
    // order in RGBQUAD.
    image.SetPaletteColor(1, 10, 20, 30, 40);
    const RGBQUAD c = image.GetPaletteColor(1);
    EXPECT_EQ(c.rgbRed, 10);
    EXPECT_EQ(c.rgbBlue, 30);
    EXPECT_EQ(c.rgbReserved, 40);
    EXPECT_EQ(image.GetPaletteColor(4).rgbRed, 0);
    EXPECT_EQ(image.GetPaletteSize(), 16u);

    CKivObjImage copy(2, 2, 4);
    // The depths match although the tables differ in length, 4 entries against 16, so the copy
    // goes ahead.
    copy.CopyPalette(image);
    EXPECT_EQ(copy.GetPalette()[1].rgbRed, 10);
    CKivObjImage eight(2, 2, 8);
    eight.CopyPalette(image);  // depths differ: nothing
    EXPECT_EQ(eight.GetPalette()[1].rgbRed, 0);
}

TEST(ObjImageGeometry, EmptyImageAnswersZeroAndBoundRectClips) {
    CKivObjImage empty;
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.GetPitch(), 0);
    EXPECT_EQ(empty.GetPaletteEntryCount(), 0);
    EXPECT_FALSE(empty.IsInside(0, 0));
    EXPECT_EQ(empty.GetBitField(), 0u);

    CKivObjImage image(10, 5, 24);
    RECT rc{-3, 2, 20, 4};
    image.BoundRect(rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.right, 10);
    EXPECT_EQ(rc.bottom, 4);
    RECT outside{20, 20, 30, 30};
    image.BoundRect(outside);
    // A rectangle without overlap becomes all zeros rather than one with its edges crossed.
    EXPECT_EQ(outside.left + outside.top + outside.right + outside.bottom, 0);
    // Column 3 at 3 bytes per pixel lies 9 bytes into its row.
    EXPECT_EQ(image.GetBits(3, 1), image.GetBits(1) + 9);
}

}  // namespace
