// Row conversion between packed-bitmap pixel formats.
#include "platform/DibPixels.h"

#include <cstring>

namespace KivPlatform::pixels {

namespace {

// Turns rows of packed-bitmap pixels from one format into another and finds the nearest table
// entry for a colour. FormatOf reads a header into a DibFormat, and a RowConverter built from two
// such formats decides once whether rows can be copied byte for byte. Otherwise Convert works in
// two steps over a shared line buffer: Decode fills it with RGBQUADs, then Encode writes it out,
// asking Nearest for an index when the target has a palette. Nearest remembers its answers in 4096
// slots that live as long as the converter, so ConvertRows uses one converter for all its rows.
constexpr std::size_t kCacheSize = 1u << 12;

// True when every index of the source means the same colour in the target table, so
// that indices can be copied unchanged.
bool IndicesCarryOver(const DibFormat& src, const DibFormat& dst) {
    if (src.colorCount > dst.colorCount) return false;
    if (src.colorCount == 0 || src.colors == dst.colors) return true;
    // The fourth byte of each entry is compared too, so tables that differ only there fail the
    // test and go through the nearest-colour search instead.
    return std::memcmp(src.colors, dst.colors, sizeof(RGBQUAD) * src.colorCount) == 0;
}

bool CopiesUnchanged(const DibFormat& a, const DibFormat& b) {
    if (a.bits != b.bits) return false;
    if (a.bits <= 8) return IndicesCarryOver(a, b);
    return a.bits != 16 || a.rgb565 == b.rgb565;
}

RGBQUAD TableColor(const DibFormat& f, unsigned index) {
    // An index past the table decodes as black rather than reading beyond the borrowed colours.
    if (index >= static_cast<unsigned>(f.colorCount)) return RGBQUAD{0, 0, 0, 0};
    const RGBQUAD& c = f.colors[index];
    return RGBQUAD{c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
}

}  // namespace

DibFormat FormatOf(const BITMAPINFOHEADER* header) {
    DibFormat f;
    f.bits = header->biBitCount;
    const BYTE* table = reinterpret_cast<const BYTE*>(header) + header->biSize;
    if (f.bits <= 8) {
        f.colors = reinterpret_cast<const RGBQUAD*>(table);
        const int full = f.bits >= 1 && f.bits <= 8 ? 1 << f.bits : 0;
        // A biClrUsed of 0, or one not below the full size, means a full table: 4 bits give 16
        // entries, but with biClrUsed 10 only 10.
        f.colorCount = header->biClrUsed != 0 && header->biClrUsed < static_cast<DWORD>(full)
                           ? static_cast<int>(header->biClrUsed)
                           : full;
    } else if (f.bits == 16 && header->biCompression == BI_BITFIELDS) {
        DWORD green = 0;
        // The masks are stored as red, green, blue, so green starts 4 bytes in; memcpy puts no
        // alignment demand on the table.
        std::memcpy(&green, table + 4, 4);
        f.rgb565 = Is565(header->biCompression, green);
    }
    return f;
}

int NearestColor(const RGBQUAD* colors, int count, int red, int green, int blue) {
    return NearestEntry(colors, count, red, green, blue, [](const RGBQUAD& q, int& r, int& g, int& b) {
        r = q.rgbRed;
        g = q.rgbGreen;
        b = q.rgbBlue;
    });
}

RowConverter::RowConverter(const DibFormat& src, const DibFormat& dst, int width)
    : m_src(src), m_dst(dst), m_width(width > 0 ? width : 0) {
    if (CopiesUnchanged(src, dst)) {
        // Rounds up to whole bytes: 5 pixels of 4 bits take 27 / 8 = 3 bytes. The product is
        // formed in 64 bits so that a large width cannot overflow it. Row padding is not included.
        m_copyBytes = static_cast<std::size_t>((std::int64_t{m_width} * src.bits + 7) / 8);
        return;
    }
    m_line.resize(static_cast<std::size_t>(m_width));
    if (dst.bits <= 8) {
        m_cacheKeys.assign(kCacheSize, 0);
        m_cacheIndex.assign(kCacheSize, 0);
    }
}

void RowConverter::Convert(const BYTE* srcRow, BYTE* dstRow) {
    if (m_copyBytes != 0) {
        std::memcpy(dstRow, srcRow, m_copyBytes);
        return;
    }
    Decode(srcRow);
    Encode(dstRow);
}

void RowConverter::Decode(const BYTE* row) {
    RGBQUAD* out = m_line.data();
    const int w = m_width;
    switch (m_src.bits) {
        case 1:
            for (int x = 0; x < w; ++x) out[x] = TableColor(m_src, (row[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            for (int x = 0; x < w; ++x)
                out[x] = TableColor(m_src, (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
            break;
        case 8:
            for (int x = 0; x < w; ++x) out[x] = TableColor(m_src, row[x]);
            break;
        case 16:
            for (int x = 0; x < w; ++x) {
                const unsigned v = row[2 * x] | (unsigned{row[2 * x + 1]} << 8);
                // Channels move to the top of their byte and the low bits stay 0: a 5-bit 31
                // becomes 248.
                if (m_src.rgb565)
                    out[x] = RGBQUAD{BYTE((v << 3) & 0xF8), BYTE((v >> 3) & 0xFC), BYTE((v >> 8) & 0xF8), 0};
                else
                    out[x] = RGBQUAD{BYTE((v << 3) & 0xF8), BYTE((v >> 2) & 0xF8), BYTE((v >> 7) & 0xF8), 0};
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x) out[x] = RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
            break;
        case 32:
            if (m_dst.bits == 32) {
                std::memcpy(out, row, 4 * static_cast<std::size_t>(w));
            } else {
                for (int x = 0; x < w; ++x) out[x] = RGBQUAD{row[4 * x], row[4 * x + 1], row[4 * x + 2], 0};
            }
            break;
        default:
            break;
    }
}

BYTE RowConverter::Nearest(const RGBQUAD& c) {
    // The set top byte makes a key differ from the 0 in unused slots; without it black would match
    // an unused slot and return index 0 unsearched.
    const std::uint32_t key =
        0xFF000000u | (std::uint32_t{c.rgbRed} << 16) | (std::uint32_t{c.rgbGreen} << 8) | c.rgbBlue;
    // The 32-bit product wraps, and its top 12 bits pick one of the 4096 slots. Colours that share
    // a slot replace each other, which costs a new search but never gives a wrong index.
    const std::size_t slot = ((key * 2654435761u) >> 20) & (kCacheSize - 1);
    if (m_cacheKeys[slot] != key) {
        m_cacheKeys[slot] = key;
        m_cacheIndex[slot] =
            static_cast<BYTE>(NearestColor(m_dst.colors, m_dst.colorCount, c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
    return m_cacheIndex[slot];
}

void RowConverter::Encode(BYTE* row) {
    const RGBQUAD* in = m_line.data();
    const int w = m_width;
    switch (m_dst.bits) {
        case 1:
            // Pixels are merged in with OR, so the bytes have to start at 0.
            std::memset(row, 0, static_cast<std::size_t>((w + 7) / 8));
            for (int x = 0; x < w; ++x)
                row[x >> 3] |= static_cast<BYTE>((Nearest(in[x]) & 1) << (7 - (x & 7)));
            break;
        case 4:
            std::memset(row, 0, static_cast<std::size_t>((w + 1) / 2));
            for (int x = 0; x < w; ++x)
                row[x >> 1] |= static_cast<BYTE>((Nearest(in[x]) & 0x0F) << ((x & 1) ? 0 : 4));
            break;
        case 8:
            for (int x = 0; x < w; ++x) row[x] = Nearest(in[x]);
            break;
        case 16:
            for (int x = 0; x < w; ++x) {
                const unsigned r = in[x].rgbRed >> 3, b = in[x].rgbBlue >> 3;
                const unsigned v = m_dst.rgb565 ? (r << 11) | (unsigned(in[x].rgbGreen >> 2) << 5) | b
                                                : (r << 10) | (unsigned(in[x].rgbGreen >> 3) << 5) | b;
                row[2 * x] = static_cast<BYTE>(v);
                row[2 * x + 1] = static_cast<BYTE>(v >> 8);
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x) {
                row[3 * x] = in[x].rgbBlue;
                row[3 * x + 1] = in[x].rgbGreen;
                row[3 * x + 2] = in[x].rgbRed;
            }
            break;
        case 32:
            std::memcpy(row, in, 4 * static_cast<std::size_t>(w));
            break;
        default:
            break;
    }
}

void ConvertRows(const DibFormat& src, const BYTE* srcRow, std::ptrdiff_t srcStep, const DibFormat& dst,
                 BYTE* dstRow, std::ptrdiff_t dstStep, int width, int rows) {
    RowConverter converter(src, dst, width);
    for (int i = 0; i < rows; ++i, srcRow += srcStep, dstRow += dstStep) converter.Convert(srcRow, dstRow);
}

}  // namespace KivPlatform::pixels
