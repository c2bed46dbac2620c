// Unpadded top-down pixel grids for the filter tests, with clamped reads, and their
// conversion to and from images built byte by byte; a recording progress object.
#pragma once

#include <algorithm>
#include <vector>

#include "TestSupport.h"

namespace kivtest {

struct Pixels {
    int width, height, bpp;
    std::vector<unsigned char> bytes;  // top-down, unpadded
    const unsigned char* At(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return &bytes[(static_cast<std::size_t>(y) * width + x) * bpp];
    }
    int Grey(int x, int y) const {
        const unsigned char* p = At(x, y);
        return (59 * p[1] + 30 * p[2] + 11 * p[0]) / 100;
    }
};

inline Pixels RandomPixels(int width, int height, int bits, unsigned seed) {
    Pixels p{width, height, bits / 8, {}};
    p.bytes.resize(static_cast<std::size_t>(width) * height * p.bpp);
    FillPattern(p.bytes.data(), p.bytes.size(), seed);
    return p;
}

// Colour-table bytes of the images built here: 256 entries for 8 bits.
inline int TableBytes(int bpp) { return bpp == 1 ? 1024 : 0; }

inline CKivObjImage ToImage(const Pixels& p) {
    BITMAPINFOHEADER* h = NewDib(p.width, p.height, p.bpp * 8);
    for (int y = 0; y < p.height; ++y) {
        std::copy_n(&p.bytes[static_cast<std::size_t>(y) * p.width * p.bpp], p.width * p.bpp,
                    Row(h, y, TableBytes(p.bpp)));
    }
    return CKivObjImage(h, 0);
}

inline Pixels FromImage(CKivObjImage& image) {
    Pixels p{image.Width(), image.Height(), image.ColorBits() / 8, {}};
    for (int y = 0; y < p.height; ++y) {
        const unsigned char* r = Row(image.GetImageBits(), y, TableBytes(p.bpp));
        p.bytes.insert(p.bytes.end(), r, r + p.width * p.bpp);
    }
    return p;
}

// Records every report with the innermost step scale at that moment; can cancel at
// the n-th report.
class RecordingProgress : public CKivCommonProgress {
public:
    struct Report {
        float fraction, scale;
    };
    void SetProgress(float f) override {
        reports.push_back({f, StepScale()});
        if (cancelAt > 0 && static_cast<int>(reports.size()) == cancelAt) Cancel();
    }
    std::vector<Report> reports;
    int cancelAt = 0;
};

}  // namespace kivtest
