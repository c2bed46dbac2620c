// Two-colour gradients painted pixel by pixel: a position factor from the shape,
// a repeat mode, and a blend between two colours. Only blue, green and red are
// written; the alpha byte of a 32-bit pixel keeps its value.
#pragma once

#include <typeinfo>

#include "PixelProcess.h"

namespace KivImageTransform {

// How a factor outside 0 ... 1 is brought back into range.
// The underlying type is fixed: hosts may pass other values, which are used as
// they are (see CKivPixelGradientBase::ApplyRepeatMode).
enum REPEAT_MODE : int {
    REPEAT_CLAMP = 0,   // limited to 0 ... 1 (not-a-number becomes 1)
    REPEAT_WRAP = 1,    // sawtooth: the fractional part, counted from 1 below zero
    REPEAT_MIRROR = 2,  // triangle: every odd period runs backwards
};

class KIV_API CKivPixelGradientBase : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelGradientBase();
    CKivPixelGradientBase(RGBQUAD first, RGBQUAD second, REPEAT_MODE mode);

    RGBQUAD m_clrFirst;   // colour at factor 0
    RGBQUAD m_clrSecond;  // colour at factor 1
    REPEAT_MODE m_nRepeatMode;

    void OnEnterProcess(CKivObjImage* image) override { (void)image; }
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void OnLeaveProcess(CKivObjImage* image) override { (void)image; }

protected:
    // The family hook: the position factor, 0 at the first colour and 1 at the
    // second. Declared before the row path so that it follows the interface's slots.
    virtual double CalculateFactor(int x, int y) = 0;

public:
    // The row path writes the same bytes as ProcessPixel for every pixel of a row.
    // Each library shape implements it with its own factor, without a virtual call
    // per pixel; a class derived outside the library needs only CalculateFactor and
    // is driven pixel by pixel.
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

    // The factor after the repeat mode. A result that is not a finite number becomes
    // 1 in every mode, so that the colour is always defined.
    double ApplyRepeatMode(double factor) const;
    // Writes blue, green and red of the blend at `factor` (already in range).
    void PaintFactor(unsigned char* pixel, double factor) const;

protected:
    // Paints row y with factor(x, y) for x = 0 ... width - 1.
    template <class Factor>
    void PaintRowWith(CKivObjImage* image, int y, unsigned char* row, int width, Factor factor) const;

private:
    static double FDoubleMod1(const double& value);
};

class KIV_API CKivPixelGradientLine : public CKivPixelGradientBase {
public:
    CKivPixelGradientLine(POINT start, POINT end, RGBQUAD first, RGBQUAD second, REPEAT_MODE mode);

    POINT m_ptStart;  // P0
    POINT m_ptEnd;    // P1
    double m_ux;      // unit direction P0 -> P1
    double m_uy;
    double m_len;  // distance P0 -> P1

    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

protected:
    double CalculateFactor(int x, int y) override { return LineFactor(x, y); }
    // Offset from P0 projected on the unit direction, divided by the length: 0 at
    // P0, 1 at P1.
    double Projection(int x, int y) const {
        const double dx = static_cast<double>(x) - m_ptStart.x;
        const double dy = static_cast<double>(y) - m_ptStart.y;
        return (dy * m_uy + dx * m_ux) / m_len;
    }
    double LineFactor(int x, int y) const;
};

class KIV_API CKivPixelGradientBiLine : public CKivPixelGradientLine {
public:
    CKivPixelGradientBiLine(POINT start, POINT end, RGBQUAD first, RGBQUAD second, REPEAT_MODE mode)
        : CKivPixelGradientLine(start, end, first, second, mode) {
        m_rowOwner = &typeid(CKivPixelGradientBiLine);
        m_rowsAnyOrder = true;
    }
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

protected:
    double CalculateFactor(int x, int y) override { return BiLineFactor(x, y); }
    double BiLineFactor(int x, int y) const;
};

class KIV_API CKivPixelGradientConicalSym : public CKivPixelGradientLine {
public:
    CKivPixelGradientConicalSym(POINT start, POINT end, RGBQUAD first, RGBQUAD second, REPEAT_MODE mode)
        : CKivPixelGradientLine(start, end, first, second, mode) {
        m_rowOwner = &typeid(CKivPixelGradientConicalSym);
        m_rowsAnyOrder = true;
    }
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

protected:
    double CalculateFactor(int x, int y) override { return ConicalFactor(x, y); }
    double ConicalFactor(int x, int y) const;
};

class KIV_API CKivPixelGradientConicalASym : public CKivPixelGradientLine {
public:
    CKivPixelGradientConicalASym(POINT start, POINT end, RGBQUAD first, RGBQUAD second, REPEAT_MODE mode)
        : CKivPixelGradientLine(start, end, first, second, mode) {
        m_rowOwner = &typeid(CKivPixelGradientConicalASym);
        m_rowsAnyOrder = true;
    }
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

protected:
    double CalculateFactor(int x, int y) override { return SweepFactor(x, y); }
    double SweepFactor(int x, int y) const;
};

class KIV_API CKivPixelGradientRadial : public CKivPixelGradientBase {
public:
    CKivPixelGradientRadial(RECT rc, RGBQUAD first, RGBQUAD second, REPEAT_MODE mode);

    double m_cx;  // centre of the rectangle
    double m_cy;
    double m_rx;  // half width and half height
    double m_ry;

    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

protected:
    double CalculateFactor(int x, int y) override { return EllipseFactor(x, y); }
    // 0 at the centre, 1 on the ellipse inscribed in the rectangle.
    double EllipseFactor(int x, int y) const;
};

class KIV_API CKivPixelGradientRect : public CKivPixelGradientBase {
public:
    CKivPixelGradientRect(RECT rc, RGBQUAD first, RGBQUAD second, REPEAT_MODE mode);

    double m_cx;  // centre of the rectangle
    double m_cy;
    double m_rx;  // half width and half height
    double m_ry;

    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

protected:
    double CalculateFactor(int x, int y) override { return BoxFactor(x, y); }
    // 0 at the centre, 1 on the border of the rectangle.
    double BoxFactor(int x, int y) const;
};

}  // namespace KivImageTransform
