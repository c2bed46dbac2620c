// CPaletteFuns: palette handles from colour triples and from colour tables.
#include <vector>

#include "KivImageTransform/PaletteFuns.h"
#include "common/NoThrow.h"
#include "convert/ConvertSupport.h"

namespace KivImageTransform {

namespace {

// A palette of n entries (1 ... 256) whose colours come from fill(i, entry).
template <class Fill>
HPALETTE MakePalette(int n, Fill&& fill) {
    if (n < 1 || n > 256) return nullptr;
    std::vector<unsigned char> storage;
    if (!KivCommon::TryResize(storage,
                              sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(n)))
        return nullptr;
    auto* pal = reinterpret_cast<LOGPALETTE*>(storage.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(n);
    for (int i = 0; i < n; ++i) {
        PALETTEENTRY& e = pal->palPalEntry[i];
        fill(i, e);
        e.peFlags = 0;
    }
    return CreatePalette(pal);
}

}  // namespace

HPALETTE CPaletteFuns::BulidPalette(const unsigned char* triples, unsigned int count) {
    if (!triples || count == 0 || count > 256) return nullptr;
    return MakePalette(static_cast<int>(count), [&](int i, PALETTEENTRY& e) {
        e.peRed = triples[3 * i];
        e.peGreen = triples[3 * i + 1];
        e.peBlue = triples[3 * i + 2];
    });
}

HPALETTE CPaletteFuns::BulidPalette(const BITMAPINFO* info) {
    // Only the header and table are read: the description need not hold pixels, so
    // the header alone is checked here.
    if (!info) return nullptr;
    const BITMAPINFOHEADER* h = &info->bmiHeader;
    if (h->biSize < 40 || (h->biBitCount != 1 && h->biBitCount != 4 && h->biBitCount != 8) ||
        h->biClrUsed > 256)
        return nullptr;
    const auto* table = reinterpret_cast<const RGBQUAD*>(dib::Bytes(h) + h->biSize);
    return MakePalette(dib::PaletteEntries(h), [&](int i, PALETTEENTRY& e) {
        e.peRed = table[i].rgbRed;
        e.peGreen = table[i].rgbGreen;
        e.peBlue = table[i].rgbBlue;
    });
}

}  // namespace KivImageTransform
