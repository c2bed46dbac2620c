// Preparing animation frames for GIF output. CKivGIFFrameOptimal holds one frame
// (a packed bitmap of any depth, an optional 1-bit mask of its size with bit 1 =
// transparent, and its position on the canvas) and crops it to its opaque area,
// turns it into a single-colour frame shaped by a mark bitmap, adds its colours to
// an octree shared by every frame and maps it onto the palette that octree gives.
// CKivSingleFrmGIFOptimal gives one frame a palette of its own, with the index kept
// free for transparency and the GIF colour-table size that follows.
//
// Ownership: the optimiser owns the frame and mask it holds (both must come from
// AllocateBitmapBlock) and releases them when it replaces them and in Destroy. It
// has no destructor that releases them: the owner calls Destroy, or takes them back
// with Reset(..., 0). Copying copies the pointers, so afterwards only one of the two
// objects may release them. Every operation that would replace the frame or the mask
// keeps both as they were when making the replacement fails.
#pragma once

#include "Allocation.h"
#include "PixelProcess.h"
#include "Platform.h"
#include "Quantize.h"

namespace KivImageTransform {

class KIV_API CKivGIFFrameOptimal {
public:
    BITMAPINFOHEADER* m_pFrame;
    BITMAPINFOHEADER* m_pMask;  // null: every pixel opaque
    int m_nOffsetX;
    int m_nOffsetY;

    CKivGIFFrameOptimal();
    CKivGIFFrameOptimal(const CKivGIFFrameOptimal&) = default;
    CKivGIFFrameOptimal& operator=(const CKivGIFFrameOptimal&) = default;

    // Releases the held frame and mask, then holds the new ones.
    void SetOptimalFrame(BITMAPINFOHEADER* frame, BITMAPINFOHEADER* mask, const POINT& offset);
    // As SetOptimalFrame, but releases the held ones only when freeOld is non-zero
    // (0 hands them back to whoever owns them).
    void Reset(BITMAPINFOHEADER* frame, BITMAPINFOHEADER* mask, POINT offset, int freeOld);
    // Releases frame and mask and holds nothing.
    void Destroy();

    BITMAPINFOHEADER* GetOptimalBmp() const { return m_pFrame; }
    BITMAPINFOHEADER* GetOptimalMask() const { return m_pMask; }
    POINT GetPointOffset() const { return POINT{m_nOffsetX, m_nOffsetY}; }

    // The GIF colour-table size for n colours: the power of two from 4 to 256 that
    // holds them, 2 for n <= 2 and for n > 256.
    static int MapTo2Pow(int n);

    // Cuts the frame to the rectangle of its opaque pixels and moves the offset by
    // the cut-off margins; a wholly transparent frame keeps its top-left pixel.
    // Non-zero when done or when nothing needed cutting, 0 on failure (nothing
    // changes; also for a mask that does not fit the frame).
    int CropFrame();
    // Replaces the frame by a single-colour frame whose mask, over the area the frame
    // shares with the 1-bit mark bitmap, is the marks' bits (a mask is made when none
    // was held). 1, or 0 with nothing changed.
    int Mark(BITMAPINFOHEADER* marks);
    // A copy of the frame whose area shared with the marks takes the value of the
    // first opaque pixel (rows from the top), or of the top-left pixel when all are
    // masked; 32-bit pixels keep their fourth byte. Null for bad input or no memory.
    static BITMAPINFOHEADER* MarkedGifBmpDIB(BITMAPINFOHEADER* frame, BITMAPINFOHEADER* mask,
                                             BITMAPINFOHEADER* marks);

    // Adds the frame's opaque pixels to a quantizer shared by several frames.
    void DelectGlobalPalette(CKivQColorQuantizer& quantizer, CKivCommonProgress* progress);
    // Maps the frame onto a palette (which stays the caller's) with the dithering
    // method and error ratio of CDitherMaskedBitmap::DitherBitmap; on success the frame
    // becomes the 8-bit index picture (masked pixels index 0) and the result is 1.
    int ApplyGlobalPalette(HPALETTE palette, int method, int errorRatio, CKivCommonProgress* progress);
};

class KIV_API CKivSingleFrmGIFOptimal : public CKivGIFFrameOptimal {
public:
    int m_nTransparentIndex;  // the index kept for transparency, -1 without a mask
    int m_nTableSize;         // GIF colour-table entries (a power of two), 0 before quantizing

    CKivSingleFrmGIFOptimal();
    CKivSingleFrmGIFOptimal(const CKivSingleFrmGIFOptimal&) = default;
    CKivSingleFrmGIFOptimal& operator=(const CKivSingleFrmGIFOptimal&) = default;
    // Releases nothing (see the ownership rule above).
    ~CKivSingleFrmGIFOptimal() {}

    // A new 8-bit picture of the frame on an octree palette of at most `colours`
    // colours (limited to 1 ... 256), one fewer when a mask is held so that an index
    // stays free for transparency; masked pixels carry index 0. Sets the transparent
    // index (the palette's size with a mask, else -1) and the table size. The held
    // frame and mask do not change. Null on failure or cancellation (the two fields
    // then keep their values).
    BITMAPINFOHEADER* QuantizeColors(int colours, int method, int errorRatio, CKivCommonProgress* progress);
};

}  // namespace KivImageTransform
