// CDitherMaskedBitmap: the palette and output it works with, the choice of method, and
// the plain mapping of every unmasked pixel to its nearest palette entry.
#include <algorithm>

#include "quantize/DitherSupport.h"
#include "quantize/QuantizeInput.h"

namespace KivImageTransform {

namespace quantize {

bool LoadPalette(HPALETTE palette, PaletteTarget& target) {
    WORD count = 0;
    if (!palette || GetObjectW(palette, sizeof count, &count) != static_cast<int>(sizeof count) || count == 0)
        return false;
    KivCommon::PaletteColour colours[256];
    const int used = std::min<int>(count, 256);
    for (int i = 0; i < used; ++i) {
        PALETTEENTRY e{};
        if (GetPaletteEntries(palette, static_cast<UINT>(i), 1, &e) != 1) return false;
        colours[i] = KivCommon::PaletteColour{e.peRed, e.peGreen, e.peBlue};
    }
    target.entries = count;
    return target.search.Assign(colours, used);
}

bool Prepare(CDitherMaskedBitmap& dither, const CKivObjImage& source, PaletteTarget& target,
             CKivObjImage& out) {
    if (!LoadPalette(dither.m_hPalette, target)) return false;
    if (!out.Create(source.Width(), source.Height(), 8, target.entries >= 256 ? 0 : target.entries))
        return false;
    dither.SetBitmapColorTable(out.GetPalette(), out.GetPaletteEntryCount());
    return true;
}

}  // namespace quantize

void CDitherMaskedBitmap::SetBitmapColorTable(RGBQUAD* table, int count) {
    WORD entries = 0;
    if (!table || !m_hPalette ||
        GetObjectW(m_hPalette, sizeof entries, &entries) != static_cast<int>(sizeof entries))
        return;
    const int m = std::min<int>(count, entries);
    for (int i = 0; i < m; ++i) {
        PALETTEENTRY e{};
        GetPaletteEntries(m_hPalette, static_cast<UINT>(i), 1, &e);
        table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
}

int CDitherMaskedBitmap::DitherBitmap(const CKivObjImage& source, const CKivObjImage& mask,
                                      CKivObjImage& output, int method, int errorRatio,
                                      CKivCommonProgress* progress) {
    if (method >= 0 && method <= 4) return __Diffuse(method, source, mask, output, errorRatio, progress);
    return QuantizeBitmap(source, mask, output, progress);
}

int CDitherMaskedBitmap::QuantizeBitmap(const CKivObjImage& source, const CKivObjImage& mask,
                                        CKivObjImage& output, CKivCommonProgress* progress) {
    if (!quantize::UsableImage(source)) return 0;
    return __Map(source.ColorBits(), source, mask, output, progress);
}

int CDitherMaskedBitmap::Quantize1BitBitmap(const CKivObjImage& source, const CKivObjImage& mask,
                                            CKivObjImage& output, CKivCommonProgress* progress) {
    return __Map(1, source, mask, output, progress);
}
int CDitherMaskedBitmap::Quantize4BitBitmap(const CKivObjImage& source, const CKivObjImage& mask,
                                            CKivObjImage& output, CKivCommonProgress* progress) {
    return __Map(4, source, mask, output, progress);
}
int CDitherMaskedBitmap::Quantize8BitBitmap(const CKivObjImage& source, const CKivObjImage& mask,
                                            CKivObjImage& output, CKivCommonProgress* progress) {
    return __Map(8, source, mask, output, progress);
}
int CDitherMaskedBitmap::Quantize16BitBitmap(const CKivObjImage& source, const CKivObjImage& mask,
                                             CKivObjImage& output, CKivCommonProgress* progress) {
    return __Map(16, source, mask, output, progress);
}
int CDitherMaskedBitmap::Quantize24BitBitmap(const CKivObjImage& source, const CKivObjImage& mask,
                                             CKivObjImage& output, CKivCommonProgress* progress) {
    return __Map(24, source, mask, output, progress);
}
int CDitherMaskedBitmap::Quantize32BitBitmap(const CKivObjImage& source, const CKivObjImage& mask,
                                             CKivObjImage& output, CKivCommonProgress* progress) {
    return __Map(32, source, mask, output, progress);
}

// Palette images map each table entry once and then look their indices up.
int CDitherMaskedBitmap::__Map(int bits, const CKivObjImage& source, const CKivObjImage& mask,
                               CKivObjImage& output, CKivCommonProgress* progress) {
    if (!quantize::UsableImage(source) || source.ColorBits() != bits || !quantize::Readable(source, mask))
        return 0;
    quantize::PaletteTarget target;
    CKivObjImage out;
    if (!quantize::Prepare(*this, source, target, out)) return 0;
    unsigned char byIndex[256] = {};
    if (bits <= 8) {
        const RGBQUAD* table = source.GetPalette();
        const int n = std::min(source.GetPaletteEntryCount(), 1 << bits);
        for (int i = 0; i < n; ++i)
            byIndex[i] = static_cast<unsigned char>(
                target.search.Find(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue));
    }
    const int height = source.Height();
    for (int y = 0; y < height; ++y) {
        unsigned char* dst = out.GetBits(y);
        const unsigned char* maskRow = quantize::MaskRow(mask, y);
        if (bits <= 8) {
            const unsigned char* row = source.GetBits(y);
            for (int x = 0; x < source.Width(); ++x)
                if (!quantize::Masked(maskRow, x)) dst[x] = byIndex[quantize::IndexAt(row, x, bits)];
        } else if (bits >= 24 && !maskRow) {
            target.search.FindRow(source.GetBits(y), bits / 8, source.Width(), dst);
        } else {
            quantize::ForEachPixel(source, maskRow, y, [&](int x, quantize::Rgb c) {
                dst[x] = static_cast<unsigned char>(target.search.Find(c.red, c.green, c.blue));
            });
        }
        if (ReportRowProgress(progress, y + 1, height)) {
            output.Destroy();
            return 0;
        }
    }
    output.Transfer(out);
    return 1;
}

}  // namespace KivImageTransform
