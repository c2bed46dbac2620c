// Palette mapping of composed 24-bit frames.
#include "frames/LowerBits.h"

#include "KivImageTransform/BitmapCreator.h"
#include "frames/FrameLayout.h"

namespace KivImageTransform::frames {

BITMAPINFOHEADER* LowerBitsFrom24(BITMAPINFOHEADER* picture, ColorIndexMap& map) {
    const int pairs = map.GetCount();
    const int bits = pairs <= 2 ? 1 : pairs <= 16 ? 4 : 8;
    const int width = picture->biWidth, height = picture->biHeight;
    BITMAPINFOHEADER* out = CBitmapCreator::CreateDibImage(width, height, bits, pairs);
    if (!out) return nullptr;
    auto* table = reinterpret_cast<RGBQUAD*>(dib::Bytes(out) + 40);
    for (const auto& pair : map) {
        if (pair.value < 0 || pair.value >= pairs) continue;
        table[pair.value] =
            RGBQUAD{static_cast<unsigned char>(pair.key), static_cast<unsigned char>(pair.key >> 8),
                    static_cast<unsigned char>(pair.key >> 16), 0};
    }
    const Rows src = RowsOf(picture), dst = RowsOf(out);
    struct Cached {
        std::uint32_t key;
        int index;
    };
    Cached cache[1024];
    for (Cached& c : cache) c = Cached{0xFFFFFFFFu, 0};
    for (int y = 0; y < height; ++y) {
        const unsigned char* s = src.Row(y);
        unsigned char* d = dst.Row(y);
        for (int x = 0; x < width; ++x, s += 3) {
            const std::uint32_t key = s[0] | (std::uint32_t{s[1]} << 8) | (std::uint32_t{s[2]} << 16);
            Cached& c = cache[(key * 2654435761u) >> 22];
            if (c.key != key) {
                const ColorIndexMap::CPair* found = map.PLookup(key);
                c = Cached{key, found ? found->value : 0};
            }
            PutPixelValue(d, x, bits, bits == 1 ? (c.index != 0) : static_cast<std::uint32_t>(c.index));
        }
    }
    return out;
}

int FarthestEntry(const RGBQUAD* table, int count, unsigned char red, unsigned char green,
                  unsigned char blue) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        const long dr = table[i].rgbRed - red, dg = table[i].rgbGreen - green, db = table[i].rgbBlue - blue;
        const long d = dr * dr + dg * dg + db * db;
        if (d > bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace KivImageTransform::frames
