// ConvertDIBFormat: depth conversion through the drawing surfaces, with a palette for
// the palette depths.
#include <cstring>

#include "KivImageTransform/BitmapConverter.h"
#include "convert/ConvertSupport.h"

namespace KivImageTransform {

namespace {

// A description of 40 header bytes and up to 256 table entries (or three masks).
struct Description {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// The palette's first `count` colours as table entries (reserved 0); the number read.
int ReadPalette(HPALETTE palette, int count, RGBQUAD* out) {
    for (int i = 0; i < count; ++i) {
        PALETTEENTRY e{};
        if (GetPaletteEntries(palette, static_cast<UINT>(i), 1, &e) != 1) return i;
        out[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    return count;
}

// The source's format with a 40-byte header: its table or masks copied.
void DescribeSource(const convert::Source& s, Description& d) {
    d.header = *s.header;
    d.header.biSize = 40;
    d.header.biSizeImage = 0;
    if (s.bits == 32) d.header.biCompression = 0;  // 32-bit pixels carry no masks
    const std::int64_t tableBytes = dib::ColorTableBytes(s.header);
    std::memcpy(d.colors, dib::Bytes(s.header) + s.header->biSize, static_cast<std::size_t>(tableBytes));
}

// A memory context holding a new section of the description, with the description's
// colour table given to it; false (nothing left behind) on failure.
struct SectionDC {
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ previous = nullptr;
    void* bits = nullptr;

    bool Make(Description& d, int entries) {
        dc = CreateCompatibleDC(nullptr);
        if (!dc) return false;
        section = CreateDIBSection(dc, d.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section) return false;
        previous = SelectObject(dc, section);
        if (d.header.biBitCount <= 8) SetDIBColorTable(dc, 0, static_cast<UINT>(entries), d.colors);
        return true;
    }
    ~SectionDC() {
        if (dc && previous) SelectObject(dc, previous);
        if (dc) DeleteDC(dc);
        if (section) DeleteObject(section);
    }
};

}  // namespace

BITMAPINFOHEADER* ConvertDIBFormat(const BITMAPINFOHEADER* dib, unsigned int bits, HPALETTE palette) {
    convert::Source s;
    if (!convert::Open(dib, convert::kAnyDepth, s) || !convert::IndicesFit(s) ||
        !dib::IsSupportedDepth(static_cast<int>(bits)))
        return nullptr;
    const int full = bits <= 8 ? 1 << bits : 0;
    WORD paletteEntries = 0;
    if (palette && GetObjectW(palette, sizeof paletteEntries, &paletteEntries) != sizeof paletteEntries)
        paletteEntries = 0;
    const int colours = bits <= 8 ? (paletteEntries < full ? paletteEntries : full) : 0;
    if (bits <= 8 && colours == 0) return nullptr;  // nothing to map the pixels onto

    Description target{};
    target.header = BITMAPINFOHEADER{40, s.width, s.height, 1, static_cast<WORD>(bits), 0, 0, 0, 0, 0, 0};
    if (bits <= 8) {
        if (ReadPalette(palette, colours, target.colors) != colours) return nullptr;
        target.header.biClrUsed = colours < full ? static_cast<DWORD>(colours) : 0;
    }
    Description source{};
    DescribeSource(s, source);

    SectionDC from, to;
    if (!from.Make(source, s.entries) || !to.Make(target, colours)) return nullptr;
    const std::int64_t sourceBytes = s.stride * s.height;
    std::memcpy(from.bits, s.pixels, static_cast<std::size_t>(sourceBytes));
    if (!BitBlt(to.dc, 0, 0, s.width, s.height, from.dc, 0, 0, SRCCOPY)) return nullptr;
    GdiFlush();

    const std::int64_t stride = dib::Stride(s.width, bits);
    target.header.biSizeImage = static_cast<DWORD>(stride * s.height);
    const std::int64_t tableBytes = 4 * std::int64_t{bits <= 8 ? (colours < full ? colours : full) : 0};
    const std::size_t size = dib::CheckedBlockSize(40, tableBytes, stride, s.height);
    auto* result = size ? static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(size)) : nullptr;
    if (!result) return nullptr;
    std::memcpy(result, &target, static_cast<std::size_t>(40 + tableBytes));
    std::memcpy(dib::Bytes(result) + 40 + tableBytes, to.bits, static_cast<std::size_t>(stride * s.height));
    return result;
}

}  // namespace KivImageTransform
