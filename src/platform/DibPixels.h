// Row-based conversion between the pixel formats of packed bitmaps: 1, 4 and 8 bits
// through a colour table, 16 bits as 5-5-5 or 5-6-5, 24 and 32 bits. Used by every
// operation that moves pixels between bitmaps of different formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KivImageTransform/PlatformTypes.h"
#include "common/DibLayout.h"

namespace KivPlatform::pixels {

// How one row of pixels is encoded. The colour table is borrowed, not owned.
struct DibFormat {
    int bits = 0;
    const RGBQUAD* colors = nullptr;
    int colorCount = 0;
    bool rgb565 = false;
};

inline bool IsSupportedBits(int bits) { return KivCommon::IsSupportedDepth(bits); }

// Row bytes padded to 4 (packed bitmaps) or to 2 (device bitmap rows); 0 when invalid.
inline std::int64_t RowBytes(std::int64_t width, int bits, int alignBytes = 4) {
    return KivCommon::Stride(width, bits, alignBytes);
}

// True when a 16-bit image with this compression and green mask is 5-6-5.
inline bool Is565(DWORD compression, DWORD greenMask) {
    return compression == BI_BITFIELDS && greenMask == 0x07E0;
}

// The format of a packed-bitmap description: colour table at byte biSize, masks there
// for a 16-bit bit-field image. The header must be readable; the table is not copied.
DibFormat FormatOf(const BITMAPINFOHEADER* header);

// Closest entry by the sum of squared differences of red, green and blue; the lowest
// index wins among equals; 0 for an empty table.
template <class Entry, class Channels>
int NearestEntry(const Entry* entries, int count, int red, int green, int blue, Channels rgb) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        int r = 0, g = 0, b = 0;
        rgb(entries[i], r, g, b);
        const long d =
            long{r - red} * (r - red) + long{g - green} * (g - green) + long{b - blue} * (b - blue);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0) break;
        }
    }
    return best;
}

int NearestColor(const RGBQUAD* colors, int count, int red, int green, int blue);

// Converts rows of `width` pixels from one format to another. Identical formats copy
// the bytes; 32 to 32 bits keeps the fourth byte; other sources write 0 into it.
// Palette targets take the nearest table colour, remembered per colour.
class RowConverter {
public:
    RowConverter(const DibFormat& src, const DibFormat& dst, int width);
    void Convert(const BYTE* srcRow, BYTE* dstRow);

private:
    void Decode(const BYTE* row);
    void Encode(BYTE* row);
    BYTE Nearest(const RGBQUAD& c);

    DibFormat m_src;
    DibFormat m_dst;
    int m_width;
    std::size_t m_copyBytes = 0;  // non-zero when rows are copied unchanged
    std::vector<RGBQUAD> m_line;
    std::vector<std::uint32_t> m_cacheKeys;
    std::vector<BYTE> m_cacheIndex;
};

// Converts `rows` rows; each side is given by its first row and the signed distance in
// bytes from one row to the next.
void ConvertRows(const DibFormat& src, const BYTE* srcRow, std::ptrdiff_t srcStep, const DibFormat& dst,
                 BYTE* dstRow, std::ptrdiff_t dstStep, int width, int rows);

}  // namespace KivPlatform::pixels
