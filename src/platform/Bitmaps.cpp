// Bitmap handles: device-dependent bitmaps and bitmap sections, and the transfer of
// their pixels to and from packed-bitmap descriptions.
#include <algorithm>
#include <cstring>

#include "common/NoThrow.h"
#include "platform/GdiObjects.h"

namespace KivPlatform {

using namespace gdi;

namespace {

// A null context stands for the display; any other handle must be a live context.
bool ContextOk(HDC dc) { return !dc || Lookup<DC>(dc) != nullptr; }

// A negative height, meaning rows stored top first, is accepted. INT32_MIN is refused because
// AbsHeight could not negate it without overflow. Colour masks are accepted only from 16 bits up.
bool DescriptionOk(const BITMAPINFOHEADER* h) {
    return h && h->biSize >= sizeof(BITMAPINFOHEADER) && h->biWidth > 0 && h->biHeight != 0 &&
           h->biHeight != INT32_MIN && pixels::IsSupportedBits(h->biBitCount) &&
           (h->biCompression == BI_RGB || (h->biCompression == BI_BITFIELDS && h->biBitCount >= 16));
}

int AbsHeight(const BITMAPINFOHEADER* h) { return h->biHeight < 0 ? -h->biHeight : h->biHeight; }

// Copies the colour table (or the 5-6-5 choice) of a description into a bitmap.
void TakeFormat(Bitmap* b, const BITMAPINFOHEADER* h) {
    const pixels::DibFormat f = pixels::FormatOf(h);
    b->rgb565 = b->bits == 16 && f.rgb565;
    if (b->bits > 8) return;
    // The count is limited to the bitmap's own table, so a longer table in the description can't
    // write past its end.
    b->colorCount = std::min(f.colorCount, static_cast<int>(b->colors.size()));
    std::copy_n(f.colors, b->colorCount, b->colors.begin());
}

// Size comes from one description, depth and colours from the other, as CreateDIBitmap allows them
// to differ. Gives null when no bitmap could be made.
Bitmap* BitmapFor(const BITMAPINFOHEADER* geometry, const BITMAPINFOHEADER* format, bool topDown) {
    Bitmap* b = NewBitmap(geometry->biWidth, AbsHeight(geometry), format->biBitCount, topDown);
    if (b) TakeFormat(b, format);
    return b;
}

// Rows [start, start + lines) of the bitmap, clipped to both heights.
struct Band {
    int first = 0;
    int rows = 0;
};

Band ClipBand(const Bitmap* b, const BITMAPINFOHEADER* h, UINT start, UINT lines) {
    const int height = std::min(b->height, AbsHeight(h));
    // This test must come before the subtraction below, which is unsigned and would wrap for a
    // start beyond the height. For heights 100 and 80, start 70 and 20 lines, the band is 10 rows
    // from row 70.
    if (start >= static_cast<UINT>(height)) return {};
    return Band{static_cast<int>(start), static_cast<int>(std::min<UINT>(lines, height - start))};
}

// The first buffer row of a band (the band's bottom row) and the step upwards.
BYTE* BufferBottom(BYTE* bits, const BITMAPINFOHEADER* h, int rows, std::ptrdiff_t& step) {
    // The buffer holds only the rows of the band, not the whole image. In a top-down buffer the
    // bottom row comes last: with 5 rows of 32 bytes it starts at byte 128 and the step is -32.
    // Callers must have ruled out an empty band.
    const std::int64_t stride = pixels::RowBytes(h->biWidth, h->biBitCount);
    if (h->biHeight > 0) {
        step = stride;
        return bits;
    }
    step = -stride;
    return bits + stride * (rows - 1);
}

// Writes the colour table or masks that a description of the asked depth gets.
void FillColorTable(const Bitmap* b, BITMAPINFOHEADER* h) {
    // The table starts right after the header, at biSize, so the caller's block must have room
    // there for the colours or the three masks.
    BYTE* table = reinterpret_cast<BYTE*>(h) + h->biSize;
    if (h->biBitCount <= 8) {
        const int n = pixels::FormatOf(h).colorCount;
        // Colours are the bitmap's own only if the depths match; otherwise the standard ones are
        // used. Entries beyond the source table become black.
        const bool own = h->biBitCount == b->bits;
        const std::span<const RGBQUAD> standard = StandardColors(h->biBitCount);
        auto* out = reinterpret_cast<RGBQUAD*>(table);
        for (int i = 0; i < n; ++i) {
            if (own)
                out[i] = i < b->colorCount ? b->colors[i] : RGBQUAD{0, 0, 0, 0};
            else
                out[i] = i < static_cast<int>(standard.size()) ? standard[i] : RGBQUAD{0, 0, 0, 0};
        }
        return;
    }
    if (h->biBitCount != 16) return;
    // A 5-6-5 bitmap turns the caller's header to BI_BITFIELDS even if it asked for BI_RGB, since
    // the masks are what tell the two 16-bit layouts apart. Other bitmaps get 5-5-5 masks, and
    // only when masks were asked for.
    if (b->bits == 16 && b->rgb565) h->biCompression = BI_BITFIELDS;
    if (h->biCompression != BI_BITFIELDS) return;
    const bool is565 = b->bits == 16 && b->rgb565;
    const DWORD masks[3] = {is565 ? 0xF800u : 0x7C00u, is565 ? 0x07E0u : 0x03E0u, 0x001Fu};
    std::memcpy(table, masks, sizeof masks);
}

void FillHeader(const Bitmap* b, BITMAPINFOHEADER* h) {
    h->biWidth = b->width;
    // The positive height describes the rows as bottom first, however the bitmap stores them.
    h->biHeight = b->height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(b->bits);
    h->biCompression = b->bits == 16 && b->rgb565 ? BI_BITFIELDS : BI_RGB;
    h->biSizeImage = static_cast<DWORD>(b->stride * b->height);
    h->biXPelsPerMeter = 0;
    h->biYPelsPerMeter = 0;
    h->biClrUsed = 0;
    h->biClrImportant = 0;
}

// Gives null unless the context holds a bitmap section of at most 8 bits, which makes both
// colour-table functions below return 0.
Bitmap* SelectedSection(HDC dc) {
    const DC* d = Lookup<DC>(dc);
    if (!d || !d->bitmap || !d->bitmap->section || d->bitmap->bits > 8) return nullptr;
    return d->bitmap;
}

}  // namespace

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) noexcept {
    const BITMAPINFOHEADER* format = info ? &info->bmiHeader : header;
    // The header's size is checked separately because, when info is given, DescriptionOk looks at
    // info's header instead.
    if (!ContextOk(dc) || usage != DIB_RGB_COLORS || !header || !DescriptionOk(format) ||
        header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN)
        return nullptr;
    if ((init & CBM_INIT) && (!bits || !info)) return nullptr;
    Bitmap* b = BitmapFor(header, format, false);
    if (!b) return nullptr;
    auto handle = ToHandle<HBITMAP>(b);
    // If no row could be set, the new bitmap is destroyed, so a caller never receives a handle
    // without the pixels it asked for.
    if ((init & CBM_INIT) && SetDIBits(dc, handle, 0, static_cast<UINT>(b->height), bits, info, usage) == 0) {
        Destroy(b);
        return nullptr;
    }
    return handle;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) noexcept {
    // Cleared before the checks so that each failure leaves a null pointer behind.
    if (bits) *bits = nullptr;
    if (!ContextOk(dc) || !info || usage != DIB_RGB_COLORS || section || !DescriptionOk(&info->bmiHeader))
        return nullptr;
    // A negative height is kept as top-down storage because the caller reads and writes these
    // pixels directly.
    Bitmap* b = BitmapFor(&info->bmiHeader, &info->bmiHeader, info->bmiHeader.biHeight < 0);
    if (!b) return nullptr;
    b->section = true;
    // The bitmap owns this memory, so the pointer must not be freed by the caller or used after
    // the bitmap is gone.
    if (bits) *bits = b->pixels.get();
    return ToHandle<HBITMAP>(b);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) noexcept {
    const DC* d = Lookup<DC>(dc);
    // A null context means the display and leads to 32 bits, while a handle that is not a live
    // context fails.
    if (dc && !d) return nullptr;
    // A memory context still holding its stock 1x1 bitmap makes monochrome
    // bitmaps, as on the platform; the display makes 32-bit ones.
    const Bitmap* like = d && d->bitmap && (!d->bitmap->stock || !d->display) ? d->bitmap : nullptr;
    Bitmap* b = NewBitmap(width, height, like ? like->bits : 32, false);
    if (b && like) {
        std::copy(like->colors.begin(), like->colors.end(), b->colors.begin());  // same depth
        b->colorCount = like->colorCount;
        b->rgb565 = like->rgb565;
    }
    return ToHandle<HBITMAP>(b);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) noexcept {
    if (planes != 1 || bitCount > 32) return nullptr;
    Bitmap* b = NewBitmap(width, height, static_cast<int>(bitCount), false);
    if (!b) return nullptr;
    const std::span<const RGBQUAD> standard = StandardColors(b->bits);
    std::copy(standard.begin(), standard.end(), b->colors.begin());
    b->colorCount = static_cast<int>(standard.size());
    if (bits) {
        // Source rows are padded to 2 bytes here: three 24-bit pixels take 9 bytes, so the next
        // row starts at byte 10. They come top first, so row 0 goes to height - 1 counted from the
        // bottom.
        const std::int64_t srcStride = pixels::RowBytes(width, b->bits, 2);
        const auto* src = static_cast<const BYTE*>(bits);
        for (int y = 0; y < height; ++y)
            std::memcpy(b->RowFromBottom(height - 1 - y), src + srcStride * y,
                        static_cast<std::size_t>(srcStride));
    }
    return ToHandle<HBITMAP>(b);
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) noexcept {
    Bitmap* b = Lookup<Bitmap>(bitmap);
    if (!ContextOk(dc) || !b || !bits || !info || usage != DIB_RGB_COLORS || !DescriptionOk(&info->bmiHeader))
        return 0;
    const BITMAPINFOHEADER* h = &info->bmiHeader;
    const Band band = ClipBand(b, h, start, lines);
    if (band.rows == 0) return 0;
    std::ptrdiff_t step = 0;
    // The cast only lets BufferBottom serve both directions; the source is not written to.
    const BYTE* src = BufferBottom(const_cast<BYTE*>(static_cast<const BYTE*>(bits)), h, band.rows, step);
    // The converter takes its memory before the first row is written.
    return KivCommon::NoThrow(0, [&] {
        // Only the columns both sides have are converted; bitmap columns beyond the description's
        // width keep their pixels.
        pixels::ConvertRows(pixels::FormatOf(h), src, step, b->Format(), b->RowFromBottom(band.first),
                            b->UpStep(), std::min(b->width, static_cast<int>(h->biWidth)), band.rows);
        return band.rows;
    });
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) noexcept {
    const Bitmap* b = Lookup<Bitmap>(bitmap);
    if (!ContextOk(dc) || !b || !info || usage != DIB_RGB_COLORS ||
        info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER* h = &info->bmiHeader;
    // A depth of zero asks for the bitmap's description only, so passing a pixel buffer with it is
    // refused. No colour table is written in this case.
    if (h->biBitCount == 0) {
        if (bits) return 0;
        FillHeader(b, h);
        return 1;
    }
    if (!DescriptionOk(h)) return 0;
    // Must come before the conversion: it may change the header's compression and fills the
    // colours or masks, and FormatOf reads that same header below.
    FillColorTable(b, h);
    const Band band = ClipBand(b, h, start, lines);
    // Without a buffer only the table was wanted, and at least 1 is returned so that an empty band
    // doesn't look like a failure.
    if (!bits) return std::max(band.rows, 1);
    if (band.rows == 0) return 0;
    std::ptrdiff_t step = 0;
    BYTE* dst = BufferBottom(static_cast<BYTE*>(bits), h, band.rows, step);
    return KivCommon::NoThrow(0, [&] {
        pixels::ConvertRows(b->Format(), b->RowFromBottom(band.first), b->UpStep(), pixels::FormatOf(h), dst,
                            step, std::min(b->width, static_cast<int>(h->biWidth)), band.rows);
        return band.rows;
    });
}

UINT SetDIBColorTable(HDC dc, UINT first, UINT count, const RGBQUAD* colors) noexcept {
    Bitmap* b = SelectedSection(dc);
    // The limit is the room in the table, not the colours in use, so a call may extend the table.
    if (!b || !colors || first >= b->colors.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - first);
    std::copy_n(colors, n, b->colors.begin() + first);
    // The count grows but never shrinks: with 16 colours in use, setting 4 from index 20 makes it
    // 24, and entries 16 to 19 then count with whatever they held.
    b->colorCount = std::max(b->colorCount, static_cast<int>(first + n));
    return n;
}

UINT GetDIBColorTable(HDC dc, UINT first, UINT count, RGBQUAD* colors) noexcept {
    const Bitmap* b = SelectedSection(dc);
    if (!b || !colors || first >= static_cast<UINT>(b->colorCount)) return 0;
    // Reading stops at the colours in use: with 16 of them, asking for 20 from index 10 returns 6.
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colorCount) - first);
    std::copy_n(b->colors.begin() + first, n, colors);
    return n;
}

}  // namespace KivPlatform
