// The effect base class, the dispatch by effect number and the shared finishing steps.
#include <memory>
#include <new>

#include "common/DibLayout.h"
#include "effects/EffectSupport.h"

namespace KivImageTransform {

// Runs a transition effect chosen by number and supplies the steps that effects use to make their
// frames. GeneralEffectFrame checks its arguments, creates the effect, passes the two parameters
// and then asks for the frame, handing out image and position only on success. The base class
// produces no frame and ignores parameters until a derived class overrides it. The helpers below
// open the source, make pictures, combine regions and fill the frame record.
int CGeneralEffectFrame::Generate(EffectFrameRecord*) { return 0; }
void CGeneralEffectFrame::SetParameters(long, long) {}

namespace {

using Maker = CGeneralEffectFrame* (*)(BITMAPINFOHEADER*);

// Gives every effect class a creator of one signature, so a table can hold them all. Without
// memory the result is null, which the caller turns into 0.
template <class T>
CGeneralEffectFrame* Make(BITMAPINFOHEADER* source) {
    return new (std::nothrow) T(source);
}

// Indexed by EffectNumber.
constexpr Maker kMakers[EFFECT_COUNT] = {
    Make<CGate3DEffect>,         Make<CSweepClockEffect>,   Make<CMultiSweepClock>,
    Make<CStarWipeEffect>,       Make<CSolenoidWipeEffect>, Make<CMosaicEffect>,
    Make<CDirectionSenceMosaic>, Make<CSpinEffect>,         Make<CProgressiveFilm>,
    Make<CIrisEffect>,           Make<CBarSlideEffect>,     Make<CMultiBarSlideEffect>,
    Make<CSmoothSlideEffect>,    Make<CSmoothSpreadEffect>, Make<CNarrowBarEffect>,
    Make<CJalousieEffect>,       Make<CThawingEffect>,      Make<CSideRollEffect>,
};

}  // namespace

int GeneralEffectFrame(int number, BITMAPINFOHEADER* source, long a, long b, BITMAPINFOHEADER** outImage,
                       RECT* outPosition) {
    effects::Source s;
    if (number < 0 || number >= EFFECT_COUNT || !outImage || !outPosition || !effects::OpenSource(source, s))
        return 0;
    std::unique_ptr<CGeneralEffectFrame> effect(kMakers[number](source));
    if (!effect) return 0;
    effect->SetParameters(a, b);
    EffectFrameRecord record;
    if (!effect->Generate(&record)) return 0;
    *outImage = record.image;
    *outPosition = record.position;
    return 1;
}

namespace effects {

bool OpenSource(BITMAPINFOHEADER* h, Source& s) {
    if (!h || h->biSize < 40 || h->biBitCount != 32 || h->biWidth <= 0 || h->biHeight <= 0 ||
        (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS))
        return false;
    s.header = h;
    s.bits = reinterpret_cast<unsigned char*>(h) + KivCommon::PixelOffsetAfterHeaderAndMasks(h);
    s.width = h->biWidth;
    s.height = h->biHeight;
    return true;
}

BITMAPINFOHEADER* NewPicture(int width, int height, frames::Rows* rows) {
    BITMAPINFOHEADER* h = nullptr;
    // If either side is 0 the result is a header with both sizes 0 and no pixels, so an empty
    // frame can still be told from a failure, which is null.
    if (width == 0 || height == 0) {
        h = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(40));
        if (!h) return nullptr;
        *h = BITMAPINFOHEADER{};
        h->biSize = 40;
        h->biPlanes = 1;
        h->biBitCount = 32;
    } else {
        h = CBitmapCreator::CreateDibImage(width, height, 32, 0);
    }
    if (h && rows) *rows = frames::RowsOf(h);
    return h;
}

// The first part is adopted as it is; later ones are merged and then deleted, even if merging
// fails. The caller must not use or delete a part afterwards.
bool Region::Unite(HRGN part) {
    if (!part) return false;
    if (!m_h) {
        m_h = part;
        return true;
    }
    const int r = CombineRgn(m_h, m_h, part, RGN_OR);
    DeleteObject(part);
    return r != ERROR;
}

// The part is deleted here as well, also when there is nothing to subtract from. Removing
// everything still succeeds, since an empty region is not ERROR.
bool Region::Subtract(HRGN part) {
    if (!part) return false;
    if (!m_h) {
        DeleteObject(part);
        return false;
    }
    const int r = CombineRgn(m_h, m_h, part, RGN_DIFF);
    DeleteObject(part);
    return r != ERROR;
}

HRGN Polygon(const std::vector<POINT>& points) {
    return CreatePolygonRgn(points.data(), static_cast<int>(points.size()), ALTERNATE);
}

int FinishRegion(const Source& s, HRGN taken, EffectFrameRecord* out) {
    Region region(taken);
    Region frame(CreateRectRgn(0, 0, s.width, s.height));
    // Clipping comes before the box is taken, so the crop stays within the picture. A region
    // wholly outside it gives an empty box, and thus a 0 x 0 picture and success.
    if (!region.get() || !frame.get() ||
        CombineRgn(region.get(), region.get(), frame.get(), RGN_AND) == ERROR)
        return 0;
    RECT box{};
    GetRgnBox(region.get(), &box);
    BITMAPINFOHEADER* image = IsRectEmpty(&box) ? NewPicture(0, 0) : Crop32BitsDIB(s.header, region.get());
    if (!image) return 0;
    out->image = image;
    out->position = IsRectEmpty(&box) ? RECT{} : box;
    return 1;
}

int FinishPicture(BITMAPINFOHEADER* image, int left, int top, EffectFrameRecord* out) {
    if (!image) return 0;
    out->image = image;
    // The far edges come from the picture's own header, so position and image agree in size, and a
    // 0 x 0 picture gets an empty rectangle.
    out->position = RECT{left, top, left + image->biWidth, top + image->biHeight};
    return 1;
}

}  // namespace effects

}  // namespace KivImageTransform
