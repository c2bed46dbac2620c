// Colour statistics and the filters built on them: histograms, manual and automatic
// levels, contrast stretch, colour enhancement and balance, and the measuring
// processes (distinct colours, an unused key colour, the opaque bounding box).
#pragma once

#include <vector>

#include "PixelProcess.h"

namespace KivImageTransform {

// Tone region of CKivPixelColorBalance.
enum TONE_REGION {
    TONE_SHADOWS = 0,
    TONE_MIDTONES = 1,
    TONE_HIGHLIGHTS = 2,
};

// Level counts of a 24- or 32-bit image (nothing is counted for other depths).
class KIV_API CKivHistogram {
public:
    CKivHistogram();
    explicit CKivHistogram(const CKivObjImage& image);

    // Counts every pixel of `image` into fresh tables.
    void Build(const CKivObjImage& image);

    // CHANNEL_RED, CHANNEL_GREEN, CHANNEL_BLUE give that channel; anything else
    // gives luminance.
    const int* GetTable(IMAGE_CHANNEL channel) const;
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    long long GetCount() const { return m_count; }

    int m_lum[256];
    int m_red[256];
    int m_green[256];
    int m_blue[256];
    int m_first = 0;
    int m_last = 255;
    long long m_count = 0;
};

// Levels: each enabled channel maps low ... high onto 0 ... 255, either with the
// given limits or with limits found from the histogram (0.6 % clipped per side).
class KIV_API CKivPixelColorLevel : public CKivPixelBackupProcess {
public:
    CKivPixelColorLevel(bool autoLevel, int low, int high, IMAGE_CHANNEL channels);

    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    int GetLow(IMAGE_CHANNEL channel) const;
    int GetHigh(IMAGE_CHANNEL channel) const;

    bool m_bAutoLevel;
    int m_low[3];   // blue, green, red
    int m_high[3];  // blue, green, red
    int m_bBlue;
    int m_bGreen;
    int m_bRed;

private:
    void AutoColorLevelChannel(const CKivHistogram& histogram, IMAGE_CHANNEL channel);
    unsigned char m_table[3][256] = {};
};

// Stretches each channel's range of levels to 0 ... 255.
class KIV_API CKivPixelAutoContrast : public CKivSinglePixelProcessBase {
public:
    CKivPixelAutoContrast();

    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    unsigned char m_tableBlue[256];
    unsigned char m_tableGreen[256];
    unsigned char m_tableRed[256];
};

// Stretches the value (HSV) of the chromatic part left after removing the common
// grey part of each pixel over the image's range of values.
class KIV_API CKivPixelAutoColorEnhance : public CKivSinglePixelProcessBase {
public:
    CKivPixelAutoColorEnhance() = default;

    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    double m_vMax = 0.0;
    double m_vMin = 1.0;

private:
    static void RgbToHsv(int blue, int green, int red, double& h, double& s, double& v);
    static RGBQUAD HsvToRgb(double h, double s, double v);
    static void ChromaticPart(const unsigned char* pixel, int& k, double& h, double& s, double& v);
};

// Shifts the channels of one tone region towards red, green, blue (positive) or
// cyan, magenta, yellow (negative).
class KIV_API CKivPixelColorBalance : public CKivSinglePixelProcessBase {
public:
    CKivPixelColorBalance(bool preserveLuminosity, TONE_REGION region, int cyanRed, int magentaGreen,
                          int yellowBlue);

    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    unsigned char m_tableRed[256];
    unsigned char m_tableGreen[256];
    unsigned char m_tableBlue[256];
    bool m_bPreserveLuminosity;
};

// Counts the distinct 24-bit colours over all runs of the object.
class KIV_API CKivPixelColorsCount : public CKivSinglePixelProcessBase {
public:
    CKivPixelColorsCount() = default;

    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    unsigned int GetColorsNumber() const { return m_count; }

    unsigned int m_count = 0;
    std::vector<unsigned char> m_flags;  // one flag per 24-bit colour, plus one
};

// The smallest 24-bit colour that does not occur in the image.
class KIV_API CKivPixelGetKeyColor : public CKivPixelColorsCount {
public:
    CKivPixelGetKeyColor() = default;

    void OnLeaveProcess(CKivObjImage* image) override;
    RGBQUAD GetKeyColor() { return m_keyColor; }
    bool IsFind() const { return m_bFind; }

    RGBQUAD m_keyColor = {0, 0, 0, 0};
    bool m_bFind = false;
};

// Bounding box (right and bottom exclusive) of the pixels with non-zero alpha.
class KIV_API CKivPixelGetOptimizedRect : public CKivSinglePixelProcessBase {
public:
    CKivPixelGetOptimizedRect() = default;

    bool ValidateColorBits(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    RECT GetRect() const;

    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    int m_bFirst = 1;
};

}  // namespace KivImageTransform
