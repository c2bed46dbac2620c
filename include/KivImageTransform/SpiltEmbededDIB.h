// Splitting an animation frame against the frame before it. Frame A (the previous
// one) and frame B (the next one) are images with optional 1-bit masks (bit 1 =
// transparent) and canvas offsets; B lies inside A's area with their right and
// bottom edges on the same canvas lines. The splitter counts the edge columns and
// rows in which both frames agree pixel for pixel (both transparent, or both opaque
// with the same red, green and blue) and cuts B down to the rest.
//
// The frames are borrowed: they must stay valid until the last split, and are never
// changed or released. Results of a split belong to the caller (ReleaseBitmapBlock).
// Frames whose images or masks are unfit (null, top-down, compressed, masks not 1-bit
// or not of their image's size) count as not embedded and cannot be split.
#pragma once

#include "Allocation.h"
#include "Platform.h"

namespace KivImageTransform {

class KIV_API CSpiltEmbededDIB {
public:
    CSpiltEmbededDIB() = default;
    CSpiltEmbededDIB(const CSpiltEmbededDIB&) = default;
    CSpiltEmbededDIB& operator=(const CSpiltEmbededDIB&) = default;
    virtual ~CSpiltEmbededDIB() = default;

    // Stores (borrows) the frames and counts the equal edge columns and rows; unfit
    // frames leave every count 0.
    void Reset(const BITMAPINFOHEADER* imageA, const BITMAPINFOHEADER* maskA, const POINT& offsetA,
               const BITMAPINFOHEADER* imageB, const BITMAPINFOHEADER* maskB, const POINT& offsetB);
    // 1 when the right and bottom edges coincide and the widths or the heights agree.
    int IsCanSpilt() const;
    // 1 when the frames are equal as a whole.
    int IsEqual() const;
    // CropEmbededDIB with mode 0: B cut to the rectangle that is not equal at the
    // edges, every opaque pixel kept; *equal (when given) is set to 1 when an opaque
    // pixel equals A's under it. The same result.
    int SplitOpacity(BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset, int* equal);
    // CropEmbededDIB with mode 1: equal pixels made transparent; the last argument is
    // not used.
    int SplitTransparency(BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset,
                          int* unused);
    // Mode 0 keeps equal pixels, mode 1 makes them transparent. 1 done; 0 when B has a
    // transparent pixel over an opaque pixel of A, the rest is empty, B is not an 8-bit
    // image, or memory runs out (nothing is then written).
    virtual int CropEmbededDIB(BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset,
                               int mode, int* equal);

protected:
    // The equal columns at the left and rows at the top (counted only when the frames
    // share their origin and the width, or the height, agrees; all rows equal gives
    // left = A's width). 1 when any is equal, 0 otherwise or for unfit frames or null
    // pointers (the counts are then 0 where written).
    int CalcBoundaryTopLeftInfo(int* left, int* top) const;
    // The equal columns at the right and rows at the bottom outside the given left and
    // top counts, on the same terms; 1 when any is equal, 0 otherwise or for counts
    // beyond A's size.
    int CalcBoundaryBottomRightInfo(int left, int top, int* right, int* bottom);

    BITMAPINFOHEADER* m_imageA = nullptr;
    BITMAPINFOHEADER* m_maskA = nullptr;
    BITMAPINFOHEADER* m_imageB = nullptr;
    BITMAPINFOHEADER* m_maskB = nullptr;
    POINT m_offsetA{0, 0};
    POINT m_offsetB{0, 0};
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
};

// The same splitter for next frames of any depth: the result is the smallest palette
// image that holds its colours (1, 4 or 8 bits, colour table in order of first
// appearance), or 24 bits above 256 colours.
class KIV_API CSpiltEmbededDIBEx : public CSpiltEmbededDIB {
public:
    int CropEmbededDIB(BITMAPINFOHEADER** outImage, BITMAPINFOHEADER** outMask, POINT* outOffset, int mode,
                       int* equal) override;
};

}  // namespace KivImageTransform
