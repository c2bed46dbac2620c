// CDitherMaskedBitmap: the palette and output it works with, the choice of method, and
// the plain mapping of every unmasked pixel to its nearest palette entry.
#include <algorithm>

#include "common/NoThrow.h"
#include "common/WorkPool.h"
#include "quantize/DitherSupport.h"
#include "quantize/QuantizeInput.h"

namespace KivImageTransform {

namespace quantize {

// Turns the pixels of an image into 8-bit indices of the nearest palette colours. The Quantize
// members all end in __Map, while DitherBitmap sends methods 0 to 4 to __Diffuse instead. __Map
// has Prepare load the palette into a search and build a working image whose table comes from the
// same handle, then fills that image row by row, on several threads when the size warrants it. The
// caller's output receives the working image only after the last row, and a cancelled run leaves
// it destroyed.
bool LoadPalette(HPALETTE palette, PaletteTarget& target) {
    WORD count = 0;
    // For a palette GetObjectW stores a WORD with the entry count and returns the bytes stored, so
    // any result but 2 means count was not filled in.
    if (!palette || GetObjectW(palette, sizeof count, &count) != static_cast<int>(sizeof count) || count == 0)
        return false;
    KivCommon::PaletteColour colours[256];
    const int used = std::min<int>(count, 256);
    for (int i = 0; i < used; ++i) {
        PALETTEENTRY e{};
        if (GetPaletteEntries(palette, static_cast<UINT>(i), 1, &e) != 1) return false;
        colours[i] = KivCommon::PaletteColour{e.peRed, e.peGreen, e.peBlue};
    }
    // Keeps the unclamped count: a palette of 300 entries gives a search over 256 colours but
    // entries of 300, which Prepare turns into a request for a full table.
    target.entries = count;
    return target.search.Assign(colours, used);
}

bool Prepare(CDitherMaskedBitmap& dither, const CKivObjImage& source, PaletteTarget& target,
             CKivObjImage& out) {
    if (!LoadPalette(dither.m_hPalette, target)) return false;
    if (!out.Create(source.Width(), source.Height(), 8, target.entries >= 256 ? 0 : target.entries))
        return false;
    // The table is read from the handle the search was loaded from, in the same order, so an index
    // the search returns names the same colour in the output's table.
    dither.SetBitmapColorTable(out.GetPalette(), out.GetPaletteEntryCount());
    return true;
}

// Slot 0 needs no copy, so 4 threads make 3 searches and slot 3 is m_rest[2]. After false the
// slots above 0 must not be used.
bool SlotSearches::Make(int threads) noexcept {
    if (!KivCommon::TryResize(m_rest, static_cast<std::size_t>(std::max(threads - 1, 0)))) return false;
    for (KivCommon::NearestColourSearch& s : m_rest)
        if (!s.AssignLike(m_first)) return false;
    return true;
}

}  // namespace quantize

void CDitherMaskedBitmap::SetBitmapColorTable(RGBQUAD* table, int count) {
    WORD entries = 0;
    if (!table || !m_hPalette ||
        GetObjectW(m_hPalette, sizeof entries, &entries) != static_cast<int>(sizeof entries))
        return;
    // The shorter of the two bounds the copy; table entries past the palette's count keep what
    // they held.
    const int m = std::min<int>(count, entries);
    for (int i = 0; i < m; ++i) {
        PALETTEENTRY e{};
        GetPaletteEntries(m_hPalette, static_cast<UINT>(i), 1, &e);
        // RGBQUAD starts with blue and PALETTEENTRY with red, hence the reversed order.
        table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
}

int CDitherMaskedBitmap::DitherBitmap(const CKivObjImage& source, const CKivObjImage& mask,
                                      CKivObjImage& output, int method, int errorRatio,
                                      CKivCommonProgress* progress) {
    // Any other method number, negative ones included, gets the plain mapping, where errorRatio
    // plays no part.
    if (method >= 0 && method <= 4) return __Diffuse(method, source, mask, output, errorRatio, progress);
    return QuantizeBitmap(source, mask, output, progress);
}

int CDitherMaskedBitmap::QuantizeBitmap(const CKivObjImage& source, const CKivObjImage& mask,
                                        CKivObjImage& output, CKivCommonProgress* progress) {
    if (!quantize::UsableImage(source)) return 0;
    return __Map(source.ColorBits(), source, mask, output, progress);
}

// This member and the five below fix the depth they accept: __Map returns 0 for a source of any
// other depth.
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
    // Failures up to Prepare return with the caller's output untouched, unlike a cancelled run.
    CKivObjImage out;
    if (!quantize::Prepare(*this, source, target, out)) return 0;
    // The zeros matter: a source pixel whose index lies past its own table becomes output index 0.
    unsigned char byIndex[256] = {};
    if (bits <= 8) {
        const RGBQUAD* table = source.GetPalette();
        const int n = std::min(source.GetPaletteEntryCount(), 1 << bits);
        for (int i = 0; i < n; ++i)
            byIndex[i] = static_cast<unsigned char>(
                target.search.Find(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue));
    }
    const int height = source.Height(), width = source.Width();
    // One row: palette images look their indices up, the rest ask the slot's search.
    const auto mapRow = [&](int y, KivCommon::NearestColourSearch& search) {
        unsigned char* dst = out.GetBits(y);
        const unsigned char* maskRow = quantize::MaskRow(mask, y);
        if (bits <= 8) {
            const unsigned char* row = source.GetBits(y);
            // Masked pixels are skipped, so they keep the value the new image started with.
            for (int x = 0; x < width; ++x)
                if (!quantize::Masked(maskRow, x)) dst[x] = byIndex[quantize::IndexAt(row, x, bits)];
        } else if (bits >= 24 && !maskRow) {
            // FindRow maps the whole row and takes no mask, so masked rows go pixel by pixel
            // below, as do 16-bit ones.
            search.FindRow(source.GetBits(y), bits / 8, width, dst);
        } else {
            quantize::ForEachPixel(source, maskRow, y, [&](int x, quantize::Rgb c) {
                dst[x] = static_cast<unsigned char>(search.Find(c.red, c.green, c.blue));
            });
        }
    };
    // Rows stand alone, so bands of them go to the work pool, each thread slot with a
    // search of its own; without the memory for those the run stays on this thread.
    quantize::SlotSearches searches(target.search);
    // Widened before multiplying: 50000 by 50000 pixels is 2.5 billion, beyond a 32-bit int.
    int threads = KivCommon::ThreadsFor(static_cast<long long>(width) * height);
    // Palette images need no searches of their own, since their rows only read byIndex.
    if (threads > 1 && bits > 8 && !searches.Make(threads)) threads = 1;
    bool going = true;
    if (threads > 1) {
        going = KivCommon::RunBands(
            height, threads,
            [&](int first, int last, int slot) {
                // For palette images Make was never called, so searches[slot] would reach into an
                // empty vector for slots above 0.
                for (int y = first; y < last; ++y) mapRow(y, bits <= 8 ? target.search : searches[slot]);
            },
            [&](int done) { return !ReportRowProgress(progress, done, height); });
    } else {
        for (int y = 0; y < height && going; ++y) {
            mapRow(y, target.search);
            // The report after the last row counts too: a cancel there still discards the finished
            // image.
            going = !ReportRowProgress(progress, y + 1, height);
        }
    }
    if (!going) {
        output.Destroy();
        return 0;
    }
    output.Transfer(out);
    return 1;
}

}  // namespace KivImageTransform
