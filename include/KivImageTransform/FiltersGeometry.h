// Geometry and channel filters: flips, mirrors and quarter turns, random row shifts,
// splitting and combining colour channels, depth conversions to 16-bit and to grey,
// in-place greying, lowering alpha and compositing a translucent colour.
#pragma once

#include <vector>

#include "PixelProcess.h"

namespace KivImageTransform {

// Swaps the top and bottom halves row for row (a vertical flip). 8 bits or more.
class KIV_API CKivPixelFlip : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelFlip() {
        m_rowOwner = &typeid(CKivPixelFlip);
        m_rowsAnyOrder = true;
    }
    bool ValidateColorBits(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

// Swaps the left and right halves of every row (a horizontal mirror). 8 bits or more.
class KIV_API CKivPixelMirror : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelMirror() {
        m_rowOwner = &typeid(CKivPixelMirror);
        m_rowsAnyOrder = true;
    }
    bool ValidateColorBits(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

// A quarter turn clockwise: the image is re-created with width and height swapped.
// 8 bits or more.
class KIV_API CKivPixelRotate90 : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    CKivPixelRotate90() {
        m_rowOwner = &typeid(CKivPixelRotate90);
        m_rowsAnyOrder = true;
    }
    bool ValidateColorBits(const CKivObjImage* image) override;
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    bool ReserveRowSlots(int slots) override;
    void ProcessRowInSlot(CKivObjImage* image, int y, unsigned char* row, int width, int slot) override;

protected:
    // Rows of the turned image gathered a band at a time from m_backup, so that the
    // old image is read in short runs instead of one column per row. Each slot of a
    // banded run gathers into a band of its own.
    struct Band {
        std::vector<unsigned char> bytes;
        int first = -1;
        int rows = 0;
    };
    void GatherBand(Band& band, int firstRow, int width, bool clockwise);
    void CopyBandRow(int y, unsigned char* row, int width, int slot);
    virtual bool Clockwise() const { return true; }

    std::vector<Band> m_bands;
    // The band width of this run: the old height, in pixels of m_pixelBytes bytes.
    int m_oldHeight = 0;
    int m_pixelBytes = 0;
};

// A quarter turn counter-clockwise.
class KIV_API CKivPixelRotate270 : public CKivPixelRotate90 {
public:
    CKivPixelRotate270() { m_rowOwner = &typeid(CKivPixelRotate270); }
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

protected:
    bool Clockwise() const override { return false; }
};

// A half turn. 8 bits or more.
class KIV_API CKivPixelRotate180 : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    CKivPixelRotate180() {
        m_rowOwner = &typeid(CKivPixelRotate180);
        m_rowsAnyOrder = true;
    }
    bool ValidateColorBits(const CKivObjImage* image) override;
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

// Shifts every row left or right by a random amount of up to maxShift pixels,
// repeating the edge pixel into the gap. Seeds the library's generator from the clock.
class KIV_API CKivPixelShift : public CKivSinglePixelProcessBase {
public:
    explicit CKivPixelShift(int maxShift);
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    int m_nMaxShift;
};

// Writes each colour channel of the image into its own 32-bit grey image (blue, blue,
// blue, alpha and so on). The image itself is not changed; null channels are skipped.
class KIV_API CKivPixelSpliteChannelRGB : public CKivSinglePixelProcessBase {
public:
    CKivPixelSpliteChannelRGB(CKivObjImage* red, CKivObjImage* green, CKivObjImage* blue);
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    CKivObjImage* m_pRed;
    CKivObjImage* m_pGreen;
    CKivObjImage* m_pBlue;
};

// Builds a 32-bit opaque image from three 8-bit channel images of one size; the
// target image is re-created at that size when the run is accepted.
class KIV_API CKivPixelCombineChannelRGB : public CKivSinglePixelProcessBase {
public:
    CKivPixelCombineChannelRGB(CKivObjImage* red, CKivObjImage* green, CKivObjImage* blue);
    bool ValidateColorBits(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    CKivObjImage* m_pRed;
    CKivObjImage* m_pGreen;
    CKivObjImage* m_pBlue;
};

// Re-creates the image as 16-bit 5-5-5. Every depth except 16.
class KIV_API CKivPixelConvertTo16Bit : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    CKivPixelConvertTo16Bit() {
        m_rowOwner = &typeid(CKivPixelConvertTo16Bit);
        m_rowsAnyOrder = true;
    }
    bool ValidateColorBits(const CKivObjImage* image) override;
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

private:
    static unsigned short Combine16Bit_555(const void* pixel);
};

// Re-creates the image as 8-bit grey levels; its colour table is left all zero.
class KIV_API CKivPixelConvertTo8BitGray : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    CKivPixelConvertTo8BitGray() {
        m_rowOwner = &typeid(CKivPixelConvertTo8BitGray);
        m_rowsAnyOrder = true;
    }
    bool ValidateColorBits(const CKivObjImage* image) override;
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

// Replaces blue, green and red by the pixel's luminance.
class KIV_API CKivPixelGrayscale : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    CKivPixelGrayscale() {
        m_rowOwner = &typeid(CKivPixelGrayscale);
        m_rowsAnyOrder = true;
    }
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
};

// Lowers alpha by `amount` (a negative amount raises it). 32 bits only.
class KIV_API CKivPixelTransparency : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    explicit CKivPixelTransparency(int amount);
    bool ValidateColorBits(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    // Lowers alpha by the level's share of the amount instead of blending.
    void ProcessSelectedPixel(CKivObjImage* image, int x, int y, unsigned char* pixel,
                              unsigned char level) override;

    int m_nAmount;
};

// Composites one colour, its reserved byte being its alpha, over every pixel with the
// two-alpha rule of CKivObjImage::CombineImage. 32 bits only.
class KIV_API CKivPixelCombineColor : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    explicit CKivPixelCombineColor(RGBQUAD colour);
    bool ValidateColorBits(const CKivObjImage* image) override;
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

    RGBQUAD m_colour;

private:
    // The composite of every (alpha, level) pair for the row path: for destination
    // alpha a and level d, entry 4 * (256 * a + d) + c is channel c of the result
    // and entry 4 * 256 * a + 3 the resulting alpha. Built at OnEnterProcess.
    std::vector<unsigned char> m_composite;
};

}  // namespace KivImageTransform
