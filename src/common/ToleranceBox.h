// Membership of a pixel in a colour box: blue, green and red each within a
// tolerance of a reference (the inclusive range [max(0, c - t), min(255, c + t)]),
// and for 4-byte pixels the alpha byte accepted by a rule. Kept as one flag table per
// byte so that the test is a few loads and no branches.
#pragma once

#include <algorithm>

namespace KivCommon {

struct ToleranceBox {
    unsigned char ok[4][256] = {};

    // reference: blue, green, red; every alpha byte is accepted.
    ToleranceBox(const unsigned char reference[3], int tolerance)
        : ToleranceBox(reference, tolerance, [](int) { return true; }) {}
    // reference: blue, green, red; alphaOk(a) decides the alpha byte.
    template <class AlphaRule>
    ToleranceBox(const unsigned char reference[3], int tolerance, AlphaRule alphaOk) {
        for (int c = 0; c < 3; ++c) {
            const int lo = std::max(reference[c] - tolerance, 0),
                      hi = std::min(reference[c] + tolerance, 255);
            for (int v = lo; v <= hi; ++v) ok[c][v] = 1;
        }
        for (int a = 0; a < 256; ++a) ok[3][a] = alphaOk(a) ? 1 : 0;
    }
    // A 4-byte pixel: blue, green, red, alpha.
    bool operator()(const unsigned char* p) const {
        return ok[0][p[0]] & ok[1][p[1]] & ok[2][p[2]] & ok[3][p[3]];
    }
    // Three bytes blue, green, red; the alpha rule plays no part.
    bool Bgr(const unsigned char* p) const { return ok[0][p[0]] & ok[1][p[1]] & ok[2][p[2]]; }
};

}  // namespace KivCommon
