// Blocks of the image layer: sizes and new zero-filled blocks, over the layout rules
// of common/DibLayout.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KivImageTransform/Allocation.h"
#include "KivImageTransform/PlatformTypes.h"
#include "common/DibLayout.h"

namespace KivImageTransform::dib {

using KivPlatform::BITMAPINFOHEADER;
using KivPlatform::DWORD;
using KivPlatform::WORD;

using KivCommon::AbsHeight;
using KivCommon::Bytes;
using KivCommon::CheckedBlockSize;
using KivCommon::ColorTableBytes;
using KivCommon::IsSupportedDepth;
using KivCommon::PaletteEntries;
using KivCommon::Stride;

// Offset of the first pixel byte (bottom row): the image object's rule.
inline std::int64_t PixelOffset(const BITMAPINFOHEADER* h) { return KivCommon::PixelOffsetAfterHeader(h); }

// 40 + colour table + stride * |height|; 0 when it would not fit a size_t.
inline std::size_t BlockSize(const BITMAPINFOHEADER* h) {
    if (!h) return 0;
    return CheckedBlockSize(KivCommon::kFixedHeaderBytes, ColorTableBytes(h),
                            Stride(h->biWidth, h->biBitCount), AbsHeight(h));
}

// A zero-filled block of 40 + tableBytes + stride * height bytes whose header has
// biSize 40, the given size and depth, one plane and biClrUsed = clrUsed; every other
// field is 0. Null when the size does not fit or the allocation fails.
inline BITMAPINFOHEADER* NewBlock(int width, int height, int bits, std::int64_t tableBytes,
                                  DWORD clrUsed = 0) {
    const std::size_t size = CheckedBlockSize(KivCommon::kFixedHeaderBytes, tableBytes, Stride(width, bits),
                                              height < 0 ? -std::int64_t{height} : height);
    if (size == 0) return nullptr;
    auto* h = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(size));
    if (!h) return nullptr;
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bits);
    h->biClrUsed = clrUsed;
    return h;
}

}  // namespace KivImageTransform::dib
