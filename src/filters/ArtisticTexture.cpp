// Texture overlays computed from the position alone: the raised grid, the
// ordered-dither halftone and the video stripes.
#include <algorithm>

#include "ArtisticRows.h"
#include "KivImageTransform/FiltersArtistic.h"

namespace KivImageTransform {

namespace {

inline unsigned char Clamp255(int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }

// True when c is not on the first or last line of a cell (remainders as in C).
inline bool InsideCell(int c, int size) { return c % size != 0 && (c + 1) % size != 0; }

}  // namespace

CKivPixel3DGrid::CKivPixel3DGrid(int size, int depth) : m_nSize(size < 2 ? 1 : size), m_nDepth(depth) {
    m_rowOwner = &typeid(CKivPixel3DGrid);
    m_rowsAnyOrder = true;
}

void CKivPixel3DGrid::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    const int c = m_nSize;
    // Any depth beyond 255 limits the channels just as 255 does, and cannot overflow.
    const int depth = std::clamp(m_nDepth, -255, 255);
    int v = 0;
    // NOLINTNEXTLINE(bugprone-branch-clone): the order of the tests decides each line's shade
    if ((y - 1) % c == 0 && InsideCell(x, c)) {
        v = -depth;
    } else if (((y + 2) % c == 0 && InsideCell(x, c)) || ((x - 1) % c == 0 && InsideCell(y, c))) {
        v = depth;
    } else if ((x + 2) % c == 0 && InsideCell(y, c)) {
        v = -depth;
    }
    if (v == 0) return;
    for (int i = 0; i < 3; ++i) pixel[i] = Clamp255(pixel[i] + v);
}

KIV_ARTISTIC_ROW_PATH(CKivPixel3DGrid)

const int CKivPixelHalftoneM3::BayerPattern[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

void CKivPixelHalftoneM3::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    const int t = BayerPattern[y & 7][x & 7];
    const int lum = (11 * pixel[0] + 30 * pixel[2] + 59 * pixel[1]) / 400;
    const unsigned char v = t < lum ? 255 : 0;
    pixel[0] = pixel[1] = pixel[2] = v;
}

KIV_ARTISTIC_ROW_PATH(CKivPixelHalftoneM3)

const int CKivPixelVideo::pattern_width[4] = {2, 1, 3, 5};
const int CKivPixelVideo::pattern_height[4] = {6, 3, 3, 15};
const int CKivPixelVideo::video_pattern[4][75] = {
    {0, 1, 0, 2, 1, 2, 1, 0, 2, 0, 2, 1},
    {0, 1, 2},
    {0, 1, 2, 2, 0, 1, 1, 2, 0},
    {0, 1, 2, 0, 0, 1, 1, 1, 2, 0, 0, 1, 2, 2, 2, 0, 0, 1, 2, 0, 0, 1, 1, 1, 2,
     2, 0, 1, 2, 2, 0, 0, 0, 1, 2, 2, 0, 1, 1, 1, 2, 2, 0, 1, 2, 2, 0, 0, 0, 1,
     1, 2, 0, 1, 1, 2, 2, 2, 0, 1, 1, 2, 0, 0, 0, 1, 1, 2, 0, 1, 1, 2, 2, 2, 0},
};

// The tables hold four layouts; any other value takes the first.
CKivPixelVideo::CKivPixelVideo(VIDEO_TYPE type)
    : m_type(type >= VIDEO_STAGGERED && type <= VIDEO_BRAIDED ? type : VIDEO_STAGGERED) {
    m_rowOwner = &typeid(CKivPixelVideo);
    m_rowsAnyOrder = true;
}

void CKivPixelVideo::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    const int w = pattern_width[m_type];
    const int h = pattern_height[m_type];
    const int c = video_pattern[m_type][(y % h) * w + (x % w)];
    pixel[c] = static_cast<unsigned char>(std::min(2 * pixel[c], 255));
}

KIV_ARTISTIC_ROW_PATH(CKivPixelVideo)

}  // namespace KivImageTransform
