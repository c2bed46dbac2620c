// Global memory blocks and the clipboard that owns them.
#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"

namespace {

using namespace KivPlatform;

TEST(GlobalMemory, ZeroFillsCountsLocksAndRefusesFreedBlocks) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 64u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0) << i;
    // A second lock yields the same address and raises the count to two, which is why two unlocks
    // follow.
    EXPECT_EQ(GlobalLock(block), bytes);
    EXPECT_TRUE(GlobalUnlock(block));   // still locked once
    EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);
    // GlobalFree returns null on success and the handle itself on failure, so the second call
    // reports a refusal.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalLock(block), nullptr);
}

// Returns an unlocked 4-byte block filled with value. The caller owns it until SetClipboardData
// succeeds and the clipboard takes it over.
HGLOBAL BlockWith(unsigned char value) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memset(GlobalLock(block), value, 4);
    GlobalUnlock(block);
    return block;
}

TEST(Clipboard, OwnsReplacesAndReleasesItsData) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard is already open, so opening it again fails, even for the same null owner.
    EXPECT_FALSE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL first = BlockWith(1);
    HGLOBAL second = BlockWith(2);
    EXPECT_EQ(SetClipboardData(CF_DIB, first), first);
    EXPECT_EQ(SetClipboardData(CF_DIB, second), second);
    EXPECT_EQ(GlobalSize(first), 0u);  // replaced data is released
    LOGPALETTE pal{0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE palette = CreatePalette(&pal);
    EXPECT_EQ(SetClipboardData(CF_PALETTE, palette), palette);
    EXPECT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);  // reading needs the clipboard open
    // The refused call must leave the stored data alone; the read after reopening still finds
    // second.
    EXPECT_EQ(SetClipboardData(CF_DIB, second), nullptr);

    ASSERT_TRUE(OpenClipboard(nullptr));
    auto data = static_cast<HGLOBAL>(GetClipboardData(CF_DIB));
    ASSERT_EQ(data, second);
    // Checks the last of the four bytes that BlockWith filled.
    EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(data))[3], 2);
    GlobalUnlock(data);
    EXPECT_TRUE(EmptyClipboard());
    // Emptying releases the block as well as the palette, so neither handle may be used or freed
    // by the test afterwards.
    EXPECT_EQ(GlobalSize(second), 0u);
    WORD n = 0;
    EXPECT_EQ(GetObjectW(palette, sizeof n, &n), 0);  // the palette was deleted
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
}

}  // namespace
