// Splitting an image into channel images and combining channel images into one.
#include "KivImageTransform/FiltersGeometry.h"

namespace KivImageTransform {

namespace {

bool SharesBlock(const CKivObjImage* a, const CKivObjImage* b) {
    return a && b && a->GetImageBits() && a->GetImageBits() == b->GetImageBits();
}

void WriteGrey(CKivObjImage* channel, int x, int y, unsigned char level, unsigned char alpha) {
    if (!channel || !channel->IsValidImage()) return;
    unsigned char* p = channel->GetBits(x, y);
    p[0] = p[1] = p[2] = level;
    p[3] = alpha;
}

}  // namespace

CKivPixelSpliteChannelRGB::CKivPixelSpliteChannelRGB(CKivObjImage* red, CKivObjImage* green,
                                                     CKivObjImage* blue)
    : m_pRed(red), m_pGreen(green), m_pBlue(blue) {}

void CKivPixelSpliteChannelRGB::OnEnterProcess(CKivObjImage* image) {
    if (!image) return;
    CKivObjImage* const channels[3] = {m_pRed, m_pGreen, m_pBlue};
    // Re-creating the source itself would destroy what is being split.
    auto replaced = [&](const CKivObjImage* c) { return c && c != image && !SharesBlock(c, image); };
    // Every channel image is made before any is replaced: without the memory for one
    // the run fails and the channel images are kept.
    CKivObjImage fresh[3];
    for (int i = 0; i < 3; ++i) {
        if (replaced(channels[i]) && !fresh[i].Create(image->Width(), image->Height(), 32, 0)) {
            m_bEnterFailed = true;
            return;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (replaced(channels[i])) channels[i]->Transfer(fresh[i]);
    }
}

void CKivPixelSpliteChannelRGB::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    // A 24-bit source has no alpha byte: its channel images are opaque.
    const unsigned char alpha = image->ColorBits() == 32 ? pixel[3] : 255;
    const bool skip[3] = {SharesBlock(m_pBlue, image), SharesBlock(m_pGreen, image),
                          SharesBlock(m_pRed, image)};
    if (!skip[0]) WriteGrey(m_pBlue, x, y, pixel[0], alpha);
    if (!skip[1]) WriteGrey(m_pGreen, x, y, pixel[1], alpha);
    if (!skip[2]) WriteGrey(m_pRed, x, y, pixel[2], alpha);
}

CKivPixelCombineChannelRGB::CKivPixelCombineChannelRGB(CKivObjImage* red, CKivObjImage* green,
                                                       CKivObjImage* blue)
    : m_pRed(red), m_pGreen(green), m_pBlue(blue) {}

bool CKivPixelCombineChannelRGB::ValidateColorBits(const CKivObjImage* image) {
    if (!image) return false;
    for (const CKivObjImage* c : {m_pRed, m_pGreen, m_pBlue}) {
        if (!c || !c->IsValidImage() || c->ColorBits() != 8 || c->Width() != m_pRed->Width() ||
            c->Height() != m_pRed->Height()) {
            return false;
        }
        // Re-creating a channel image as the target would lose that channel.
        if (c == image || SharesBlock(c, image)) return false;
    }
    // Accepting the run re-creates the target at the channels' size; without the
    // memory for it the target is kept.
    CKivObjImage fresh;
    return fresh.Create(m_pRed->Width(), m_pRed->Height(), 32, 0) &&
           const_cast<CKivObjImage*>(image)->Transfer(fresh);
}

void CKivPixelCombineChannelRGB::ProcessPixel(CKivObjImage*, int x, int y, unsigned char* pixel) {
    // A selection run checks only the target's depth: the channels may be missing or
    // smaller than the area being processed.
    for (const CKivObjImage* c : {m_pRed, m_pGreen, m_pBlue}) {
        if (!c || c->ColorBits() != 8 || !c->IsInside(x, y)) return;
    }
    pixel[0] = *m_pBlue->GetBits(x, y);
    pixel[1] = *m_pGreen->GetBits(x, y);
    pixel[2] = *m_pRed->GetBits(x, y);
    pixel[3] = 255;
}

}  // namespace KivImageTransform
