// Distortion filters: per-pixel processes that move pixels. Each member supplies an
// inverse mapping from a target pixel to a position in a private copy of the input
// image; the shared step fills the target pixel by bilinear interpolation there.
#pragma once

#include <typeinfo>
#include <vector>

#include "PixelProcess.h"

namespace KivImageTransform {

// Bilinear blend of the four pixels a (top left), b (top right), c (bottom left) and
// d (bottom right) at fractions fx, fy in [0, 1). In 32-bit mode (alphaMode true) the
// pixels have four bytes and partly transparent neighbours are blended with
// premultiplied colours; otherwise only blue, green and red are read. `result`
// receives four bytes; the fourth is 255 in 24-bit mode.
KIV_API void SampleBilinear(double fx, double fy, const unsigned char* a, const unsigned char* b,
                            const unsigned char* c, const unsigned char* d, bool alphaMode,
                            unsigned char* result);

// Base of the distortions: takes the source copy at OnEnterProcess and fills every
// target pixel from the position that calc_undistorted_coord gives.
class KIV_API CKivPixelBilinearDistord : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivObjImage m_backup;

    // More than 24 bits, width and height of at least 2.
    bool ValidateColorBits(const CKivObjImage* image) override;
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    // Source position (sx, sy) of target pixel (x, y); false leaves the pixel unchanged.
    virtual bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const = 0;
    // False for the members that re-create the target image at another size.
    virtual bool KeepsImageSize() const { return true; }

    // Fills target pixel (x, y) from source position (sx, sy) of the source copy.
    void SampleSource(const CKivObjImage* image, double sx, double sy, unsigned char* pixel) const;

    // The row through ProcessPixel, pixel by pixel. A class that supplies only the
    // mapping is complete with it; the library members replace it by a row loop over
    // their own mapping.
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    // Target pixels are sampled from the source copy, or left as they were.
    bool EachPixelOnItsOwn() const override { return true; }
};

class KIV_API CKivPixelCylinder : public CKivPixelBilinearDistord {
public:
    CKivPixelCylinder();
    std::vector<double> m_columns;  // source column of each target column

    void OnEnterProcess(CKivObjImage* image) override;
    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

class KIV_API CKivPixelWave : public CKivPixelBilinearDistord {
public:
    CKivPixelWave(int halfPeriod, int amplitude, double phase);
    double m_phase;
    int m_amplitude;
    int m_period;

    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

class KIV_API CKivPixelWhirlPinch : public CKivPixelBilinearDistord {
public:
    CKivPixelWhirlPinch(double whirl, double pinch);
    double m_whirl;
    double m_pinch;

    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

class KIV_API CKivPixelFractalTrace : public CKivPixelBilinearDistord {
public:
    explicit CKivPixelFractalTrace(int iterations);
    int m_iterations;

    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

private:
    // z <- z * z + c, m_iterations times, from z = c = (x, y); no escape test.
    void mandelbrot(double x, double y, double& re, double& im) const;
};

class KIV_API CKivPixelLens : public CKivPixelBilinearDistord {
public:
    CKivPixelLens(double refraction, bool keepOutside);
    double m_refraction;
    bool m_keepOutside;

    void OnEnterProcess(CKivObjImage* image) override;
    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

class KIV_API CKivPixelSkew : public CKivPixelBilinearDistord {
public:
    // corners: top left, top right, bottom right, bottom left.
    explicit CKivPixelSkew(const POINT* const corners);
    POINT m_corners[4];
    int m_targetWidth = 0;
    int m_targetHeight = 0;

    void OnEnterProcess(CKivObjImage* image) override;
    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override;
    bool KeepsImageSize() const override { return false; }
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

class KIV_API CKivPixelPerspective : public CKivPixelBilinearDistord {
public:
    // corners: top left, top right, bottom right, bottom left.
    explicit CKivPixelPerspective(const POINT* const corners);
    POINT m_corners[4];
    int m_targetWidth = 0;
    int m_targetHeight = 0;

    void OnEnterProcess(CKivObjImage* image) override;
    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override;
    bool KeepsImageSize() const override { return false; }
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

class KIV_API CKivPixelRotate : public CKivPixelBilinearDistord {
public:
    explicit CKivPixelRotate(int degrees);
    double m_angle;
    double m_inverseAngle;
    int m_targetWidth = 0;
    int m_targetHeight = 0;

    void OnEnterProcess(CKivObjImage* image) override;
    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override;
    bool KeepsImageSize() const override { return false; }
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

private:
    // Per-run constants of the mapping.
    double m_sin = 0, m_cos = 0;
};

class KIV_API CKivPixelRibbon : public CKivPixelBilinearDistord {
public:
    CKivPixelRibbon(int percent, int frequency);
    int m_percent;
    int m_frequency;
    int m_amplitude = 0;
    std::vector<int> m_columns;  // downward shift of each target column

    void OnEnterProcess(CKivObjImage* image) override;
    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

class KIV_API CKivPixelSmallTile : public CKivPixelBilinearDistord {
public:
    CKivPixelSmallTile(int columns, int rows);
    int m_columns;
    int m_rows;

    bool calc_undistorted_coord(int x, int y, double& sx, double& sy) const override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

}  // namespace KivImageTransform
