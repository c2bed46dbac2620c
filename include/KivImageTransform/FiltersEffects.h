// Whole-image effects: a drop shadow that enlarges the image, an inner bevel, edge
// smoothing of the alpha channel, glass tiles, a knockout of the alpha by a second
// image and an export of the picture as a text file of characters.
#pragma once

#include <deque>
#include <fstream>
#include <memory>

#include "PixelProcess.h"

namespace KivImageTransform {

// Parameters of CKivPixelAddShadow.
struct KIV_API SHADOWDATA {
    int nBlurSize = 5;
    // Pixel value: blue in the low byte, alpha in the high byte.
    DWORD crShadow = 0xFF4B4B4B;
    // Percent.
    int nOpacity = 75;
    int nOffsetX = 5;
    int nOffsetY = 5;
};

// Enlarges a 32-bit image to hold a blurred, offset shadow of its alpha under it.
class KIV_API CKivPixelAddShadow : public CKivPixelWholeImageBase {
public:
    // Blur size at least 2, opacity limited to 1 ... 100.
    explicit CKivPixelAddShadow(SHADOWDATA data);
    bool ValidateColorBits(const CKivObjImage* image) override;
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
    SHADOWDATA m_shadow;
};

// Darkens the bottom and right and lightens the top and left border of the image
// through a blurred light map.
class KIV_API CKivPixelInnerBevel : public CKivPixelWholeImageBase {
public:
    CKivPixelInnerBevel(int width, int blur);
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
    int m_nWidth;
    int m_nBlur;

    // Scales blue, green and red by the light map's alpha, in percent.
    class KIV_API __CKivPixelFillInnerBevel : public CKivSinglePixelProcessBase, public CKivRowProcess {
    public:
        explicit __CKivPixelFillInnerBevel(const CKivObjImage* lightMap);
        void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
        void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
        const CKivObjImage* m_pLightMap;
    };
};

// Softens the alpha edge of a 32-bit image with a halo brush of the given radius.
class KIV_API CKivPixelSmoothEdge : public CKivPixelWholeImageBase {
public:
    explicit CKivPixelSmoothEdge(int radius);
    bool ValidateColorBits(const CKivObjImage* image) override;
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
    int m_nRadius;

    // Re-creates the image it runs on as an 8-bit brush of (2R + 1) x (2R + 1) pixels
    // whose value rises from `inner` at the centre to `outer` at distance R.
    class KIV_API CKivPixelCreateHalo : public CKivSinglePixelProcessBase {
    public:
        CKivPixelCreateHalo(double radius, int inner, int outer, int centerX, int centerY);
        // Any image.
        bool ValidateColorBits(const CKivObjImage* image) override;
        void OnEnterProcess(CKivObjImage* image) override;
        void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
        double m_fRadius;
        int m_nInner;
        int m_nOuter;
        int m_nCenterX;
        int m_nCenterY;
    };

    // Lists, top down and left to right, the lower pixel of every pair of differing
    // 4-neighbours of `alpha` padded with a border of 0 (so points may lie one pixel
    // outside the image).
    static void RecordHaloPoint(const CKivObjImage& alpha, std::deque<POINT>& points);
    // Lowers `out` around `pt` to the brush-weighted alpha, never below alpha at pt.
    void DrawHalo(CKivObjImage& out, CKivObjImage& alpha, CKivObjImage& brush, POINT pt);
};

// Shows the area around each tile centre at half size, like a wall of glass blocks.
class KIV_API CKivPixelGlasstile : public CKivPixelWholeImageBase {
public:
    CKivPixelGlasstile(int tileWidth, int tileHeight);
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
    int m_nTileWidth;
    int m_nTileHeight;
};

// Removes the alpha where a second 32-bit image of the same size is opaque.
class KIV_API CKivPixelKnockout : public CKivPixelWholeImageBase {
public:
    // The knock image is borrowed; it must outlive the run.
    explicit CKivPixelKnockout(const CKivObjImage& knock);
    bool ValidateColorBits(const CKivObjImage* image) override;
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
    const CKivObjImage* m_pKnock;
};

// Writes the picture as lines of characters, one per 8 x 16 pixel cell, darker cells
// taking denser characters. The file is opened by the constructor; copies of the
// process write to the same stream, which is closed when the last one is destroyed.
class KIV_API CKivPixelExportAscII : public CKivPixelWholeImageBase {
public:
    explicit CKivPixelExportAscII(const char* path);
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
    // True when the output file was opened.
    bool IsOpen() const;

    // The 95 printable characters by ascending density, and their densities.
    char m_ramp[95] = {};
    int m_density[95] = {};
    std::shared_ptr<std::ofstream> m_file;
};

}  // namespace KivImageTransform
