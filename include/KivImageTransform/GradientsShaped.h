// Shaped multi-stop gradients: whole-image processes that turn a gradient definition
// into a table of finished 32-bit pixels and map every pixel position to an entry.
#pragma once

#include "GradientsDefine.h"
#include "PixelProcess.h"

namespace KivImageTransform {

class KIV_API CKivGradientBase : public CKivSinglePixelProcessBase {
public:
    // The definition is referred to, not copied: it must outlive every run.
    CKivGradientBase(const CKivGradientColorsDefine& define, bool reverse);
    CKivGradientBase(const CKivGradientBase& src) = default;
    CKivGradientBase& operator=(const CKivGradientBase& src) = default;
    ~CKivGradientBase() override;

    const CKivGradientColorsDefine* m_pDefine;
    bool m_bReverse;  // build the table end to start

    // 32 bits only.
    bool ValidateColorBits(const CKivObjImage* image) override;
    PROCESS_TYPE QueryProcessType() override { return PT_WHOLE_IMAGE; }
    void OnEnterProcess(CKivObjImage* image) override { (void)image; }
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override {
        (void)image;
        (void)x;
        (void)y;
        (void)pixel;
    }
    void OnLeaveProcess(CKivObjImage* image) override { (void)image; }

    // Average of two bit-level estimates of the square root, in single precision.
    // Table sizes and indices depend on its exact results.
    static float approxSqrt(float v);

protected:
    // Fills n entries (blue, green, red, alpha as a 32-bit pixel value) from the
    // definition; writes nothing when the definition is not valid.
    void BuildGradientColorsTable(unsigned int* const table, int n, bool reverse);
};

class KIV_API CKivLinearGradient : public CKivGradientBase {
public:
    CKivLinearGradient(const CKivGradientColorsDefine& define, bool reverse, const POINT& start,
                       const POINT& end);
    CKivLinearGradient(const CKivLinearGradient& src) = default;
    ~CKivLinearGradient() override;

    POINT m_pt1;
    POINT m_pt2;

    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
};

class KIV_API CKivRadialGradient : public CKivGradientBase {
public:
    CKivRadialGradient(const CKivGradientColorsDefine& define, bool reverse, const POINT& center, int radius);
    CKivRadialGradient(const CKivRadialGradient& src) = default;
    ~CKivRadialGradient() override;

    POINT m_ptCenter;
    int m_nRadius;

    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
};

class KIV_API CKivAngleGradient : public CKivGradientBase {
public:
    CKivAngleGradient(const CKivGradientColorsDefine& define, bool reverse, const POINT& center, int angle);
    CKivAngleGradient(const CKivAngleGradient& src) = default;
    ~CKivAngleGradient() override;

    POINT m_ptCenter;
    int m_nAngle;  // start angle in degrees, counter-clockwise from the right

    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
};

class KIV_API CKivReflectedGradient : public CKivGradientBase {
public:
    CKivReflectedGradient(const CKivGradientColorsDefine& define, bool reverse, const POINT& start,
                          const POINT& end);
    CKivReflectedGradient(const CKivReflectedGradient& src) = default;
    ~CKivReflectedGradient() override;

    POINT m_pt1;
    POINT m_pt2;

    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
};

class KIV_API CKivDiamondGradient : public CKivGradientBase {
public:
    CKivDiamondGradient(const CKivGradientColorsDefine& define, bool reverse, const POINT& center, int size,
                        int angle);
    CKivDiamondGradient(const CKivDiamondGradient& src) = default;
    ~CKivDiamondGradient() override;

    POINT m_ptCenter;
    int m_nAngle;  // degrees; brought into 0 ... 89 at each run
    int m_nSize;

    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;
};

}  // namespace KivImageTransform
