#include "SamplePicture.h"

#include <algorithm>
#include <cmath>

namespace kivimg {

using KivImageTransform::CKivObjImage;

namespace {

void Put(unsigned char* p, int r, int g, int b, int a) {
    p[0] = static_cast<unsigned char>(std::clamp(b, 0, 255));
    p[1] = static_cast<unsigned char>(std::clamp(g, 0, 255));
    p[2] = static_cast<unsigned char>(std::clamp(r, 0, 255));
    p[3] = static_cast<unsigned char>(std::clamp(a, 0, 255));
}

constexpr int kHorizon = 240;

void DrawSky(unsigned char* p, int x, int y) {
    const int t = y * 255 / kHorizon;
    Put(p, 40 + t * 3 / 4, 90 + t / 2, 200 - t / 5, 255);
    (void)x;
}

void DrawFloor(unsigned char* p, int x, int y) {
    // A plane seen in perspective: the distance of a floor row falls as 1 / (rows below
    // the horizon), and the width a pixel covers grows with that distance.
    const double z = 2400.0 / (y - kHorizon + 6);
    const int cx = static_cast<int>(std::floor((x - 256) * z / 640.0));
    const int cy = static_cast<int>(std::floor(z / 2.7));
    const bool dark = ((cx + cy) & 1) != 0;
    Put(p, dark ? 60 : 220, dark ? 50 : 210, dark ? 45 : 190, 255);
}

void DrawSun(unsigned char* p, int x, int y) {
    const double d = std::hypot(x - 380.0, y - 90.0);
    if (d >= 60.0) return;
    // Solid inside 45 pixels, then alpha falls off to the edge.
    const int a = d <= 45.0 ? 255 : static_cast<int>(255.0 * (60.0 - d) / 15.0);
    const int inv = 255 - a;
    Put(p, (255 * a + p[2] * inv) / 255, (210 * a + p[1] * inv) / 255, (60 * a + p[0] * inv) / 255, 255);
}

void DrawBars(unsigned char* p, int x, int y) {
    static const int bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                   {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    if (y < 20 || y >= 70 || x < 16 || x >= 16 + 8 * 24) return;
    const int* c = bars[(x - 16) / 24];
    Put(p, c[0], c[1], c[2], 255);
}

void DrawLines(unsigned char* p, int x, int y) {
    // One-pixel lines and a fan of diagonals: detail for sharpening and scaling.
    if (y >= 90 && y < 150 && x >= 16 && x < 208) {
        const bool on = ((x - 16) / std::max(1, (x - 16) / 24 + 1)) % 2 == 0;
        if (on) Put(p, 10, 10, 10, 255);
    }
    if (y >= 160 && y < 230 && x >= 16 && x < 208 && ((x - y) % 7 == 0 || (x + y) % 11 == 0)) {
        Put(p, 250, 250, 250, 255);
    }
}

}  // namespace

CKivObjImage MakeSamplePicture() {
    CKivObjImage image(kSampleWidth, kSampleHeight, 32);
    if (!image.IsValidImage()) return image;
    for (int y = 0; y < kSampleHeight; ++y) {
        unsigned char* p = image.GetBits(y);
        for (int x = 0; x < kSampleWidth; ++x, p += 4) {
            if (y < kHorizon)
                DrawSky(p, x, y);
            else
                DrawFloor(p, x, y);
            DrawSun(p, x, y);
            DrawBars(p, x, y);
            DrawLines(p, x, y);
        }
    }
    // Fade the sun's halo into transparency so the alpha edge is visible.
    for (int y = 20; y < 160; ++y) {
        unsigned char* p = image.GetBits(y);
        for (int x = 300; x < 460; ++x) {
            const double d = std::hypot(x - 380.0, y - 90.0);
            if (d > 45.0 && d < 60.0)
                p[4 * x + 3] = static_cast<unsigned char>(255.0 * (60.0 - d) / 15.0 * 0.5 + 127);
        }
    }
    return image;
}

}  // namespace kivimg
