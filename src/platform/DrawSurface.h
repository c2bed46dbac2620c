// The bitmap selected into a memory context, as a drawing target: colours in
// the bitmap's own pixel format, spans clipped to the bitmap and the clip region.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/GdiObjects.h"
#include "platform/RegionData.h"

namespace KivPlatform::draw {

// Pixel value x of a row in a packed format of `bits` per pixel.
std::uint32_t GetRowPixel(const BYTE* row, int x, int bits);
void SetRowPixel(BYTE* row, int x, int bits, std::uint32_t v);

class Surface {
public:
    // No target (Ok() false) for display contexts and the stock bitmap.
    explicit Surface(gdi::DC* dc);
    bool Ok() const { return bitmap_ != nullptr; }
    const gdi::DC& Context() const { return *dc_; }
    const gdi::Bitmap& Bitmap() const { return *bitmap_; }

    std::uint32_t Encode(COLORREF color) const;
    COLORREF Decode(std::uint32_t value) const;
    BYTE* Row(int y) const { return bitmap_->RowFromBottom(bitmap_->height - 1 - y); }
    bool Visible(int x, int y) const;

    // Calls fn(x0, x1) for the parts of device row y, columns [x0, x1), that lie
    // in the bitmap and the clip.
    template <class Fn>
    void ForVisible(int y, int x0, int x1, Fn&& fn) const;
    // Paints a pixel set given in device coordinates.
    void Paint(const detail::RegionData& shape, COLORREF color) const;
    void FillSpan(int y, int x0, int x1, std::uint32_t value) const;

private:
    gdi::DC* dc_;
    gdi::Bitmap* bitmap_ = nullptr;
};

template <class Fn>
void Surface::ForVisible(int y, int x0, int x1, Fn&& fn) const {
    if (y < 0 || y >= bitmap_->height) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, bitmap_->width);
    if (x0 >= x1) return;
    if (!dc_->clipped) {
        fn(x0, x1);
        return;
    }
    const detail::RegionData& clip = dc_->clip;
    const std::size_t k = clip.FirstBandBelow(y);
    if (k == clip.bands.size() || clip.bands[k].top > y) return;
    const detail::RegionBand& band = clip.bands[k];
    for (std::uint32_t s = 0; s < band.count; s += 2) {
        const int a = std::max<int>(x0, clip.xs[band.first + s]);
        const int b = std::min<int>(x1, clip.xs[band.first + s + 1]);
        if (a < b) fn(a, b);
    }
}

}  // namespace KivPlatform::draw
