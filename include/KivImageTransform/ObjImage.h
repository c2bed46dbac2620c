// CKivObjImage: an owner of one packed device-independent bitmap (header, colour
// table and bottom-up pixel rows in a single block), with pixel access, palette
// handling, block operations, scaling and thresholding.
#pragma once

#include "Allocation.h"
#include "Platform.h"

namespace KivImageTransform {

class CKivInterfacePixelProcess;
class CKivCommonProgress;

// Operation of CKivObjImage::LogicalBlend.
enum LOGICAL_OP {
    LOGICAL_AND = 0,
    LOGICAL_OR = 1,
    LOGICAL_XOR = 2,
    LOGICAL_SET = 12,
    LOGICAL_CLEAR = 13,
};

class KIV_API CKivObjImage {
public:
    BITMAPINFOHEADER* m_pImageBits;
    int m_bAttached;

    // Construction, assignment, lifetime.
    CKivObjImage();
    CKivObjImage(int width, int height, int bitCount);
    CKivObjImage(BITMAPINFOHEADER* dib, int attached);
    CKivObjImage(const CKivObjImage& src);
    CKivObjImage& operator=(const CKivObjImage& src);
    virtual ~CKivObjImage();

    bool Create(int width, int height, int bitCount, int clrUsed);
    bool Create(const BITMAPINFOHEADER* src);
    void Attach(BITMAPINFOHEADER* dib);
    BITMAPINFOHEADER* Detch();
    void Destroy();
    bool Transfer(CKivObjImage& src);
    bool IsValidImage() const { return m_pImageBits != nullptr; }
    BITMAPINFOHEADER* GetImageBits() const { return m_pImageBits; }

    // Geometry.
    int Width() const;
    int Height() const;
    unsigned short ColorBits() const;
    int GetPitch() const;
    unsigned char* GetBits(int y) const;
    unsigned char* GetBits(int x, int y) const;
    unsigned char* GetMemStart() const;
    unsigned long GetBitField() const;
    bool IsInside(int x, int y) const;
    void BoundRect(RECT& rc) const;

    // Colour table.
    int GetPaletteEntryCount() const;
    static int GetPaletteEntryCount(const BITMAPINFOHEADER* dib);
    int CalcuPaletteSize() const;
    static int CalcuPaletteSize(const BITMAPINFOHEADER* dib);
    unsigned long GetPaletteSize();
    RGBQUAD* GetPalette() const;
    bool GetColorTable(int first, int count, RGBQUAD* out) const;
    bool SetColorTable(int first, int count, const RGBQUAD* in);
    void SetPalette(RGBQUAD* pal, unsigned long n);
    void SetPaletteColor(unsigned char index, unsigned char red, unsigned char green, unsigned char blue,
                         unsigned char alpha);
    RGBQUAD GetPaletteColor(unsigned char index);
    void CopyPalette(const CKivObjImage& src);
    void SetGrayPalette();
    bool IsGrayScale();
    unsigned char GetNearestIndex(RGBQUAD c);

    // Pixel access.
    unsigned long GetPixelData(int x, int y) const;
    void SetPixelData(int x, int y, unsigned long v);
    unsigned char GetPixelIndex(long x, long y);
    unsigned char BlindGetPixelIndex(long x, long y);
    void SetPixelIndex(long x, long y, unsigned char i);
    void BlindSetPixelIndex(long x, long y, unsigned char i);
    RGBQUAD GetPixelColor(long x, long y, bool ignored = false);
    void SetPixelColor(long x, long y, RGBQUAD c, bool ignored = false);
    void SetPixelColor(long x, long y, unsigned long colorref);

    // Running a pixel process over the whole image.
    int SinglePixelProcessProc(CKivInterfacePixelProcess& process, CKivCommonProgress* progress);

    // Block copies.
    bool GetSubBlock(CKivObjImage* dst, RECT rc) const;
    bool CoverBlock(const CKivObjImage& src, int x, int y);
    bool CoverBlock(const CKivObjImage& src, int x, int y, int cx, int cy);
    bool CoverBlockAlphaChannel(const CKivObjImage& src, int x, int y);
    void TileBlock(const CKivObjImage& src, int x, int y);
    bool Crop(long left, long top, long right, long bottom, CKivObjImage* dst);
    bool Crop(const RECT& rc, CKivObjImage* dst);

    // Alpha byte of 32-bit images.
    void SetAlphaChannelValue(int value);
    void AppendAlphaChannel(const CKivObjImage& alpha);
    void GetAlphaChannel(CKivObjImage* out) const;

    // Blending.
    void AlphaBlend(const CKivObjImage& src, const RECT& dstRect, const RECT& srcRect, int opacity);
    void CombineImage(const CKivObjImage& src, int x, int y, int opacity);
    void LogicalBlend(const CKivObjImage& src, LOGICAL_OP op, int x, int y);

    // Frame and depth.
    void ExpandFrame(bool replicate, int left, int top, int right, int bottom);
    void ConvertTo24Bit();
    void ConvertTo32Bit();
    bool GrayScale();

    // Scaling.
    void Stretch(int width, int height);
    int Stretch_Smooth(int width, int height, CKivCommonProgress* progress);
    bool Resample(long width, long height, int mode, CKivObjImage* out);

    // Thresholding.
    bool Threshold(CKivObjImage* thresholds);
    int OptimalThreshold(long method, RECT* box, CKivObjImage* mask);
    bool AdaptiveThreshold(long method, long boxSize, CKivObjImage* mask, long offset, float globalWeight);

private:
    void __InitClassMember();
    void __ReleaseOwned();
    void __SetGrayPalette();
    void __ConvertToTrueColor(int bits);
    static void __FillImageRect(const CKivObjImage& image, const RECT& rc, const void* pixel);
    static RGBQUAD __Split16Bit_555(unsigned short w);
    static RGBQUAD __Split16Bit_565(unsigned short w);
};

}  // namespace KivImageTransform
