// One animation frame held while it is prepared for GIF output: cropped to its
// opaque area, turned into a mark frame, and mapped onto a shared palette.
#include "KivImageTransform/GIFFrameOptimal.h"

#include "KivImageTransform/Frames.h"
#include "KivImageTransform/MaskedBitmapTransform.h"
#include "frames/FrameLayout.h"

namespace KivImageTransform {

using namespace frames;

CKivGIFFrameOptimal::CKivGIFFrameOptimal()
    : m_pFrame(nullptr), m_pMask(nullptr), m_nOffsetX(0), m_nOffsetY(0) {}

void CKivGIFFrameOptimal::SetOptimalFrame(BITMAPINFOHEADER* frame, BITMAPINFOHEADER* mask,
                                          const POINT& offset) {
    Reset(frame, mask, offset, 1);
}

void CKivGIFFrameOptimal::Reset(BITMAPINFOHEADER* frame, BITMAPINFOHEADER* mask, POINT offset, int freeOld) {
    // The same block may be handed in again; it must not be released under its holder.
    if (freeOld) {
        if (m_pFrame != frame) ReleaseBitmapBlock(m_pFrame);
        if (m_pMask != mask) ReleaseBitmapBlock(m_pMask);
    }
    m_pFrame = frame;
    m_pMask = mask;
    m_nOffsetX = offset.x;
    m_nOffsetY = offset.y;
}

void CKivGIFFrameOptimal::Destroy() { Reset(nullptr, nullptr, GetPointOffset(), 1); }

int CKivGIFFrameOptimal::MapTo2Pow(int n) {
    if (n <= 2 || n > 256) return 2;
    int size = 4;
    while (size < n) size <<= 1;
    return size;
}

int CKivGIFFrameOptimal::CropFrame() {
    if (!m_pMask) return 1;
    Picture p;
    MaskRows m;
    if (!OpenPicture(m_pFrame, p) || !OpenMask(m_pMask, p.width, p.height, m)) return 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    CaclOpaqueBoundary(m_pMask, &left, &top, &right, &bottom);
    if (left == p.width) {
        // Wholly transparent: the top-left pixel stands for the frame.
        left = top = 0;
        right = p.width - 1;
        bottom = p.height - 1;
        if (right <= 0 && bottom <= 0) return 1;
    } else if (left <= 0 && top <= 0 && right <= 0 && bottom <= 0) {
        return 1;
    }
    HRGN box = CreateRectRgn(left, top, p.width - right, p.height - bottom);
    if (!box) return 0;
    BITMAPINFOHEADER* frame = nullptr;
    BITMAPINFOHEADER* mask = nullptr;
    const int done = KivImageTransform::CropFrame(m_pFrame, m_pMask, box, &frame, &mask);
    DeleteObject(box);
    if (!done) return 0;
    Reset(frame, mask, POINT{m_nOffsetX + left, m_nOffsetY + top}, 1);
    return done;
}

int CKivGIFFrameOptimal::Mark(BITMAPINFOHEADER* marks) {
    // Everything new is made before anything held is replaced.
    BlockGuard frame(m_pMask ? MarkedGifBmpDIB(m_pFrame, m_pMask, marks)
                             : CMaskedBitmapTransform::MarkedBmpDIB(m_pFrame, marks));
    if (!frame.get()) return 0;
    BlockGuard blank(m_pMask ? nullptr : NewMask(frame.get()->biWidth, frame.get()->biHeight));
    if (!m_pMask && !blank.get()) return 0;
    BITMAPINFOHEADER* mask = CMaskedBitmapTransform::MarkedMaskDIB(m_pMask ? m_pMask : blank.get(), marks);
    if (!mask) return 0;
    Reset(frame.release(), mask, GetPointOffset(), 1);
    return 1;
}

BITMAPINFOHEADER* CKivGIFFrameOptimal::MarkedGifBmpDIB(BITMAPINFOHEADER* frame, BITMAPINFOHEADER* mask,
                                                       BITMAPINFOHEADER* marks) {
    Picture p;
    MaskRows m;
    if (!OpenPicture(frame, p) || !OpenMask(mask, p.width, p.height, m)) return nullptr;
    return MarkedFill(frame, marks, [&m](const Picture& picture) {
        for (int y = 0; y < picture.height; ++y) {
            int first = -1;
            ForEachMaskRun(m.RowOrNull(y), 0, picture.width, [&first](int start, int, bool transparent) {
                if (first < 0 && !transparent) first = start;
            });
            if (first >= 0) return PixelValue(picture.Row(y), first, picture.bitCount);
        }
        return PixelValue(picture.Row(0), 0, picture.bitCount);
    });
}

void CKivGIFFrameOptimal::DelectGlobalPalette(CKivQColorQuantizer& quantizer, CKivCommonProgress* progress) {
    const CKivObjImage frame(m_pFrame, 1), mask(m_pMask, 1);
    quantizer.PickColorBitmap(frame, mask, progress);
}

int CKivGIFFrameOptimal::ApplyGlobalPalette(HPALETTE palette, int method, int errorRatio,
                                            CKivCommonProgress* progress) {
    const CKivObjImage frame(m_pFrame, 1), mask(m_pMask, 1);
    CKivObjImage output;
    const int done =
        CDitherMaskedBitmap(palette).DitherBitmap(frame, mask, output, method, errorRatio, progress);
    if (done != 1 || !output.IsValidImage()) return 0;
    Reset(output.Detch(), m_pMask, GetPointOffset(), 1);
    return done;
}

CKivSingleFrmGIFOptimal::CKivSingleFrmGIFOptimal() : m_nTransparentIndex(-1), m_nTableSize(0) {}

BITMAPINFOHEADER* CKivSingleFrmGIFOptimal::QuantizeColors(int colours, int method, int errorRatio,
                                                          CKivCommonProgress* progress) {
    colours = std::clamp(colours, 1, 256);
    const CKivObjImage frame(m_pFrame, 1), mask(m_pMask, 1);
    CKivQColorQuantizer quantizer(static_cast<unsigned>(m_pMask ? colours - 1 : colours));
    if (progress) progress->BeginStep(0.4f);
    const int picked = quantizer.PickColorBitmap(frame, mask, progress);
    if (progress) progress->EndStep();
    HPALETTE palette = quantizer.FillPalette();
    if (progress) progress->BeginStep(0.6f);
    CKivObjImage output;
    const int done = picked && palette ? CDitherMaskedBitmap(palette).DitherBitmap(
                                             frame, mask, output, method, errorRatio, progress)
                                       : 0;
    if (palette) DeleteObject(palette);
    if (progress) progress->EndStep();
    if (done != 1 || !output.IsValidImage()) return nullptr;
    const int leafs = static_cast<int>(quantizer.GetLeafs());
    m_nTransparentIndex = m_pMask ? leafs : -1;
    m_nTableSize = MapTo2Pow(leafs);
    if (m_nTableSize == m_nTransparentIndex) m_nTableSize *= 2;
    return output.Detch();
}

}  // namespace KivImageTransform
