// Argument checks and row helpers shared by the frame functions.
#include "frames/FrameLayout.h"

#include <climits>

#include "common/NoThrow.h"

namespace KivImageTransform::frames {

// Every check comes before the first write to p, so a refused bitmap leaves p unchanged. On
// success p points into the caller's block, which must outlive it.
bool OpenPicture(const BITMAPINFOHEADER* h, Picture& p, DepthSet depths) {
    if (!h || h->biSize < 40 || h->biWidth <= 0 || h->biHeight <= 0) return false;
    // The support test runs first, so the shift is made only for depths it accepts. A 24-bit
    // picture then needs bit 24 set in depths.
    if (!dib::IsSupportedDepth(h->biBitCount) || !(depths & (DepthSet{1} << h->biBitCount))) return false;
    if (h->biCompression != 0 && !(h->biCompression == 3 && h->biBitCount == 16)) return false;
    // The table in Picture has room for 256 entries, so a palette picture declaring more is
    // refused before the copy below.
    if (h->biBitCount <= 8 && h->biClrUsed > 256) return false;
    if (dib::BlockSize(h) == 0 || h->biSize > 0x10000) return false;
    auto* header = const_cast<BITMAPINFOHEADER*>(h);
    p.header = header;
    p.bits = dib::Bytes(header) + dib::PixelOffset(h);
    p.stride = dib::Stride(h->biWidth, h->biBitCount);
    p.width = h->biWidth;
    p.height = h->biHeight;
    p.bitCount = h->biBitCount;
    p.entries = dib::PaletteEntries(h);
    // Clearing the whole table first makes indices past the declared entries read as black, also
    // when p held another picture before.
    std::memset(p.table, 0, sizeof p.table);
    std::memcpy(p.table, dib::Bytes(h) + h->biSize, 4 * static_cast<std::size_t>(p.entries));
    return true;
}

bool OpenMask(const BITMAPINFOHEADER* mask, int width, int height, MaskRows& m) {
    // The reset comes first, so both a null mask and a refused one leave m without rows and
    // Present() false.
    m = MaskRows{};
    if (!mask) return true;
    Picture p;
    if (!OpenPicture(mask, p, Depths({1})) || p.width != width || p.height != height) return false;
    m.bits = p.bits;
    m.stride = p.stride;
    m.height = p.height;
    return true;
}

BITMAPINFOHEADER* NewMask(int width, int height) {
    BITMAPINFOHEADER* m = CBitmapCreator::CreateDibImage(width, height, 1, 0);
    if (!m) return nullptr;
    auto* table = reinterpret_cast<RGBQUAD*>(dib::Bytes(m) + 40);
    table[1] = RGBQUAD{255, 255, 255, 0};
    return m;
}

BITMAPINFOHEADER* NewLike(const Picture& p, int width, int height) {
    const BITMAPINFOHEADER* src = p.header;
    const std::int64_t tableBytes = dib::ColorTableBytes(src);
    BITMAPINFOHEADER* h =
        dib::NewBlock(width, height, p.bitCount, tableBytes, p.bitCount <= 8 ? src->biClrUsed : 0);
    if (!h) return nullptr;
    h->biCompression = src->biCompression;
    // The source table starts after biSize bytes, but the new one starts at byte 40: a source with
    // a 124-byte header has its table moved from offset 124 to 40.
    std::memcpy(dib::Bytes(h) + 40, dib::Bytes(src) + src->biSize, static_cast<std::size_t>(tableBytes));
    return h;
}

void FillBits(unsigned char* row, int from, int to, bool value) {
    if (from >= to) return;
    const unsigned char fill = value ? 0xFF : 0x00;
    int x = from;
    // Single bits up to a byte boundary, then whole bytes, then the remaining bits. From 3 to 21,
    // bits 3 to 7 are set singly, wholeEnd is 16 so one byte is filled, and bits 16 to 20 follow
    // singly.
    for (; x < to && (x & 7); ++x) value ? SetBit(row, x) : ClearBit(row, x);
    const int wholeEnd = to & ~7;
    // Fails when the range ends inside its first byte: from 2 to 5, wholeEnd is 0 and the first
    // loop has already done everything.
    if (x < wholeEnd) {
        std::memset(row + (x >> 3), fill, static_cast<std::size_t>((wholeEnd - x) >> 3));
        x = wholeEnd;
    }
    for (; x < to; ++x) value ? SetBit(row, x) : ClearBit(row, x);
}

void CopyBits(const unsigned char* src, int sx, unsigned char* dst, int dx, int count) {
    // Whole bytes can be copied only when both columns start on a byte boundary. A count of 20
    // then copies two bytes and moves the last four bits singly, which keeps the other bits of the
    // final target byte.
    if (((sx | dx) & 7) == 0) {
        std::memcpy(dst + (dx >> 3), src + (sx >> 3), static_cast<std::size_t>(count >> 3));
        const int done = count & ~7;
        for (int i = done; i < count; ++i) GetBit(src, sx + i) ? SetBit(dst, dx + i) : ClearBit(dst, dx + i);
        return;
    }
    for (int i = 0; i < count; ++i) GetBit(src, sx + i) ? SetBit(dst, dx + i) : ClearBit(dst, dx + i);
}

void FillPixels(unsigned char* row, int from, int to, int bits, std::uint32_t value) {
    if (from >= to) return;
    const unsigned char b0 = static_cast<unsigned char>(value), b1 = static_cast<unsigned char>(value >> 8),
                        b2 = static_cast<unsigned char>(value >> 16);
    switch (bits) {
        case 1:
            FillBits(row, from, to, value & 1);
            return;
        case 8:
            std::memset(row + from, b0, static_cast<std::size_t>(to - from));
            return;
        case 16:
            for (unsigned char* p = row + 2 * std::size_t(from); p < row + 2 * std::size_t(to); p += 2)
                p[0] = b0, p[1] = b1;
            return;
        case 24:
            for (unsigned char* p = row + 3 * std::size_t(from); p < row + 3 * std::size_t(to); p += 3)
                p[0] = b0, p[1] = b1, p[2] = b2;
            return;
        case 32:
            for (unsigned char* p = row + 4 * std::size_t(from); p < row + 4 * std::size_t(to); p += 4)
                std::memcpy(p, &value, 4);
            return;
        default:
            // Reached for 4-bit rows, where two pixels share a byte and each must be written
            // without disturbing its neighbour.
            for (int x = from; x < to; ++x) PutPixelValue(row, x, bits, value);
    }
}

void CopyPixels(const unsigned char* src, int sx, unsigned char* dst, int dx, int count, int bits) {
    if (count <= 0) return;
    if (bits >= 8) {
        const std::size_t n = static_cast<std::size_t>(bits / 8);
        // memmove allows source and target to overlap within one row; the paths for smaller depths
        // copy forward pixel by pixel and do not.
        std::memmove(dst + dx * n, src + sx * n, count * n);
    } else if (bits == 1) {
        CopyBits(src, sx, dst, dx, count);
    } else {
        for (int i = 0; i < count; ++i) PutPixelValue(dst, dx + i, 4, PixelValue(src, sx + i, 4));
    }
}

bool RgbRows::Open(const Picture& p) {
    // Only the address is kept, so the picture must stay in place for as long as Read is called.
    m_picture = &p;
    using namespace KivPlatform::pixels;
    DibFormat src;
    src.bits = p.bitCount;
    src.colors = p.table;
    src.colorCount = p.bitCount <= 8 ? 1 << p.bitCount : 0;  // entries past the table are zero
    DibFormat dst;
    dst.bits = 24;
    return KivCommon::Completed([&] {
        m_line.resize(3 * static_cast<std::size_t>(p.width) + 4);
        m_converter.emplace(src, dst, p.width);
    });
}

const unsigned char* RgbRows::Read(int y) {
    // A 24-bit row is returned straight from the picture. Other depths share one line buffer, so
    // the next Read overwrites the previous result and comparing two frames takes two readers.
    if (m_picture->bitCount == 24) return m_picture->Row(y);
    m_converter->Convert(m_picture->Row(y), m_line.data());
    return m_line.data();
}

bool RegionRows::Open(HRGN region) {
    m_rects.clear();
    m_cursor = 0;
    if (!region || GetRgnBox(region, &m_box) == ERROR) return false;
    // The first call, without a buffer, only asks for the size in bytes; the second one fetches
    // the header and rectangles.
    const DWORD bytes = GetRegionData(region, 0, nullptr);
    if (bytes < sizeof(RGNDATAHEADER)) return false;
    std::vector<unsigned char> buffer;
    if (!KivCommon::TryResize(buffer, bytes)) return false;
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, bytes, data) == 0) return false;
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    return KivCommon::Completed([&] { m_rects.assign(rects, rects + data->rdh.nCount); });
}

void RegionRows::Row(int y, int left, int right, unsigned char* inside) {
    std::memset(inside, 0, static_cast<std::size_t>(right - left));
    while (m_cursor < m_rects.size() && m_rects[m_cursor].bottom <= y) ++m_cursor;
    // The cursor has passed rectangles ending at or above y for good, which is why rows must not
    // go backwards. The scan stops at the first rectangle starting below y, relying on their order
    // by top edge.
    for (std::size_t i = m_cursor; i < m_rects.size() && m_rects[i].top <= y; ++i) {
        const RECT& r = m_rects[i];
        if (r.bottom <= y) continue;
        // The rectangle is clipped to the asked columns: for columns 10 to 20, one spanning 5 to
        // 13 sets flags 0 to 2.
        const int from = std::max<int>(r.left, left), to = std::min<int>(r.right, right);
        if (from < to) std::memset(inside + (from - left), 1, static_cast<std::size_t>(to - from));
    }
}

CanvasRect FrameRect(const Picture& p, const POINT& offset) {
    // Widened to 64 bits before adding, so an offset near the int limit gives a true right or
    // bottom edge that FitsInt can then refuse.
    return CanvasRect{offset.x, offset.y, std::int64_t{offset.x} + p.width,
                      std::int64_t{offset.y} + p.height};
}

bool FitsInt(const CanvasRect& r) {
    auto fits = [](std::int64_t v) { return v >= INT_MIN && v <= INT_MAX; };
    // The width and height are checked as well as the edges: -2000000000 and 2000000000 both fit
    // an int, but their distance does not, and Width() casts it to int.
    return fits(r.left) && fits(r.top) && fits(r.right) && fits(r.bottom) && fits(r.right - r.left) &&
           fits(r.bottom - r.top);
}

CanvasRect UnionRect(const CanvasRect& a, const CanvasRect& b) {
    const CanvasRect u{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                       std::max(a.bottom, b.bottom)};
    return FitsInt(u) ? u : CanvasRect{};
}

bool PlacedFrame::Open(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, const POINT& offset) {
    // The picture is opened first because the mask is checked against its size.
    if (!OpenPicture(image, m_picture) || !OpenMask(mask, m_picture.width, m_picture.height, m_mask))
        return false;
    m_rect = FrameRect(m_picture, offset);
    return FitsInt(m_rect) && m_rgb.Open(m_picture);
}

}  // namespace KivImageTransform::frames
