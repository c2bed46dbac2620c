// Row access to 32-bit packed bitmaps (header, optional masks, bottom-up rows).
#pragma once

#include <cstddef>
#include <cstdint>

#include "KivImageTransform/PlatformTypes.h"
#include "common/DibLayout.h"

namespace KivVecLib::detail {

struct Dib32 {
    unsigned char* bits = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    bool topDown = false;

    unsigned char* Row(int y) const {
        return bits + stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
    }
    unsigned char* Pixel(int x, int y) const { return Row(y) + 4 * static_cast<std::size_t>(x); }
};

// False unless the bitmap is a 32-bit packed bitmap with a positive size (a height
// of INT32_MIN has no positive counterpart).
inline bool View32(const KivPlatform::BITMAPINFOHEADER* h, Dib32& out) noexcept {
    if (!h || h->biBitCount != 32 || h->biWidth <= 0 || h->biHeight == 0 || h->biHeight == INT32_MIN ||
        h->biSize < 40)
        return false;
    out.width = h->biWidth;
    out.topDown = h->biHeight < 0;
    out.height = out.topDown ? -h->biHeight : h->biHeight;
    out.stride = static_cast<std::size_t>(KivCommon::Stride(out.width, 32));
    out.bits = reinterpret_cast<unsigned char*>(const_cast<KivPlatform::BITMAPINFOHEADER*>(h)) +
               KivCommon::PixelOffsetAfterHeaderAndMasks(h);
    return true;
}

}  // namespace KivVecLib::detail
