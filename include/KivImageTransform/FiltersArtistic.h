// Artistic per-pixel effects: noise, a raised grid, ordered-dither halftone, video
// stripes, deinterlacing, mosaic blocks, splash scattering, a kaleidoscope-like
// illusion, bump-map lighting, a bevelled 3-D frame and colour, grid and pattern fills.
// Unless stated they accept 24- and 32-bit images and write blue, green and red only.
// Each has a row path that writes the same bytes as its per-pixel call.
#pragma once

#include <vector>

#include "PixelProcess.h"

namespace KivImageTransform {

// Stripe layouts of CKivPixelVideo.
enum VIDEO_TYPE {
    VIDEO_STAGGERED = 0,
    VIDEO_STRIPED = 1,
    VIDEO_DIAGONAL = 2,
    VIDEO_BRAIDED = 3,
};

// The rows CPixelDeinterlace replaces.
enum SCAN_FIELDS {
    SCAN_EVEN_FIELDS = 0,
    SCAN_ODD_FIELDS = 1,
};

// Adds the same roughly normal offset to blue, green and red of each pixel.
class KIV_API CKivPixelNoisify : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    // amount limited to 0 ... 100; seeds the generator with the time.
    explicit CKivPixelNoisify(int amount);
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    // Sum of four draws scaled to roughly zero mean and unit variance.
    static double GenGauss();
    int m_nAmount;
};

// Adds an independent uniform offset to each of blue, green and red.
class KIV_API CKivPixelAddRandomNoise : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    // Seeds the generator with the time.
    explicit CKivPixelAddRandomNoise(int amount);
    // Seeds the generator with `seed`, so two runs give the same image.
    CKivPixelAddRandomNoise(int amount, int seed);
    // Builds the offset of every draw for this amount.
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    int m_nAmount;
    // Offset added for each draw 0 ... 32767.
    std::vector<short> m_offsets;
};

// Raises a grid of size x size cells by lightening and darkening their borders.
class KIV_API CKivPixel3DGrid : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixel3DGrid(int size, int depth);
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    int m_nSize;
    int m_nDepth;
};

// Black-and-white ordered dither with the 8 x 8 Bayer matrix.
class KIV_API CKivPixelHalftoneM3 : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelHalftoneM3() {
        m_rowOwner = &typeid(CKivPixelHalftoneM3);
        m_rowsAnyOrder = true;
    }
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    static const int BayerPattern[8][8];
};

// Doubles one channel per pixel after a repeating grid of channel numbers.
class KIV_API CKivPixelVideo : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    explicit CKivPixelVideo(VIDEO_TYPE type);
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    VIDEO_TYPE m_type;

    static const int pattern_width[4];
    static const int pattern_height[4];
    // Per type a row-major grid of channel numbers (0 blue, 1 green, 2 red).
    static const int video_pattern[4][75];
};

// Replaces the rows of one parity by the alpha-weighted mean of their neighbours.
// 32-bit images only.
class KIV_API CPixelDeinterlace : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    explicit CPixelDeinterlace(SCAN_FIELDS field);
    bool ValidateColorBits(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    SCAN_FIELDS m_field;
};

// Fills size x size blocks with their alpha-weighted average. 32-bit images only.
class KIV_API CKivPixelMosaic : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    explicit CKivPixelMosaic(int size);
    bool ValidateColorBits(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    int m_nSize;

private:
    // Alpha-weighted mean of the block at (x, y) of the untouched copy.
    RGBQUAD GetBlockAverage(int x, int y) const;
};

// Replaces each pixel by a randomly chosen pixel from its neighbourhood.
class KIV_API CKivPixelSplash : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    // radius below 4 becomes 3; seeds the generator with the time.
    explicit CKivPixelSplash(int radius);
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    int m_nRadius;
};

// Blends each pixel with a copy shifted outwards along one of `divisions` sectors.
class KIV_API CKivPixelIllusion : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    explicit CKivPixelIllusion(int divisions);
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    int m_nDivisions;
    double m_fHalfDiagonal = 0.0;
    int m_nOffset = 0;
};

// Lights the image by the normals of an 8-bit height map. The height of image pixel
// (x, y) is bump pixel (x + depth, y + depth).
class KIV_API CKivPixelBumpMap : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelBumpMap(const CKivObjImage* bump, int azimuth, int elevation, int depth, int flatLight);
    // The base rule (32 bits in a selection), and an 8-bit height map must be set.
    bool ValidateColorBits(const CKivObjImage* image) override;
    bool ValidateColorBits_Selection(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    const CKivObjImage* m_pBump;
    double m_fLx;
    double m_fLy;
    double m_fLz;
    int m_nDepth;
};

// Paints a bevelled frame of the given width over the image border.
class KIV_API CKivPixelFill3DSolidFrame : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    explicit CKivPixelFill3DSolidFrame(int width);
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    int m_nWidth;
    // Outer edge, end of the outer bevel, end of the flat band, end of the inner bevel.
    RECT m_rect[4] = {};

private:
    static RGBQUAD __pcl_CalcRoundColor(const POINT& pt, const RECT& outer, const RECT& inner, RGBQUAD first,
                                        RGBQUAD second);
};

// Fills with one colour; with an alpha other than -1 a 32-bit image gets that alpha.
class KIV_API CKivPixelFillColor : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelFillColor(RGBQUAD colour, int alpha);
    // 24 or 32 bits; decides whether the alpha byte is written.
    bool ValidateColorBits(const CKivObjImage* image) override;
    bool ValidateColorBits_Selection(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    RGBQUAD m_colour;
    int m_nAlpha;
    bool m_bFillAlpha = false;

private:
    void __PrepareAlpha(const CKivObjImage* image);
};

// A checkerboard of two colours with square cells.
class KIV_API CKivPixelFillGrid : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelFillGrid(RGBQUAD first, RGBQUAD second, int size);
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    RGBQUAD m_first;
    RGBQUAD m_second;
    int m_nSize;
};

// Tiles a pattern image over a 32-bit image, composited or as a texture.
class KIV_API CKivPixelFillPattern : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelFillPattern(CKivObjImage* pattern, int opacity, bool texture);
    // 32 bits, with a 24- or 32-bit pattern (also in a selection).
    bool ValidateColorBits(const CKivObjImage* image) override;
    bool ValidateColorBits_Selection(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    CKivObjImage* m_pPattern;
    int m_nOpacity;
    bool m_bTexture;
};

}  // namespace KivImageTransform
