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
    const auto indexOf = [&](std::uint32_t key) {
        Cached& c = cache[(key * 2654435761u) >> 22];
        if (c.key != key) {
            const ColorIndexMap::CPair* found = map.PLookup(key);
            c = Cached{key, found ? found->value : 0};
        }
        return bits == 1 ? (c.index != 0 ? 1u : 0u) : static_cast<std::uint32_t>(c.index);
    };
    // Indices are packed a byte at a time; a run of one colour is looked up once and
    // written as whole bytes where it covers them.
    const int perByte = 8 / bits;
    for (int y = 0; y < height; ++y) {
        const unsigned char* s = src.Row(y);
        const unsigned char* const end = s + 3 * static_cast<std::size_t>(width);
        unsigned char* d = dst.Row(y);
        std::uint32_t acc = 0;
        int n = 0;
        const auto put = [&](std::uint32_t index) {
            acc = (acc << bits) | index;
            if (++n == perByte) {
                *d++ = static_cast<unsigned char>(acc);
                acc = 0;
                n = 0;
            }
        };
        while (s != end) {
            const std::uint32_t index =
                indexOf(s[0] | (std::uint32_t{s[1]} << 8) | (std::uint32_t{s[2]} << 16));
            std::size_t run = 1 + RepeatsOf(s, end);
            s += 3 * run;
            for (; run > 0 && n != 0; --run) put(index);
            if (const std::size_t whole = run / perByte) {
                const std::uint32_t pattern = bits == 1   ? (index ? 0xFF : 0)
                                              : bits == 4 ? index * 0x11
                                                          : index;
                std::memset(d, static_cast<int>(pattern), whole);
                d += whole;
                run -= whole * perByte;
            }
            for (; run > 0; --run) put(index);
        }
        if (n) *d = static_cast<unsigned char>(acc << (bits * (perByte - n)));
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
