// Making and copying packed bitmaps, and turning them into bitmap handles.
#include "KivImageTransform/BitmapCreator.h"

#include <cstring>

#include "image/DibLayout.h"

namespace KivImageTransform {

namespace {

using dib::AbsHeight;

// Sums head + stride * height through the shared overflow check. The result is 0 when the total
// does not fit, and CopyBlock turns that 0 into a null result.
std::size_t FitSize(std::int64_t head, std::int64_t stride, std::int64_t height) {
    return dib::CheckedBlockSize(head, 0, stride, height);
}

// The size test has to come before the allocation: AllocateBitmapBlock answers a zero-byte request
// with a real one-byte block, which would hide an overflow reported by FitSize. The caller owns
// the copy and frees it with ReleaseBitmapBlock.
BITMAPINFOHEADER* CopyBlock(const void* src, std::size_t size) {
    if (size == 0) return nullptr;
    auto* copy = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(size));
    if (copy) std::memcpy(copy, src, size);
    return copy;
}

}  // namespace

BITMAPINFOHEADER* CBitmapCreator::__CreateDibBlock(int width, int height, int bitCount, int clrUsed,
                                                   int extraTableBytes) {
    if (bitCount <= 0 || bitCount > 32) return nullptr;
    // Four bytes per entry, for clrUsed entries or the full 2^bitCount. A 4-bit image gets 64
    // bytes with clrUsed 0 and 40 bytes with clrUsed 10. The range check above keeps the shift
    // valid.
    const std::int64_t table =
        bitCount > 8 ? 0 : 4 * (clrUsed > 0 ? std::int64_t{clrUsed} : std::int64_t{1} << bitCount);
    if (width <= 0 || height <= 0) return nullptr;
    // The extra bytes enlarge the block but leave no trace in the header; ConvertDDBToDIB uses
    // them as room for three masks that the platform may write.
    return dib::NewBlock(width, height, bitCount, table + extraTableBytes,
                         clrUsed > 0 && bitCount <= 8 ? static_cast<DWORD>(clrUsed) : 0);
}

BITMAPINFOHEADER* CBitmapCreator::CreateDibImage(int width, int height, int bitCount, int clrUsed) {
    return __CreateDibBlock(width, height, bitCount, clrUsed, 0);
}

BITMAPINFOHEADER* CBitmapCreator::Clone(const BITMAPINFOHEADER* src) {
    // Blocks whose rows cannot be located, or whose copy would not hold a whole header,
    // are refused rather than read or handed out short.
    if (!src || src->biSize < 40 || src->biWidth <= 0 || src->biHeight == 0 ||
        !dib::IsSupportedDepth(src->biBitCount))
        return nullptr;
    // Everything before the pixels: the header at its own biSize, 12 bytes of masks for bit
    // fields, then the table. A 40-byte header with 256 entries gives 40 + 1024 = 1064.
    const std::int64_t head = std::int64_t{src->biSize} + (src->biCompression == 3 ? 12 : 0) +
                              (src->biBitCount <= 8 ? 4 * std::int64_t{dib::PaletteEntries(src)} : 0);
    return CopyBlock(src, FitSize(head, dib::Stride(src->biWidth, src->biBitCount), AbsHeight(src)));
}

BITMAPINFOHEADER* Clone(BITMAPINFOHEADER* src) { return CBitmapCreator::Clone(src); }

BITMAPINFOHEADER* CBitmapCreator::Clone32BitsDIB(BITMAPINFOHEADER* src) {
    if (!src || src->biBitCount != 32 || (src->biCompression != 0 && src->biCompression != 3)) return nullptr;
    // Widened before the sign is dropped, because the magnitude of INT32_MIN does not fit an int.
    const std::int64_t w = src->biWidth < 0 ? -std::int64_t{src->biWidth} : src->biWidth;
    const std::size_t pixelBytes = FitSize(0, 4 * w, AbsHeight(src));
    // A zero size means overflow only when both dimensions are non-zero; an image without pixels
    // also sums to 0.
    if (pixelBytes == 0 && w != 0 && AbsHeight(src) != 0) return nullptr;
    if (w > INT32_MAX || AbsHeight(src) > INT32_MAX) return nullptr;
    // Allocated from the magnitudes so that the stride comes out positive; the signed dimensions
    // are put back afterwards.
    BITMAPINFOHEADER* h = dib::NewBlock(static_cast<int>(w), static_cast<int>(AbsHeight(src)), 32, 0);
    if (!h) return nullptr;
    h->biWidth = src->biWidth;  // signs kept, as in the source
    h->biHeight = src->biHeight;
    const auto from = static_cast<std::size_t>(KivCommon::PixelOffsetAfterHeaderAndMasks(src));
    // The new header has biCompression 0 and no table, so the pixels go directly to byte 40
    // whatever preceded them in the source.
    std::memcpy(dib::Bytes(h) + 40, dib::Bytes(src) + from, pixelBytes);
    return h;
}

HBITMAP CBitmapCreator::BulidBitmap(BITMAPINFO* src) {
    if (!src) return nullptr;
    const BITMAPINFOHEADER* h = &src->bmiHeader;
    if (h->biSize < 40 || !dib::IsSupportedDepth(h->biBitCount)) return nullptr;
    const std::int64_t offset = h->biBitCount <= 8
                                    ? 40 + 4 * std::int64_t{dib::PaletteEntries(h)}
                                    : 40 + (h->biCompression == 3 ? 12 : 0) + 4 * std::int64_t{h->biClrUsed};
    // Only the header and table are copied, so biSize can be changed without touching the caller's
    // block. The pixels are still read from the source.
    BITMAPINFOHEADER* temp = CopyBlock(src, FitSize(offset, 0, 0));
    if (!temp) return nullptr;
    // The copy holds the table at byte 40; a larger biSize would send the platform
    // looking for it past the end of the copy.
    temp->biSize = 40;
    HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bitmap = CreateDIBitmap(dc, temp, CBM_INIT, dib::Bytes(h) + offset,
                                    reinterpret_cast<BITMAPINFO*>(temp), DIB_RGB_COLORS);
    // CreateDIBitmap has finished with the header and pixels by now. The caller owns the returned
    // handle and frees it with DeleteObject.
    ReleaseBitmapBlock(temp);
    DeleteDC(dc);
    return bitmap;
}

HBITMAP CBitmapCreator::Bulid32BitsBitmap(BITMAPINFO* src) {
    if (!src || !dib::IsSupportedDepth(src->bmiHeader.biBitCount)) return nullptr;
    const BITMAPINFOHEADER* h = &src->bmiHeader;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    // The sign of the height is kept, so a top-down source gives a top-down section.
    info.bmiHeader.biWidth = h->biWidth;
    info.bmiHeader.biHeight = h->biHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section) {
        const std::int64_t offset = std::int64_t{h->biSize} + (h->biCompression == 3 ? 12 : 0) +
                                    (h->biBitCount <= 8 ? 4 * std::int64_t{dib::PaletteEntries(h)} : 0);
        const UINT rows = static_cast<UINT>(h->biHeight < 0 ? -std::int64_t{h->biHeight} : h->biHeight);
        // A source the conversion refuses gives no bitmap rather than a black one.
        if (SetDIBits(dc, section, 0, rows, dib::Bytes(h) + offset, src, DIB_RGB_COLORS) == 0) {
            DeleteObject(section);
            section = nullptr;
        }
    }
    // The section was never selected into this context, as SetDIBits requires, and it outlives the
    // context.
    DeleteDC(dc);
    return section;
}

}  // namespace KivImageTransform
