// Pixel values, spans and block transfers on the selected bitmap.
#include "platform/DrawSurface.h"

#include <vector>

#include "KivImageTransform/PlatformDraw.h"
#include "common/NoThrow.h"
#include "platform/DrawObjects.h"

namespace KivPlatform::draw {

// Reads and writes pixels of the bitmap selected into a device context, from single pixels up to
// block transfers. The drawing calls wrap the context in a Surface, stop if it is not Ok, add the
// viewport origin to reach device coordinates, and clip through ForVisible. Colours pass through
// Encode into the bitmap's own pixel value and back through Decode, while SetDIBitsToDevice and
// BitBlt convert whole rows with a RowConverter and place them with PutRow. GetRowPixel and
// SetRowPixel hold the bit layouts: the leftmost pixel sits in a byte's highest bits, and wider
// values are stored low byte first.
std::uint32_t GetRowPixel(const BYTE* row, int x, int bits) {
    switch (bits) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4:
            return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
        case 8:
            return row[x];
        case 16:
            return row[2 * x] | (std::uint32_t{row[2 * x + 1]} << 8);
        case 24:
            return row[3 * x] | (std::uint32_t{row[3 * x + 1]} << 8) | (std::uint32_t{row[3 * x + 2]} << 16);
        default:
            return row[4 * x] | (std::uint32_t{row[4 * x + 1]} << 8) | (std::uint32_t{row[4 * x + 2]} << 16) |
                   (std::uint32_t{row[4 * x + 3]} << 24);
    }
}

void SetRowPixel(BYTE* row, int x, int bits, std::uint32_t v) {
    switch (bits) {
        case 1: {
            // For x = 3 the mask is 0x10; the other seven pixels of the byte are kept.
            const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<BYTE>(v & 1 ? row[x >> 3] | mask : row[x >> 3] & ~mask);
            return;
        }
        case 4: {
            const int shift = (x & 1) ? 0 : 4;
            row[x >> 1] = static_cast<BYTE>((row[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
            return;
        }
        case 8:
            row[x] = static_cast<BYTE>(v);
            return;
        case 16:
            row[2 * x] = static_cast<BYTE>(v);
            row[2 * x + 1] = static_cast<BYTE>(v >> 8);
            return;
        case 24:
            for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<BYTE>(v >> (8 * i));
            return;
        default:
            for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<BYTE>(v >> (8 * i));
    }
}

Surface::Surface(gdi::DC* dc) : dc_(dc) {
    // Display contexts and stock bitmaps are not taken as drawing targets. Encode, Decode and
    // FillSpan dereference bitmap_ without a check, so callers test Ok() first.
    if (dc && !dc->display && dc->bitmap && !dc->bitmap->stock) bitmap_ = dc->bitmap;
}

std::uint32_t Surface::Encode(COLORREF color) const {
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    const gdi::Bitmap& bm = *bitmap_;
    if (bm.bits <= 8) {
        // A colorCount of 0 means the whole table is searched.
        const int count = bm.colorCount > 0 ? bm.colorCount : static_cast<int>(bm.colors.size());
        return static_cast<std::uint32_t>(pixels::NearestColor(bm.colors.data(), count, r, g, b));
    }
    if (bm.bits == 16) {
        return bm.rgb565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                         : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    }
    // 24 and 32 bits: blue, green, red; drawing leaves 0 in the fourth byte.
    return static_cast<std::uint32_t>(b | (g << 8) | (r << 16));
}

COLORREF Surface::Decode(std::uint32_t v) const {
    const gdi::Bitmap& bm = *bitmap_;
    if (bm.bits <= 8) {
        // A stored index beyond the table reads as black.
        const RGBQUAD c = v < bm.colors.size() ? bm.colors[v] : RGBQUAD{0, 0, 0, 0};
        return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    if (bm.bits == 16) {
        // Repeating the top bits in the low ones spreads the range up to 255: 31 gives 248 | 7 =
        // 255, 16 gives 128 | 4 = 132, and 0 stays 0.
        auto widen5 = [](std::uint32_t c) { return static_cast<BYTE>((c << 3) | (c >> 2)); };
        auto widen6 = [](std::uint32_t c) { return static_cast<BYTE>((c << 2) | (c >> 4)); };
        return bm.rgb565 ? RGB(widen5(v >> 11 & 31), widen6(v >> 5 & 63), widen5(v & 31))
                         : RGB(widen5(v >> 10 & 31), widen5(v >> 5 & 31), widen5(v & 31));
    }
    return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
}

bool Surface::Visible(int x, int y) const {
    bool in = false;
    // The callback runs only for parts of the span that remain after clipping, here one pixel or
    // nothing.
    ForVisible(y, x, x + 1, [&](int, int) { in = true; });
    return in;
}

// Does no clipping of its own: the caller must pass a row and columns inside the bitmap, with x1
// exclusive.
void Surface::FillSpan(int y, int x0, int x1, std::uint32_t value) const {
    BYTE* row = Row(y);
    const int bits = bitmap_->bits;
    if (bits == 8) {
        std::fill(row + x0, row + x1, static_cast<BYTE>(value));
        return;
    }
    for (int x = x0; x < x1; ++x) SetRowPixel(row, x, bits, value);
}

void Surface::Paint(const detail::RegionData& shape, COLORREF color) const {
    // Encoded once for the whole shape, since a palette target needs a search of the colour table.
    const std::uint32_t value = Encode(color);
    for (const detail::RegionBand& band : shape.bands) {
        const int y0 = std::max<int>(band.top, 0), y1 = std::min<int>(band.bottom, bitmap_->height);
        for (int y = y0; y < y1; ++y) {
            // count is the number of x coordinates, not of spans: they come in pairs of start and
            // exclusive end. With first 10 and count 4 the spans are xs[10] to xs[11] and xs[12]
            // to xs[13].
            for (std::uint32_t s = 0; s < band.count; s += 2) {
                ForVisible(y, shape.xs[band.first + s], shape.xs[band.first + s + 1],
                           [&](int a, int b) { FillSpan(y, a, b, value); });
            }
        }
    }
}

namespace {

// Copies n pixels of a row already in the target format, starting at column sx,
// to device (x, y), inside the bitmap and clip.
void PutRow(const Surface& s, int x, int y, const BYTE* row, int sx, int n) {
    const int bits = s.Bitmap().bits;
    // Visible column a takes source column sx + a - x: with x = -3 and sx = 0, device column 0
    // shows source column 3.
    s.ForVisible(y, x, x + n, [&](int a, int b) {
        BYTE* dst = s.Row(y);
        if (bits >= 8) {
            const int bytes = bits / 8;
            std::copy(row + static_cast<std::size_t>(sx + a - x) * bytes,
                      row + static_cast<std::size_t>(sx + b - x) * bytes,
                      dst + static_cast<std::size_t>(a) * bytes);
            return;
        }
        // Pixels below 8 bits may sit at different bit positions in source and target, so they
        // move one at a time.
        for (int i = a; i < b; ++i) SetRowPixel(dst, i, bits, GetRowPixel(row, sx + i - x, bits));
    });
}

}  // namespace

}  // namespace KivPlatform::draw

namespace KivPlatform {

using draw::Surface;

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) noexcept {
    Surface s(gdi::Lookup<gdi::DC>(dc));
    if (!s.Ok()) return CLR_INVALID;
    x += s.Context().viewportOrg.x;
    y += s.Context().viewportOrg.y;
    if (!s.Visible(x, y)) return CLR_INVALID;
    const std::uint32_t v = s.Encode(color);
    s.FillSpan(y, x, x + 1, v);
    // Returns what the bitmap really holds: red 100 stored in 5 bits comes back as 99.
    return s.Decode(v);
}

COLORREF GetPixel(HDC dc, int x, int y) noexcept {
    Surface s(gdi::Lookup<gdi::DC>(dc));
    if (!s.Ok()) return CLR_INVALID;
    x += s.Context().viewportOrg.x;
    y += s.Context().viewportOrg.y;
    if (!s.Visible(x, y)) return CLR_INVALID;
    return s.Decode(draw::GetRowPixel(s.Row(y), x, s.Bitmap().bits));
}

int FillRect(HDC dc, const RECT* rc, HBRUSH brush) noexcept {
    Surface s(gdi::Lookup<gdi::DC>(dc));
    const draw::Brush* b = gdi::Lookup<draw::Brush>(brush);
    if (!s.Ok() || !rc || !b) return 0;
    // A hollow brush is a success that paints nothing.
    if (!b->visible) return 1;
    const POINT o = s.Context().viewportOrg;
    return KivCommon::NoThrow(0, [&] {
        detail::RegionData area;
        area.SetRect(RECT{rc->left + o.x, rc->top + o.y, rc->right + o.x, rc->bottom + o.y});
        s.Paint(area, b->color);
        return 1;
    });
}

namespace {

// Rows of a packed-bitmap image to draw: the buffer holds image rows
// [startScan, startScan + lines) counted from the bottom.
struct ImageRows {
    const BITMAPINFOHEADER& header;
    const BYTE* bits;
    UINT startScan;
    UINT lines;
};

// Draws image rows ySrc + h - 1 down to ySrc (from the bottom), columns from xSrc,
// at device (x, y). Memory is taken before the first row is drawn.
void DrawImageRows(const Surface& s, const ImageRows& image, int x, int y, DWORD h, int xSrc, int ySrc,
                   int cols) {
    const BITMAPINFOHEADER& hd = image.header;
    const std::int64_t stride = pixels::RowBytes(hd.biWidth, hd.biBitCount);
    const gdi::Bitmap& bm = s.Bitmap();
    // Rows are converted over their full width, so that columns can be picked from xSrc afterwards
    // without regard to bit offsets.
    pixels::RowConverter convert(pixels::FormatOf(&hd), bm.Format(), hd.biWidth);
    std::vector<BYTE> row(static_cast<std::size_t>(pixels::RowBytes(hd.biWidth, bm.bits)) + 4);
    for (DWORD j = 0; j < h; ++j) {
        // Image rows count upwards while device rows count downwards: with h = 3 and ySrc = 0, j =
        // 0 draws row 2 and j = 2 draws row 0. The 64-bit sum keeps a large h from wrapping.
        const std::int64_t fromBottom = std::int64_t{ySrc} + h - 1 - j;
        if (fromBottom < image.startScan || fromBottom >= std::int64_t{image.startScan} + image.lines ||
            fromBottom >= hd.biHeight) {
            continue;
        }
        const int dy = y + static_cast<int>(j);
        if (dy < 0 || dy >= bm.height) continue;
        convert.Convert(image.bits + stride * (fromBottom - image.startScan), row.data());
        draw::PutRow(s, x, dy, row.data(), xSrc, cols);
    }
}

// Copies the block [x1, x1 + cx) x [y1, y1 + cy) of the source bitmap (inside it)
// to device (x, y). Memory is taken before the first row is written.
void CopyBlock(const Surface& d, const gdi::Bitmap& sb, int x, int y, int cx, int cy, int x1, int y1) {
    const gdi::Bitmap& db = d.Bitmap();
    pixels::RowConverter convert(sb.Format(), db.Format(), sb.width);
    const std::size_t rowBytes = static_cast<std::size_t>(pixels::RowBytes(sb.width, db.bits)) + 4;
    // A copy within one bitmap reads every source row before writing.
    const bool same = &sb == &db;
    // Within one bitmap, moving a block down would overwrite rows still to be read, so all cy rows
    // are held; otherwise one row buffer is reused.
    std::vector<BYTE> rows(rowBytes * (same ? cy : 1));
    for (int j = 0; j < cy; ++j) {
        BYTE* row = rows.data() + (same ? rowBytes * j : 0);
        // y1 counts from the top, RowFromBottom from the bottom.
        convert.Convert(sb.RowFromBottom(sb.height - 1 - (y1 + j)), row);
        if (!same && y + j >= 0 && y + j < db.height) draw::PutRow(d, x, y + j, row, x1, cx);
    }
    for (int j = 0; same && j < cy; ++j) {
        if (y + j >= 0 && y + j < db.height) draw::PutRow(d, x, y + j, rows.data() + rowBytes * j, x1, cx);
    }
}

}  // namespace

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) noexcept {
    Surface s(gdi::Lookup<gdi::DC>(dc));
    if (!s.Ok() || !bits || !info || usage != DIB_RGB_COLORS || xSrc < 0) return 0;
    const BITMAPINFOHEADER& hd = info->bmiHeader;
    // A positive height is required, so only bottom-up images are drawn.
    if (hd.biSize < sizeof(BITMAPINFOHEADER) || hd.biWidth <= 0 || hd.biHeight <= 0 ||
        !pixels::IsSupportedBits(hd.biBitCount) ||
        (hd.biCompression != BI_RGB && !(hd.biCompression == BI_BITFIELDS && hd.biBitCount == 16))) {
        return 0;
    }
    // With biWidth 100, xSrc 90 and w 50, 10 columns remain. The result never exceeds biWidth, so
    // it fits an int.
    const int cols = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{hd.biWidth} - xSrc, 0, w));
    if (cols == 0) return static_cast<int>(lines);
    const POINT o = s.Context().viewportOrg;
    const ImageRows image{hd, static_cast<const BYTE*>(bits), startScan, lines};
    return KivCommon::NoThrow(0, [&] {
        DrawImageRows(s, image, x + o.x, y + o.y, h, xSrc, ySrc, cols);
        return static_cast<int>(lines);
    });
}

BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) noexcept {
    Surface d(gdi::Lookup<gdi::DC>(dst));
    gdi::DC* sdc = gdi::Lookup<gdi::DC>(src);
    if (!d.Ok() || !sdc || !sdc->bitmap || rop != SRCCOPY || cx < 0 || cy < 0) return FALSE;
    const gdi::Bitmap& sb = *sdc->bitmap;
    x += d.Context().viewportOrg.x;
    y += d.Context().viewportOrg.y;
    x1 += sdc->viewportOrg.x;
    y1 += sdc->viewportOrg.y;
    // Keep the source block inside the source bitmap.
    if (x1 < 0) {
        // Cutting on the left moves the target along: x1 = -3, x = 5, cx = 10 become 0, 8 and 7.
        x -= x1;
        cx += x1;
        x1 = 0;
    }
    if (y1 < 0) {
        y -= y1;
        cy += y1;
        y1 = 0;
    }
    cx = std::min(cx, sb.width - x1);
    cy = std::min(cy, sb.height - y1);
    // A block wholly outside the source is a success with nothing copied.
    if (cx <= 0 || cy <= 0) return TRUE;
    return KivCommon::NoThrow(FALSE, [&] {
        CopyBlock(d, sb, x, y, cx, cy, x1, y1);
        return TRUE;
    });
}

}  // namespace KivPlatform
