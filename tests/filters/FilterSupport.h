// Helpers for the filter tests: images built from raw bytes and a wrapper that forces
// the driver to call ProcessPixel for every pixel.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace kivtest {

// Pixel (x, y) located from the header alone (true-colour and 16-bit images).
inline unsigned char* PixelAt(BITMAPINFOHEADER* h, int x, int y, int tableBytes = 0) {
    return Row(h, y, tableBytes) + x * (h->biBitCount / 8);
}

// A width x height image of `bits` whose pixel bytes are pseudo-random, drawn from
// `seed`; images of 8 bits or less hold a full colour table of zeros.
inline CKivObjImage SeededImage(int width, int height, int bits, std::uint32_t seed = 7) {
    const int table = bits <= 8 ? 4 << bits : 0;
    BITMAPINFOHEADER* h = NewDib(width, height, bits);
    FillPattern(Bytes(h) + 40 + table, static_cast<std::size_t>(Stride(width, bits)) * height, seed);
    return CKivObjImage(h, 0);
}

// All pixel bytes of an image, row padding excluded, top row first.
inline std::vector<unsigned char> PixelBytes(const CKivObjImage& image) {
    std::vector<unsigned char> out;
    const int n = image.Width() * image.ColorBits() / 8;
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* r = image.GetBits(y);
        out.insert(out.end(), r, r + n);
    }
    return out;
}

// Runs `p` over `image` and returns the resulting pixel bytes.
inline std::vector<unsigned char> Apply(CKivInterfacePixelProcess& p, CKivObjImage image) {
    EXPECT_EQ(image.SinglePixelProcessProc(p, nullptr), 1);
    return PixelBytes(image);
}

// A host-style subclass that overrides ProcessPixel (here only forwarding), which
// must make the driver leave any row path aside.
template <class P>
class PerPixel : public P {
public:
    using P::P;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override {
        ++calls;
        P::ProcessPixel(image, x, y, pixel);
    }
    long calls = 0;
};

// A definition of two colour stops.
inline CKivGradientColorsDefine TwoStops() {
    CKivGradientColorsDefine define;
    define.SetSize(2, 2);
    KivGradientColorStop first, second;
    first.color = 0x102030, second.location = 4096, second.color = 0xF0E0D0;
    define.AddColorStop(first);
    define.AddColorStop(second);
    return define;
}

}  // namespace kivtest
