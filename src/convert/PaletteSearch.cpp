// CPaletteFuns: nearest and farthest colour-table entries, grey palettes and the grey
// test.
#include "KivImageTransform/PaletteFuns.h"
#include "convert/ConvertSupport.h"

namespace KivImageTransform {

namespace {

// Searches and rewrites colour tables of 1 to 256 entries, and tests whether a DIB's table is the
// plain grey ramp. Colours are ranked by squared RGB distance; no root is needed because only the
// order matters, and the largest sum, 3 * 255 * 255 = 195075, fits an int. For an unusable table
// the searches return 0, which is also a valid index, and the writers do nothing.
unsigned Distance(const RGBQUAD& e, int red, int green, int blue) {
    const int dr = e.rgbRed - red, dg = e.rgbGreen - green, db = e.rgbBlue - blue;
    return static_cast<unsigned>(dr * dr + dg * dg + db * db);
}

bool TableUsable(const RGBQUAD* table, int count) { return table && count >= 1 && count <= 256; }

}  // namespace

unsigned char CPaletteFuns::GetNearestPaletteIndex(const RGBQUAD* table, int count, unsigned long colour) {
    if (!TableUsable(table, count)) return 0;
    // Red is the low byte, as in a COLORREF: 0xFF8000 gives red 0, green 128, blue 255.
    const int red = static_cast<int>(colour & 0xFF), green = static_cast<int>((colour >> 8) & 0xFF),
              blue = static_cast<int>((colour >> 16) & 0xFF);
    int best = 0;
    unsigned bestDistance = Distance(table[0], red, green, blue);
    for (int i = 1; i < count; ++i) {
        const unsigned d = Distance(table[i], red, green, blue);
        if (d <= bestDistance) {  // the later of two equally near entries wins
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<unsigned char>(best);
}

int CPaletteFuns::GetMaxDifferenceColor(const RGBQUAD* table, int count, unsigned char red,
                                        unsigned char green, unsigned char blue) {
    if (!TableUsable(table, count)) return 0;
    int best = 0;
    unsigned bestDistance = Distance(table[0], red, green, blue);
    for (int i = 1; i < count; ++i) {
        const unsigned d = Distance(table[i], red, green, blue);
        if (d > bestDistance) {  // the earlier of two equally far entries wins
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void CPaletteFuns::GrayPalette(RGBQUAD* table, int count) {
    if (!TableUsable(table, count)) return;
    for (int i = 0; i < count; ++i) {
        RGBQUAD& e = table[i];
        // The weights add up to 1 and the cast drops the fraction, so pure red gives 76. The value
        // is computed before any channel is overwritten.
        const auto y = static_cast<BYTE>(e.rgbRed * 0.3 + e.rgbGreen * 0.59 + e.rgbBlue * 0.11);
        e.rgbBlue = e.rgbGreen = e.rgbRed = y;
    }
}

void CPaletteFuns::MakeGrayPalette(RGBQUAD* table, int count) {
    if (!TableUsable(table, count)) return;
    // A single entry has no step to take: it is black.
    const int step = count > 1 ? 255 / (count - 1) : 0;
    for (int i = 0; i < count; ++i) {
        // The step is a whole number, so the ramp may end short of white: 16 entries step by 17
        // and reach 255, but 100 entries step by 2 and end at 198.
        const auto v = static_cast<BYTE>(step * i);
        table[i].rgbBlue = table[i].rgbGreen = table[i].rgbRed = v;
    }
}

int CPaletteFuns::IsGrayScaleImage(const BITMAPINFOHEADER* dib) {
    convert::Source s;
    if (!convert::Open(dib, convert::kPaletteDepths, s)) return 0;
    for (int i = 0; i < s.entries; ++i) {
        const RGBQUAD& e = s.table[i];
        // Each entry must equal its own index, so that a pixel value is itself the grey level. A
        // 16-entry ramp in steps of 17 fails at entry 1.
        if (e.rgbRed != i || e.rgbGreen != i || e.rgbBlue != i) return 0;
    }
    return 1;
}

}  // namespace KivImageTransform
