// Source checks and palette-index rows shared by the converters and palette functions.
#include "convert/ConvertSupport.h"

#include <cstring>

namespace KivImageTransform::convert {

namespace {

// Copying four bytes avoids an aligned read through a cast pointer. The value takes the host's
// byte order, so on a little-endian machine the bytes 00 F8 00 00 give 0xF800, the form the masks
// are compared in.
std::uint32_t ReadDword(const unsigned char* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// Bit fields the converters read: 5-5-5 or 5-6-5 at 16 bits, anything at 32 bits
// (whose pixels are always blue, green, red, alpha and carry no masks).
bool BitFieldsKnown(const BITMAPINFOHEADER* h, bool& rgb565) {
    rgb565 = false;
    if (h->biCompression == 0) return true;
    if (h->biCompression != 3) return false;
    if (h->biBitCount == 32) return true;
    if (h->biBitCount != 16) return false;
    const unsigned char* masks = dib::Bytes(h) + h->biSize;
    const std::uint32_t r = ReadDword(masks), g = ReadDword(masks + 4), b = ReadDword(masks + 8);
    rgb565 = r == 0xF800 && g == 0x07E0 && b == 0x001F;
    return rgb565 || (r == 0x7C00 && g == 0x03E0 && b == 0x001F);
}

}  // namespace

bool Open(const BITMAPINFOHEADER* h, Depths depths, Source& s) {
    if (!h || h->biSize < 40 || h->biWidth <= 0 || h->biHeight <= 0) return false;
    // The supported-depth test has to come first: biBitCount is a 16-bit field, and shifting a
    // 64-bit one by 64 or more is undefined.
    if (!dib::IsSupportedDepth(h->biBitCount) || !(depths & (Depths{1} << h->biBitCount))) return false;
    if (h->biBitCount <= 8 && h->biClrUsed > 256) return false;
    const std::int64_t stride = dib::Stride(h->biWidth, h->biBitCount);
    // The size check precedes BitFieldsKnown, which is the first step to read past the header. `s`
    // is filled only after the last test, so a refused bitmap leaves it as it was.
    if (dib::CheckedBlockSize(h->biSize, dib::ColorTableBytes(h), stride, h->biHeight) == 0) return false;
    bool rgb565 = false;
    if (!BitFieldsKnown(h, rgb565)) return false;
    s.header = h;
    s.width = h->biWidth;
    s.height = h->biHeight;
    s.bits = h->biBitCount;
    s.entries = dib::PaletteEntries(h);
    s.table = s.entries ? reinterpret_cast<const RGBQUAD*>(dib::Bytes(h) + h->biSize) : nullptr;
    s.rgb565 = rgb565;
    s.pixels = dib::Bytes(h) + dib::PixelOffset(h);
    s.stride = stride;
    return true;
}

// A table with an entry for every possible index needs no scan. Otherwise each row's largest index
// is compared with the entry count, so 10 entries at 4 bits accept index 9 and refuse 10.
bool IndicesFit(const Source& s) {
    if (s.bits > 8 || s.entries >= (1 << s.bits)) return true;
    const std::int64_t used = (std::int64_t{s.width} * s.bits + 7) / 8;
    // Unused low bits in the row's last byte. A width of 5 at 1 bit gives used = 1 and spare = 3,
    // so the mask below becomes 0xF8; a width of 3 at 4 bits gives used = 2 and spare = 4, so the
    // last low nibble is ignored.
    const int spare = static_cast<int>(used * 8 - std::int64_t{s.width} * s.bits);
    for (int y = 0; y < s.height; ++y) {
        const unsigned char* row = s.Row(y);
        unsigned top = 0;
        if (s.bits == 8) {
            for (std::int64_t i = 0; i < used; ++i) top = row[i] > top ? row[i] : top;
        } else if (s.bits == 4) {
            for (std::int64_t i = 0; i + 1 < used; ++i) {
                top = (row[i] >> 4) > top ? (row[i] >> 4) : top;
                top = (row[i] & 15u) > top ? (row[i] & 15u) : top;
            }
            const unsigned last = row[used - 1];
            top = (last >> 4) > top ? (last >> 4) : top;
            if (!spare) top = (last & 15u) > top ? (last & 15u) : top;
        } else {
            // One entry: every pixel must be 0 (padding bits of the last byte aside).
            for (std::int64_t i = 0; i + 1 < used; ++i) top |= row[i];
            top |= row[used - 1] & (0xFFu << spare) & 0xFFu;
            top = top ? 1 : 0;
        }
        if (top >= static_cast<unsigned>(s.entries)) return false;
    }
    return true;
}

void ReadIndices(const unsigned char* row, int width, int bits, unsigned char* out) {
    switch (bits) {
        case 1:
            for (int x = 0; x < width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case 4:
            for (int x = 0; x + 1 < width; x += 2) {
                out[x] = row[x >> 1] >> 4;
                out[x + 1] = row[x >> 1] & 15;
            }
            // An odd width ends in the high nibble of its last byte. The pair loop stops before
            // it, so out[width] is never written.
            if (width & 1) out[width - 1] = row[(width - 1) >> 1] >> 4;
            break;
        default:
            std::memcpy(out, row, static_cast<std::size_t>(width));
            break;
    }
}

void WriteIndices(const unsigned char* indices, int width, int bits, unsigned char* row) {
    switch (bits) {
        case 1: {
            // Eight indices make one byte; the row starts on a byte.
            int x = 0;
            for (; x + 8 <= width; x += 8) {
                unsigned b = 0;
                // The first index ends up in the top bit: 0, 1, 5, 0, 0, 0, 0, 1 packs to 0x61.
                for (int k = 0; k < 8; ++k) b = (b << 1) | (indices[x + k] != 0 ? 1u : 0u);
                row[x >> 3] |= static_cast<unsigned char>(b);
            }
            for (; x < width; ++x) {
                if (indices[x]) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            }
            break;
        }
        case 4:
            for (int x = 0; x < width; ++x) {
                // Even pixels take the high nibble and odd ones the low, so 3 then 10 gives 0x3A.
                // An index above 15 loses its upper bits here; callers must rule that out
                // beforehand.
                row[x >> 1] |= static_cast<unsigned char>((indices[x] & 15) << ((x & 1) ? 0 : 4));
            }
            break;
        default:
            std::memcpy(row, indices, static_cast<std::size_t>(width));
            break;
    }
}

bool MapUsable(const ColorIndexMap& map, int limit) {
    const int pairs = map.GetCount();
    if (pairs < 1 || pairs > 256 || pairs > limit) return false;
    for (const auto& pair : map) {
        // With 3 pairs the values must be 0 to 2. Only the range is tested, so two colours may
        // share an index and some index may have no colour.
        if (pair.value < 0 || pair.value >= pairs) return false;
    }
    return true;
}

int CountColours(const Source& s, int limit) {
    ColourSlots seen;
    const int step = s.bits / 8;
    for (int y = 0; y < s.height; ++y) {
        const unsigned char* p = s.Row(y);
        // PixelKey leaves the top byte 0, so this start value matches no pixel and the first one
        // in each row is looked up. After that, runs of one colour skip the set.
        std::uint32_t last = 0xFFFFFFFFu;
        for (int x = 0; x < s.width; ++x, p += step) {
            const std::uint32_t key = PixelKey(p);
            if (key == last) continue;
            last = key;
            // A negative slot means a new colour arrived with the set full. With a limit of 2, the
            // pixels A, B, A, C stop at C and return 3.
            if (seen.FindOrAdd(key, limit) < 0) return limit + 1;
        }
    }
    return seen.Count();
}

}  // namespace KivImageTransform::convert
