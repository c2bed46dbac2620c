// What the depth converters and palette functions share: checking a source bitmap
// before anything is read from it, row access on sources and results, palette-index
// rows, and the row loop with progress and cancellation.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "KivImageTransform/BitmapCreator.h"
#include "KivImageTransform/HostClasses.h"
#include "KivImageTransform/PixelProcess.h"
#include "common/WorkPool.h"
#include "image/DibLayout.h"

namespace KivImageTransform::convert {

// Bit set of depths: bit n stands for n bits per pixel.
using Depths = std::uint64_t;
constexpr Depths DepthSet(std::initializer_list<int> bits) {
    Depths set = 0;
    for (const int b : bits) set |= Depths{1} << b;
    return set;
}
constexpr Depths kPaletteDepths = DepthSet({1, 4, 8});
constexpr Depths kAnyDepth = DepthSet({1, 4, 8, 16, 24, 32});

// A source bitmap that passed Open: every row and table entry it names lies inside
// the block its header describes.
struct Source {
    const BITMAPINFOHEADER* header = nullptr;
    int width = 0;
    int height = 0;
    int bits = 0;
    const RGBQUAD* table = nullptr;  // the table that follows the header
    int entries = 0;                 // colour-table entries (palette depths)
    bool rgb565 = false;             // 16 bits with 5-6-5 bit fields
    const unsigned char* pixels = nullptr;
    std::int64_t stride = 0;

    // Row y, counted from the top.
    const unsigned char* Row(int y) const { return pixels + stride * (height - 1 - y); }
};

// Fills `s` when `h` is a bottom-up, uncompressed (or 16-bit 5-5-5 / 5-6-5 bit-field,
// or 32-bit bit-field) bitmap with a full header, positive size, one of `depths`, a
// colour table of at most 256 entries and a size that fits in memory; false
// otherwise.
bool Open(const BITMAPINFOHEADER* h, Depths depths, Source& s);

// True when no pixel of a palette source uses an index past its colour table.
bool IndicesFit(const Source& s);

// A result row, counted from the top.
inline unsigned char* ResultRow(BITMAPINFOHEADER* r, int y) {
    const std::int64_t stride = dib::Stride(r->biWidth, r->biBitCount);
    return dib::Bytes(r) + dib::PixelOffset(r) + stride * (r->biHeight - 1 - y);
}
inline RGBQUAD* ResultTable(BITMAPINFOHEADER* r) { return reinterpret_cast<RGBQUAD*>(dib::Bytes(r) + 40); }

// The palette indices of a row of `width` pixels at 1, 4 or 8 bits, one per byte.
void ReadIndices(const unsigned char* row, int width, int bits, unsigned char* out);
// Packs one index per byte into a zero-filled row of 1, 4 or 8 bits. At 1 bit any
// index other than 0 sets the pixel's bit.
void WriteIndices(const unsigned char* indices, int width, int bits, unsigned char* row);

// The source's colour-table entry read as a little-endian 32-bit key.
inline std::uint32_t EntryKey(const RGBQUAD& c) {
    return std::uint32_t{c.rgbBlue} | std::uint32_t{c.rgbGreen} << 8 | std::uint32_t{c.rgbRed} << 16 |
           std::uint32_t{c.rgbReserved} << 24;
}

// A colour map fit to name a colour table: 1 to 256 pairs (at most `limit`), every
// index within [0, pairs).
bool MapUsable(const ColorIndexMap& map, int limit = 256);

// Runs fn(sourceRow, resultRow, y) for every row on `threads` threads, reporting
// progress after each row (one thread) or band, from the calling thread and in order;
// on cancellation releases the result and returns null. A null result (its allocation
// failed) is returned as it is. With `fromBottom` the rows go bottom first, the order
// in which both bitmaps are stored.
template <class Fn>
BITMAPINFOHEADER* EachRowOn(int threads, bool fromBottom, const Source& s, BITMAPINFOHEADER* result,
                            CKivCommonProgress* progress, Fn&& fn) {
    if (!result) return nullptr;
    const bool completed = KivCommon::RunLines(
        s.height, threads,
        [&](int i, int) {
            const int y = fromBottom ? s.height - 1 - i : i;
            fn(s.Row(y), ResultRow(result, y), y);
        },
        [&](int done) { return !ReportRowProgress(progress, done, s.height); });
    if (completed) return result;
    ReleaseBitmapBlock(result);
    return nullptr;
}

// For rows that stand alone: in bands over the library's threads for a large source,
// bottom first (a cancel releases the result, so nobody sees the order).
template <class Fn>
BITMAPINFOHEADER* EachRow(const Source& s, BITMAPINFOHEADER* result, CKivCommonProgress* progress, Fn&& fn) {
    const int threads = KivCommon::ThreadsFor(static_cast<long long>(s.width) * s.height);
    return EachRowOn(threads, true, s, result, progress, fn);
}

// For rows that depend on the rows before: on the calling thread, from the top.
template <class Fn>
BITMAPINFOHEADER* EachRowInOrder(const Source& s, BITMAPINFOHEADER* result, CKivCommonProgress* progress,
                                 Fn&& fn) {
    return EachRowOn(1, false, s, result, progress, fn);
}

// A new result of the source's size: CBitmapCreator::CreateDibImage.
inline BITMAPINFOHEADER* NewResult(const Source& s, int bits, int clrUsed) {
    return CBitmapCreator::CreateDibImage(s.width, s.height, bits, clrUsed);
}

// Small set of colours (24-bit keys) with the order in which they were first added,
// for counting and collecting at most `kCapacity` colours without a search per pixel.
class ColourSlots {
public:
    static constexpr int kCapacity = 257;
    // The colour's position in order of first addition; -1 (nothing added) when it is
    // new and the set already holds `limit` colours.
    int FindOrAdd(std::uint32_t colour, int limit) {
        std::uint32_t i = (colour * 2654435761u) >> (32 - kBits);
        while (m_keys[i] != 0) {
            if (m_keys[i] == (colour | kUsed)) return m_values[i];
            i = (i + 1) & (kSlots - 1);
        }
        if (m_count >= limit || m_count >= kCapacity) return -1;
        m_keys[i] = colour | kUsed;
        m_values[i] = static_cast<short>(m_count);
        return m_count++;
    }
    int Count() const { return m_count; }

private:
    static constexpr int kBits = 10;
    static constexpr std::uint32_t kSlots = 1u << kBits;
    static constexpr std::uint32_t kUsed = 0x80000000u;
    std::uint32_t m_keys[kSlots] = {};
    short m_values[kSlots] = {};
    int m_count = 0;
};

// The colour of a 24- or 32-bit pixel as blue | green << 8 | red << 16.
inline std::uint32_t PixelKey(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

// Number of distinct colours of a 24- or 32-bit source, or limit + 1 as soon as there
// are more than `limit` (at most 256).
int CountColours(const Source& s, int limit);

}  // namespace KivImageTransform::convert
