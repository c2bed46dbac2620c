// The image object over a packed block from outside. The input's first 40 bytes are
// the header; the block is exactly as large as that header says (biSize + colour
// table + stride x height) and filled with the rest of the input. Create copies such
// a block exactly when the header is one the library handles, Attach borrows it, and
// both read every pixel as the layout rules place it; the block operations keep
// within it.
#include <KivImageTransform/KivImageTransform.h>

#include <algorithm>
#include <vector>

#include "FuzzBlocks.h"

namespace {

using namespace KivImageTransform;
using kivfuzz::Layout;
using kivfuzz::LayoutOf;
using kivfuzz::PixelOf;

bool Handled(const BITMAPINFOHEADER& h) {
    const int b = h.biBitCount;
    return (b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) &&
           (h.biCompression == 0 || h.biCompression == 3);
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
    BITMAPINFOHEADER h;
    Layout l;
    if (!kivfuzz::HeaderOf(data, size, 40, h, l)) return 0;
    kivfuzz::ByteReader ops(data + 40, size - 40);
    // The block: the header, then the rest of the input over and over.
    kivfuzz::Block owned = kivfuzz::BuildBlock(h, l, data + 40, size - 40);
    if (!owned) return 0;
    auto* block = reinterpret_cast<unsigned char*>(owned.get());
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
        attached.Destroy();  // borrowed: released with `owned`, not here
    }
    return 0;
}
