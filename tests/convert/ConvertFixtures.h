// Fixtures of the converter and palette tests: palette and true-colour bitmaps built
// byte by byte from rows of indices or colours, and readers of result pixels that
// follow the layout rules independently of the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "TestSupport.h"

namespace kivtest {

struct BlockDeleter {
    void operator()(BITMAPINFOHEADER* h) const { ReleaseBitmapBlock(h); }
};
using Block = std::unique_ptr<BITMAPINFOHEADER, BlockDeleter>;

using Rows = std::vector<std::vector<std::uint32_t>>;  // top row first

// A palette bitmap: `table` entries as 0xRRGGBB (reserved 0), biClrUsed = table size
// unless it is 2^bits, pixels the given indices.
inline Block PaletteDib(int bits, const std::vector<std::uint32_t>& table, const Rows& rows) {
    const int width = static_cast<int>(rows[0].size()), height = static_cast<int>(rows.size());
    const int n = static_cast<int>(table.size());
    BITMAPINFOHEADER* h = NewDib(width, height, bits, n == (1 << bits) ? 0 : n, 0, n);
    unsigned char* t = Bytes(h) + 40;
    for (int i = 0; i < n; ++i) {
        t[4 * i] = static_cast<unsigned char>(table[i]);
        t[4 * i + 1] = static_cast<unsigned char>(table[i] >> 8);
        t[4 * i + 2] = static_cast<unsigned char>(table[i] >> 16);
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* row = Row(h, y, 4 * n);
        for (int x = 0; x < width; ++x) {
            const unsigned v = rows[y][x];
            if (bits == 8) row[x] = static_cast<unsigned char>(v);
            if (bits == 4) row[x / 2] |= static_cast<unsigned char>(v << (x % 2 ? 0 : 4));
            if (bits == 1) row[x / 8] |= static_cast<unsigned char>(v << (7 - x % 8));
        }
    }
    return Block(h);
}

// A 16-, 24- or 32-bit bitmap: pixels given as 16-bit words, 0xRRGGBB or 0xAARRGGBB.
inline Block TrueDib(int bits, const Rows& rows, bool masks565 = false) {
    const int width = static_cast<int>(rows[0].size()), height = static_cast<int>(rows.size());
    const int tableBytes = masks565 ? 12 : 0;
    BITMAPINFOHEADER* h = NewDib(width, height, bits, 0, masks565 ? 3 : 0, masks565 ? 3 : 0);
    if (masks565) {
        const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(Bytes(h) + 40, masks, 12);
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* row = Row(h, y, tableBytes);
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < bits / 8; ++k)
                row[x * (bits / 8) + k] = static_cast<unsigned char>(rows[y][x] >> (8 * k));
        }
    }
    return Block(h);
}

// Colour-table entry i of a result (table at byte 40) as 0xRRGGBB; reserved byte in
// bits 24-31.
inline std::uint32_t Entry(const BITMAPINFOHEADER* h, int i) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(h) + 40 + 4 * i;
    return std::uint32_t{t[0]} | std::uint32_t{t[1]} << 8 | std::uint32_t{t[2]} << 16 |
           std::uint32_t{t[3]} << 24;
}

inline int TableBytes(const BITMAPINFOHEADER* h) {
    if (h->biBitCount > 8) return h->biCompression == 3 && h->biBitCount == 16 ? 12 : 0;
    return 4 * (h->biClrUsed ? static_cast<int>(h->biClrUsed) : 1 << h->biBitCount);
}

// Pixel (x, y) of a result: the index, the 16-bit word or the 0xRRGGBB / 0xAARRGGBB value.
inline std::uint32_t Pixel(BITMAPINFOHEADER* h, int x, int y) { return StoredPixel(h, x, y, TableBytes(h)); }

inline Rows PixelsOf(BITMAPINFOHEADER* h) {
    Rows rows(static_cast<std::size_t>(h->biHeight));
    for (int y = 0; y < h->biHeight; ++y)
        for (int x = 0; x < h->biWidth; ++x) rows[y].push_back(Pixel(h, x, y));
    return rows;
}

// A progress object that records every report and cancels after `cancelAt` reports.
struct RecordingProgress : CKivCommonProgress {
    std::vector<float> reports;
    int cancelAt = -1;
    void SetProgress(float f) override {
        reports.push_back(f);
        if (static_cast<int>(reports.size()) == cancelAt) Cancel();
    }
};

}  // namespace kivtest
