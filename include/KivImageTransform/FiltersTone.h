// Tone-curve and colour-adjust filters: per-pixel processes that change each pixel
// from its own value only, and the HSL conversions they share.
#pragma once

#include <vector>

#include "PixelProcess.h"

namespace KivImageTransform {

// Hue H in [0, 1), lightness L and saturation S of the pixel's blue, green and red
// bytes (bytes 0, 1 and 2).
KIV_API void RgbToHsl(const unsigned char* pixel, double& H, double& L, double& S);
// The colour of (H, L, S); the reserved byte is 255.
KIV_API RGBQUAD HslToRgb(double H, double L, double S);

// Gain: level * percent / 100.
class KIV_API CKivPixelBrightness : public CKivPixelLUTRoutine {
public:
    CKivPixelBrightness(int percent, IMAGE_CHANNEL channels);
    int InitLUTtable(int value) override;
    int m_nPercent;
};

// Scales the distance from 128 by percent / 100.
class KIV_API CKivPixelContrast : public CKivPixelLUTRoutine {
public:
    CKivPixelContrast(int percent, IMAGE_CHANNEL channels);
    int InitLUTtable(int value) override;
    int m_nPercent;
};

// Level^(1 / gamma), normalised so that 255 stays 255.
class KIV_API CKivPixelGamma : public CKivPixelLUTRoutine {
public:
    CKivPixelGamma(double gamma, IMAGE_CHANNEL channels);
    int InitLUTtable(int value) override;
    double m_dGamma;
};

class KIV_API CKivPixelInvert : public CKivPixelLUTRoutine {
public:
    explicit CKivPixelInvert(IMAGE_CHANNEL channels);
    int InitLUTtable(int value) override;
};

// Rounds every level to the nearest of `levels` evenly spaced levels.
class KIV_API CKivPixelPosterize : public CKivPixelLUTRoutine {
public:
    CKivPixelPosterize(int levels, IMAGE_CHANNEL channels);
    int InitLUTtable(int value) override;
    int m_nLevels;
};

// Inverts the levels at or above the threshold.
class KIV_API CKivPixelSolarize : public CKivPixelLUTRoutine {
public:
    CKivPixelSolarize(int threshold, IMAGE_CHANNEL channels);
    int InitLUTtable(int value) override;
    int m_nThreshold;
};

// Adds a signed offset to each of red, green and blue, limited to 0 ... 255.
class KIV_API CKivPixelAdjustRGB : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelAdjustRGB(int red, int green, int blue);
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

    int m_nRed;
    int m_nGreen;
    int m_nBlue;

private:
    // Offset tables of blue, green and red, built from the offsets at construction.
    unsigned char m_table[3][256];
};

// Stretches the alpha byte: alpha * 100 / percent, limited to 255. 32-bit images only,
// and only for 0 < percent < 100.
class KIV_API CKivPixelAdjustRange : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    explicit CKivPixelAdjustRange(int percent);
    bool ValidateColorBits(const CKivObjImage* image) override;
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

    int m_nPercent;
    int m_table[256] = {};
};

// Scales hue and saturation in HSL space by percentages (100 keeps them).
class KIV_API CKivPixelHueSaturation : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelHueSaturation(int hue, int saturation);
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

    int m_nHue;
    int m_nSaturation;

private:
    // Everything of the pixel rule that depends only on the largest and smallest of
    // blue, green and red: for pair index mx * (mx + 1) / 2 + mn, the two HSL weights
    // m1 and m2 at the pair's lightness and scaled saturation (both the lightness when
    // the result is grey). Built at OnEnterProcess for the row path.
    std::vector<double> m_pairs;
    int m_pairsSaturation = 0;
};

// Tints by luminance: every level y of the image becomes the tone's hue and
// saturation at lightness y, scaled by y.
class KIV_API CKivPixelColorTone : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    explicit CKivPixelColorTone(RGBQUAD tone);
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

    int m_redTable[256];
    int m_greenTable[256];
    int m_blueTable[256];
};

// White where the luminance is above the level, black elsewhere.
class KIV_API CKivPixelThreshold : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    explicit CKivPixelThreshold(int level);
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

    int m_nLevel;
};

}  // namespace KivImageTransform
