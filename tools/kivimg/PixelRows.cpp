/*
 * Keeps the bitmap plumbing in one place: sizing and allocating blocks, unpacking rows, and
 * changing depth. PlannedBlockBytes is the gate that NewImage passes before it allocates, and
 * ConvertDepth and CoverUsedIndices get their new images from NewImage. Rows of mixed layouts go
 * through DecodeRowBgra, so ConvertDepth needs just one input form. Functions that replace an
 * image build the new one aside and call Transfer last, so a failure leaves the caller's image as
 * it was.
 */
#include "PixelRows.h"

#include <cstring>
#include <vector>

#include "common/DibLayout.h"

namespace kivimg {

using namespace KivImageTransform;

namespace {

// The leftmost pixel sits in the highest bits of its byte. At 1 bit, x = 10 reads byte 1 shifted
// right by 5; at 4 bits, x = 5 reads the low half of byte 2. Any other depth is read as one byte
// per pixel, so callers must keep deeper images out.
unsigned IndexAt(const unsigned char* row, int x, int bits) {
    switch (bits) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4:
            return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
        default:
            return row[x];
    }
}

// Widens a 5- or 6-bit channel to 8 bits by repeating its top bits.
unsigned char Widen(unsigned v, int bits) {
    // A plain shift would leave full intensity at 248 or 252. Repeating the top bits maps 31 to
    // 248 | 7 = 255 and 63 to 252 | 3 = 255, while 0 stays 0.
    return static_cast<unsigned char>(bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4));
}

void DecodePalette(const CKivObjImage& image, const unsigned char* row, unsigned char* out) {
    const RGBQUAD* pal = image.GetPalette();
    const unsigned entries = static_cast<unsigned>(image.GetPaletteEntryCount());
    const int bits = image.ColorBits();
    for (int x = 0; x < image.Width(); ++x, out += 4) {
        const unsigned i = IndexAt(row, x, bits);
        // A table may hold fewer than 2^bits entries, so the index is checked before the lookup.
        const RGBQUAD c = (pal && i < entries) ? pal[i] : RGBQUAD{0, 0, 0, 0};
        out[0] = c.rgbBlue;
        out[1] = c.rgbGreen;
        out[2] = c.rgbRed;
        out[3] = 255;
    }
}

void Decode16(const CKivObjImage& image, const unsigned char* row, unsigned char* out) {
    // Any green mask other than 0x07E0 is read as 5-5-5, whose top bit is ignored.
    const bool is565 = image.GetBitField() == 0x07E0;
    for (int x = 0; x < image.Width(); ++x, out += 4, row += 2) {
        const unsigned w = row[0] | (row[1] << 8);
        out[0] = Widen(w & 0x1F, 5);
        out[1] = is565 ? Widen((w >> 5) & 0x3F, 6) : Widen((w >> 5) & 0x1F, 5);
        out[2] = Widen((w >> (is565 ? 11 : 10)) & 0x1F, 5);
        out[3] = 255;
    }
}

}  // namespace

std::int64_t PlannedBlockBytes(std::int64_t width, std::int64_t height, int bits, int entries,
                               bool masks565) {
    // Sides are bounded before the multiplication, which keeps the product well within 64 bits.
    // Zero and negative sides also give 0.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 0;
    const std::int64_t table = masks565 ? 12 : 4 * std::int64_t{entries};
    // For 4 x 2 pixels at 8 bits with 256 entries this is 40 + 1024 + 4 * 2 = 1072.
    const std::int64_t bytes = 40 + table + KivCommon::Stride(width, bits) * height;
    return bytes > kMaxBlockBytes ? 0 : bytes;
}

std::string TooLargeMessage(std::int64_t width, std::int64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > kMaxSide || height > kMaxSide)
        return "image too large (" + size + "; at most " + std::to_string(kMaxSide) + " pixels a side)";
    return "image too large (" + size + "; at most " + std::to_string(kMaxBlockBytes >> 20) +
           " MiB of pixels)";
}

bool NewImage(CKivObjImage& out, int width, int height, int bits, int entries, bool masks565) {
    // Masks and table entries that the depth cannot have are dropped first, so the planned size
    // matches the header written below.
    masks565 = masks565 && bits == 16;
    if (bits > 8) entries = 0;
    const std::int64_t bytes = PlannedBlockBytes(width, height, bits, entries, masks565);
    if (bytes == 0) return false;
    auto* h = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(static_cast<std::size_t>(bytes)));
    if (!h) return false;
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bits);
    h->biCompression = masks565 ? 3 : 0;
    // In a bitmap header 0 stands for a full table: 256 entries at 8 bits store 0, but 200 store
    // 200.
    h->biClrUsed = bits <= 8 && entries != (1 << bits) ? static_cast<DWORD>(entries) : 0;
    if (masks565) {
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(reinterpret_cast<unsigned char*>(h) + 40, masks, sizeof masks);
    }
    CKivObjImage owned(h, 0);
    out.Transfer(owned);
    return true;
}

// The caller provides room for width x 4 bytes. Only the 32-bit case carries stored alpha through.
void DecodeRowBgra(const CKivObjImage& image, int y, unsigned char* out) {
    const unsigned char* row = image.GetBits(y);
    const int width = image.Width();
    switch (image.ColorBits()) {
        case 32:
            std::memcpy(out, row, static_cast<std::size_t>(width) * 4);
            break;
        case 24:
            for (int x = 0; x < width; ++x, out += 4, row += 3) {
                out[0] = row[0];
                out[1] = row[1];
                out[2] = row[2];
                out[3] = 255;
            }
            break;
        case 16:
            Decode16(image, row, out);
            break;
        default:
            DecodePalette(image, row, out);
            break;
    }
}

void DecodeRowIndices(const CKivObjImage& image, int y, unsigned char* out) {
    const unsigned char* row = image.GetBits(y);
    const int bits = image.ColorBits();
    for (int x = 0; x < image.Width(); ++x) out[x] = static_cast<unsigned char>(IndexAt(row, x, bits));
}

bool ConvertDepth(const CKivObjImage& src, int bits, CKivObjImage& out) {
    if (!src.IsValidImage() || (bits != 8 && bits != 24 && bits != 32)) return false;
    CKivObjImage result;
    if (!NewImage(result, src.Width(), src.Height(), bits, bits == 8 ? 256 : 0)) return false;
    // With this ramp each grey byte written below is also the index of its own colour.
    if (bits == 8) WriteGreyRamp(result, 256);
    std::vector<unsigned char> bgra(static_cast<std::size_t>(src.Width()) * 4);
    for (int y = 0; y < src.Height(); ++y) {
        DecodeRowBgra(src, y, bgra.data());
        unsigned char* dst = result.GetBits(y);
        const unsigned char* p = bgra.data();
        for (int x = 0; x < src.Width(); ++x, p += 4) {
            // The weights add up to 1000, so greys keep their exact value and white stays 255;
            // pure red becomes 255 * 299 / 1000 = 76. Alpha is dropped.
            if (bits == 8) {
                *dst++ = static_cast<unsigned char>((p[2] * 299 + p[1] * 587 + p[0] * 114) / 1000);
                continue;
            }
            *dst++ = p[0];
            *dst++ = p[1];
            *dst++ = p[2];
            if (bits == 32) *dst++ = p[3];
        }
    }
    out.Transfer(result);
    return true;
}

int MaxIndexUsed(const CKivObjImage& image) {
    const int bits = image.ColorBits();
    // The -1 sets images without indices apart from a valid one that uses only index 0.
    if (!image.IsValidImage() || bits > 8) return -1;
    unsigned top = 0;
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* row = image.GetBits(y);
        for (int x = 0; x < image.Width(); ++x) {
            const unsigned i = IndexAt(row, x, bits);
            if (i > top) top = i;
        }
    }
    return static_cast<int>(top);
}

bool CoverUsedIndices(CKivObjImage& image) {
    const int bits = image.ColorBits();
    if (!image.IsValidImage() || bits > 8) return true;
    const int entries = image.GetPaletteEntryCount();
    // A 4-bit image with 10 entries and a pixel of index 12 goes on to get 16 entries.
    if (MaxIndexUsed(image) < entries) return true;
    CKivObjImage grown;
    if (!NewImage(grown, image.Width(), image.Height(), bits, 1 << bits)) return false;
    std::memcpy(grown.GetPalette(), image.GetPalette(), 4 * static_cast<std::size_t>(entries));
    // Copies whole rows with their padding, which relies on both images having the same pitch and
    // row order.
    std::memcpy(grown.GetMemStart(), image.GetMemStart(),
                static_cast<std::size_t>(image.GetPitch()) * image.Height());
    image.Transfer(grown);
    return true;
}

void WriteGreyRamp(CKivObjImage& image, int levels) {
    RGBQUAD* pal = image.GetPalette();
    const int entries = image.GetPaletteEntryCount();
    // One level would divide by zero below. Four levels give 0, 85, 170 and 255; entries past
    // `levels` are left alone.
    if (!pal || levels < 2) return;
    for (int i = 0; i < entries && i < levels; ++i) {
        const auto v = static_cast<BYTE>(i * 255 / (levels - 1));
        pal[i] = RGBQUAD{v, v, v, 0};
    }
}

// The order of the greys is not checked, so a reversed ramp passes too.
bool HasGreyTable(const CKivObjImage& image) {
    const RGBQUAD* pal = image.GetPalette();
    if (image.ColorBits() > 8 || !pal) return false;
    for (int i = 0; i < image.GetPaletteEntryCount(); ++i) {
        if (pal[i].rgbRed != pal[i].rgbGreen || pal[i].rgbRed != pal[i].rgbBlue) return false;
    }
    return true;
}

bool AnyTranslucent(const CKivObjImage& image) {
    if (image.ColorBits() != 32) return false;
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* row = image.GetBits(y);
        for (int x = 0; x < image.Width(); ++x) {
            if (row[4 * x + 3] != 255) return true;
        }
    }
    return false;
}

const CKivObjImage* AtChannelDepth(const CKivObjImage& image, CKivObjImage& scratch) {
    const int bits = image.ColorBits();
    if (bits == 24 || bits == 32 || (bits == 8 && const_cast<CKivObjImage&>(image).IsGrayScale()))
        return &image;
    // An 8-bit table of greys in another order still needs converting, so that pixel bytes become
    // brightness. The result may point to `scratch`, which must then outlive its use.
    return ConvertDepth(image, HasGreyTable(image) ? 8 : 24, scratch) ? &scratch : nullptr;
}

}  // namespace kivimg
