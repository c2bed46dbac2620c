// Palette and grey pictures with a limited number of colours: the octree's colours
// for the frame (reached by Floyd-Steinberg dithering), then the row converters.
#include <algorithm>

#include "KivImageTransform/BitmapConverter.h"
#include "KivImageTransform/GIFFrameOptimal.h"
#include "KivImageTransform/PaletteFuns.h"
#include "convert/ConvertSupport.h"

namespace KivImageTransform {

namespace {

constexpr convert::Depths kQuantizable = convert::DepthSet({1, 4, 8, 16, 24});

// The source on an octree palette of `colours` colours. The dithering reads 24-bit
// pixels, so other depths go through a 24-bit copy first.
BITMAPINFOHEADER* Quantized(const BITMAPINFOHEADER* dib, int bits, int colours,
                            CKivCommonProgress* progress) {
    BITMAPINFOHEADER* wide = nullptr;
    if (bits != 24) {
        if (progress) progress->BeginStep(0.1f);
        wide = CBitmapConverter::ConvertDIBTo24Bits(dib, progress);
        if (progress) progress->EndStep();
        if (!wide) return nullptr;
    }
    CKivSingleFrmGIFOptimal optimal;
    optimal.SetOptimalFrame(wide ? wide : const_cast<BITMAPINFOHEADER*>(dib), nullptr, POINT{0, 0});
    if (wide && progress) progress->BeginStep(0.9f);
    BITMAPINFOHEADER* result = optimal.QuantizeColors(colours, 0, 100, progress);
    if (wide && progress) progress->EndStep();
    // The source is the caller's; only our own copy goes.
    optimal.Reset(nullptr, nullptr, POINT{0, 0}, 0);
    ReleaseBitmapBlock(wide);
    return result;
}

// The palette picture of at most `colours` colours at 4 or 8 bits, in two steps of one
// half: the quantizing (when the source has more colours than asked for), then the
// depth change.
BITMAPINFOHEADER* ToPaletteDepth(const BITMAPINFOHEADER* dib, int colours, int depth,
                                 CKivCommonProgress* progress) {
    convert::Source s;
    if (!convert::Open(dib, kQuantizable, s)) return nullptr;
    colours = std::clamp(colours, 1, 1 << depth);
    const long long available = s.header->biClrUsed ? s.header->biClrUsed : 2LL << s.bits;
    if (progress) progress->BeginStep(0.5f);
    BITMAPINFOHEADER* quantized = colours < available ? Quantized(dib, s.bits, colours, progress) : nullptr;
    if (progress) progress->EndStep();
    if (colours < available && !quantized) return nullptr;
    const BITMAPINFOHEADER* from = quantized ? quantized : dib;
    if (progress) progress->BeginStep(0.5f);
    BITMAPINFOHEADER* result = nullptr;
    switch (from->biBitCount) {
        case 1:
            result = depth == 8 ? CBitmapConverter::Convert1BitsDibTo8BitsDib(from, nullptr, progress)
                                : CBitmapConverter::Convert1BitsDibTo4BitsDib(from, nullptr, progress);
            break;
        case 4:
            result = depth == 8 ? CBitmapConverter::Convert4BitsDibTo8BitsDib(from, nullptr, progress)
                                : CBitmapCreator::Clone(from);
            break;
        case 8:
            result = depth == 8 ? CBitmapCreator::Clone(from)
                                : CBitmapConverter::Convert8BitsDibTo4BitsDib(from, nullptr, nullptr);
            break;
        default:
            break;
    }
    ReleaseBitmapBlock(quantized);
    if (progress) progress->EndStep();
    return result;
}

// The picture's colour table turned grey; its indices stay.
BITMAPINFOHEADER* Greyed(BITMAPINFOHEADER* dib) {
    if (!dib) return nullptr;
    const int entries = dib->biClrUsed ? static_cast<int>(dib->biClrUsed) : 1 << dib->biBitCount;
    CPaletteFuns::GrayPalette(convert::ResultTable(dib), entries);
    return dib;
}

}  // namespace

BITMAPINFOHEADER* CDibBitmapConverter::ConvertDIBTo4Bits(const BITMAPINFOHEADER* dib, int colours,
                                                         CKivCommonProgress* progress) {
    return ToPaletteDepth(dib, colours, 4, progress);
}

BITMAPINFOHEADER* CDibBitmapConverter::ConvertDIBTo8Bits(const BITMAPINFOHEADER* dib, int colours,
                                                         CKivCommonProgress* progress) {
    return ToPaletteDepth(dib, colours, 8, progress);
}

BITMAPINFOHEADER* CDibBitmapConverter::ConvertDIBTo16Grays(const BITMAPINFOHEADER* dib, int colours,
                                                           CKivCommonProgress* progress) {
    return Greyed(ConvertDIBTo4Bits(dib, colours, progress));
}

BITMAPINFOHEADER* CDibBitmapConverter::ConvertDIBTo256Grays(const BITMAPINFOHEADER* dib, int colours,
                                                            CKivCommonProgress* progress) {
    return Greyed(ConvertDIBTo8Bits(dib, colours, progress));
}

BITMAPINFOHEADER* CDibBitmapConverter::ConvertDIBTo1Bits(const BITMAPINFOHEADER* dib,
                                                         CKivCommonProgress* progress) {
    if (progress) progress->BeginStep(0.5f);
    BITMAPINFOHEADER* grey = CBitmapConverter::ConvertDIBTo256Grays(dib, progress);
    if (progress) progress->EndStep();
    if (!grey) return nullptr;
    if (progress) progress->BeginStep(0.5f);
    BITMAPINFOHEADER* result = CBitmapConverter::Convert8BitsGrayDibTo1BitsDib(
        grey, CPaletteFuns::GetThreshValueForm8BitsGrayDib(grey), progress);
    ReleaseBitmapBlock(grey);
    if (progress) progress->EndStep();
    return result;
}

}  // namespace KivImageTransform
