// The image object over a packed block from outside. The input's first 40 bytes are
// the header; the block is exactly as large as that header says (biSize + colour
// table + stride x height) and filled with the rest of the input. Create copies such
// a block exactly when the header is one the library handles, Attach borrows it, and
// both read every pixel as the layout rules place it; the block operations keep
// within it.
#include <KivImageTransform/KivImageTransform.h>

#include <algorithm>
#include <vector>

#include "FuzzSupport.h"

namespace {

using namespace KivImageTransform;

// The layout computed from the header alone, in 64 bits.
struct Layout {
    std::int64_t entries = 0, table = 0, stride = 0, pixelsAt = 0, size = 0;
};

// False when the header's block would be too large to be worth building.
bool LayoutOf(const BITMAPINFOHEADER& h, Layout& l) {
    if (h.biSize < 40 || h.biSize > 4096 || h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > 4096 ||
        h.biHeight > 4096 || h.biBitCount == 0 || h.biBitCount > 32 || h.biClrUsed > 4096) {
        return false;
    }
    const int bits = h.biBitCount;
    l.entries = bits <= 8 ? (h.biClrUsed ? std::int64_t{h.biClrUsed} : std::int64_t{1} << bits) : 0;
    l.table = bits == 16 && h.biCompression == 3 ? 12 : 4 * l.entries;
    l.stride = ((std::int64_t{h.biWidth} * bits + 31) / 32) * 4;
    l.pixelsAt = std::int64_t{h.biSize} + l.table;
    l.size = l.pixelsAt + l.stride * h.biHeight;
    return l.size <= (1 << 16) && std::int64_t{h.biWidth} * h.biHeight <= 4096;
}

bool Handled(const BITMAPINFOHEADER& h) {
    const int b = h.biBitCount;
    return (b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) &&
           (h.biCompression == 0 || h.biCompression == 3);
}

// Pixel (x, y) read from the bytes, where the packed bitmap rules place it.
unsigned long PixelOf(const unsigned char* block, const BITMAPINFOHEADER& h, const Layout& l, int x, int y) {
    const unsigned char* row = block + l.pixelsAt + (std::int64_t{h.biHeight} - 1 - y) * l.stride;
    switch (h.biBitCount) {
        case 1:
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4:
            return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        case 8:
            return row[x];
        case 16:
            return row[2 * x] | (row[2 * x + 1] << 8);
        case 24:
            return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<unsigned long>(row[3 * x + 2]) << 16);
        default:
            return row[4 * x] | (row[4 * x + 1] << 8) | (static_cast<unsigned long>(row[4 * x + 2]) << 16) |
                   (static_cast<unsigned long>(row[4 * x + 3]) << 24);
    }
}

// Every accessor of `image` (over `block`) against the bytes.
void CheckReads(CKivObjImage& image, const unsigned char* block, const BITMAPINFOHEADER& h, const Layout& l) {
    KIV_FUZZ_CHECK(image.Width() == h.biWidth && image.Height() == h.biHeight);
    KIV_FUZZ_CHECK(image.ColorBits() == h.biBitCount && image.GetPitch() == l.stride);
    KIV_FUZZ_CHECK(image.GetPaletteEntryCount() == l.entries && image.CalcuPaletteSize() == l.table);
    const auto* start = reinterpret_cast<const unsigned char*>(image.GetImageBits());
    KIV_FUZZ_CHECK(image.GetMemStart() == start + l.pixelsAt);
    const auto* table = reinterpret_cast<const RGBQUAD*>(block + 40);
    for (int y = 0; y < h.biHeight; ++y) {
        KIV_FUZZ_CHECK(image.GetBits(y) ==
                       start + l.pixelsAt + (std::int64_t{h.biHeight} - 1 - y) * l.stride);
        for (int x = 0; x < h.biWidth; ++x) {
            const unsigned long v = PixelOf(block, h, l, x, y);
            KIV_FUZZ_CHECK(image.GetPixelData(x, y) == v);
            const RGBQUAD c = image.GetPixelColor(x, y);
            if (h.biBitCount <= 8) {
                const RGBQUAD want =
                    v < static_cast<unsigned long>(l.entries) ? table[v] : RGBQUAD{0, 0, 0, 0};
                KIV_FUZZ_CHECK(c.rgbBlue == want.rgbBlue && c.rgbGreen == want.rgbGreen &&
                               c.rgbRed == want.rgbRed && c.rgbReserved == 0);
                KIV_FUZZ_CHECK(image.GetPixelIndex(x, y) == v);
            } else if (h.biBitCount >= 24) {
                KIV_FUZZ_CHECK(c.rgbBlue == (v & 0xFF) && c.rgbGreen == ((v >> 8) & 0xFF) &&
                               c.rgbRed == ((v >> 16) & 0xFF) && c.rgbReserved == 0);
            }
        }
    }
    KIV_FUZZ_CHECK(image.GetPixelData(-1, 0) == 0 && image.GetPixelData(h.biWidth, h.biHeight - 1) == 0);
}

// Block operations on an owned copy: results stay consistent with the source.
void CheckOperations(const CKivObjImage& source, kivfuzz::ByteReader& in) {
    RECT rc{in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()};
    CKivObjImage sub;
    if (source.GetSubBlock(&sub, rc)) {
        RECT inside = rc;
        source.BoundRect(inside);
        KIV_FUZZ_CHECK(sub.Width() == inside.right - inside.left &&
                       sub.Height() == inside.bottom - inside.top);
        for (int y = 0; y < sub.Height(); ++y)
            for (int x = 0; x < sub.Width(); ++x)
                KIV_FUZZ_CHECK(sub.GetPixelData(x, y) ==
                               source.GetPixelData(x + inside.left, y + inside.top));
    }
    CKivObjImage copy(source);
    const int x = in.U8() % source.Width(), y = in.U8() % source.Height();
    const unsigned long v = in.U32();
    copy.SetPixelData(x, y, v);
    const int bits = source.ColorBits();
    const unsigned long mask = bits == 32 ? 0xFFFFFFFFul : (1ul << bits) - 1;
    KIV_FUZZ_CHECK(copy.GetPixelData(x, y) == (v & mask));
    for (int yy = 0; yy < source.Height(); ++yy)
        for (int xx = 0; xx < source.Width(); ++xx)
            if (xx != x || yy != y) KIV_FUZZ_CHECK(copy.GetPixelData(xx, yy) == source.GetPixelData(xx, yy));
    switch (in.U8() % 4) {
        case 0:
            copy.ConvertTo32Bit();
            break;
        case 1:
            copy.ConvertTo24Bit();
            break;
        case 2:
            copy.GrayScale();
            break;
        default:
            copy.Stretch(1 + in.U8() % 40, 1 + in.U8() % 40);
            break;
    }
    if (copy.IsValidImage()) {
        for (int yy = 0; yy < copy.Height(); ++yy)
            for (int xx = 0; xx < copy.Width(); ++xx) copy.GetPixelColor(xx, yy);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 40) return 0;
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, 40);
    Layout l;
    if (!LayoutOf(h, l)) return 0;
    kivfuzz::ByteReader ops(data + 40, size - 40);
    // The block: the header, then the rest of the input over and over.
    auto* block = static_cast<unsigned char*>(AllocateBitmapBlock(static_cast<std::size_t>(l.size)));
    if (!block) return 0;
    std::memcpy(block, data, 40);
    for (std::int64_t i = 40; i < l.size; ++i)
        block[i] = size > 40 ? data[40 + static_cast<std::size_t>(i - 40) % (size - 40)] : 0;
    const auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block);
    CKivObjImage created;
    KIV_FUZZ_CHECK(created.Create(header) == Handled(h));
    if (created.IsValidImage()) {
        KIV_FUZZ_CHECK(created.m_bAttached == 0);
        KIV_FUZZ_CHECK(std::memcmp(created.GetImageBits(), block, static_cast<std::size_t>(l.size)) == 0);
        CheckReads(created, block, h, l);
        CKivObjImage attached;
        attached.Attach(reinterpret_cast<BITMAPINFOHEADER*>(block));
        CheckReads(attached, block, h, l);
        CheckOperations(created, ops);
        attached.Destroy();  // borrowed: released below, not here
    }
    ReleaseBitmapBlock(block);
    return 0;
}
