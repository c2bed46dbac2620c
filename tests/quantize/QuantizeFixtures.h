// Fixtures of the quantizer and dithering tests: palettes as handles and lists,
// progress objects that record or cancel, and the plain nearest-entry scan.
#pragma once

#include <vector>

#include "TestSupport.h"

namespace kivtest {

struct Colour {
    int r, g, b;
    bool operator==(const Colour&) const = default;
};

inline HPALETTE MakePalette(const std::vector<Colour>& colours) {
    std::vector<unsigned char> block(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        lp->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(colours[i].r), static_cast<BYTE>(colours[i].g),
                                          static_cast<BYTE>(colours[i].b), 0};
    return CreatePalette(lp);
}

inline std::vector<Colour> PaletteColours(HPALETTE pal) {
    WORD count = 0;
    GetObjectW(pal, sizeof count, &count);
    std::vector<Colour> out;
    for (UINT i = 0; i < count; ++i) {
        PALETTEENTRY e{};
        GetPaletteEntries(pal, i, 1, &e);
        out.push_back(Colour{e.peRed, e.peGreen, e.peBlue});
    }
    return out;
}

// Lowest index among the entries nearest by squared distance.
inline int NearestByScan(const std::vector<Colour>& pal, int r, int g, int b) {
    int best = 0;
    long bestD = -1;
    for (std::size_t i = 0; i < pal.size(); ++i) {
        const long d = long{pal[i].r - r} * (pal[i].r - r) + long{pal[i].g - g} * (pal[i].g - g) +
                       long{pal[i].b - b} * (pal[i].b - b);
        if (bestD < 0 || d < bestD) {
            best = static_cast<int>(i);
            bestD = d;
        }
    }
    return best;
}

inline std::vector<Colour> RandomColours(int n, std::uint32_t seed) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(n) * 3);
    FillPattern(bytes.data(), bytes.size(), seed);
    std::vector<Colour> out;
    for (int i = 0; i < n; ++i) out.push_back(Colour{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
    return out;
}

// Records every report; cancels after `cancelAfter` reports (never when negative).
struct RecordingProgress : CKivCommonProgress {
    explicit RecordingProgress(int cancelAfter = -1) : m_cancelAfter(cancelAfter) {}
    void SetProgress(float f) override {
        reports.push_back(f);
        if (m_cancelAfter >= 0 && static_cast<int>(reports.size()) >= m_cancelAfter) Cancel();
    }
    std::vector<float> reports;
    int m_cancelAfter;
};

// A 1-bit mask of the given size with bit (x, y) set where `masked` says so.
template <class F>
inline CKivObjImage MaskImage(int w, int h, F masked) {
    BITMAPINFOHEADER* dib = NewDib(w, h, 1);
    auto* table = reinterpret_cast<RGBQUAD*>(Bytes(dib) + 40);
    table[1] = RGBQUAD{255, 255, 255, 0};
    for (int y = 0; y < h; ++y) {
        unsigned char* row = Row(dib, y, 8);
        for (int x = 0; x < w; ++x)
            if (masked(x, y)) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
    return CKivObjImage(dib, 0);
}

// A 24-bit image of random bytes.
inline CKivObjImage Random24(int w, int h, std::uint32_t seed) {
    BITMAPINFOHEADER* dib = NewDib(w, h, 24);
    for (int y = 0; y < h; ++y) FillPattern(Row(dib, y, 0), static_cast<std::size_t>(w) * 3, seed + y);
    return CKivObjImage(dib, 0);
}

}  // namespace kivtest
