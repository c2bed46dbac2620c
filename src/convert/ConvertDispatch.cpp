// CBitmapConverter: translations between palette depths, and the converters that
// choose a row converter by the source's depth.
#include "KivImageTransform/BitmapConverter.h"
#include "KivImageTransform/BitmapCreator.h"
#include "convert/IndexTranslation.h"

namespace KivImageTransform {

namespace {

BITMAPINFOHEADER* Translate(const BITMAPINFOHEADER* dib, int from, int to, const ColorIndexMap* map,
                            CKivCommonProgress* progress) {
    convert::Source s;
    if (!convert::Open(dib, convert::DepthSet({from}), s)) return nullptr;
    return convert::TranslateIndices(s, to, map, progress);
}

}  // namespace

BITMAPINFOHEADER* CBitmapConverter::Convert1BitsDibTo4BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                              CKivCommonProgress* progress) {
    return Translate(dib, 1, 4, map, progress);
}
BITMAPINFOHEADER* CBitmapConverter::Convert1BitsDibTo8BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                              CKivCommonProgress* progress) {
    return Translate(dib, 1, 8, map, progress);
}
BITMAPINFOHEADER* CBitmapConverter::Convert4BitsDibTo8BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                              CKivCommonProgress* progress) {
    return Translate(dib, 4, 8, map, progress);
}
BITMAPINFOHEADER* CBitmapConverter::Convert4BitsDibTo1BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                              CKivCommonProgress* progress) {
    return Translate(dib, 4, 1, map, progress);
}
BITMAPINFOHEADER* CBitmapConverter::Convert8BitsDibTo1BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                              CKivCommonProgress* progress) {
    return Translate(dib, 8, 1, map, progress);
}
BITMAPINFOHEADER* CBitmapConverter::Convert8BitsDibTo4BitsDib(const BITMAPINFOHEADER* dib, ColorIndexMap* map,
                                                              CKivCommonProgress* progress) {
    return Translate(dib, 8, 4, map, progress);
}

BITMAPINFOHEADER* CBitmapConverter::ConvertDIBTo16Bits(const BITMAPINFOHEADER* dib,
                                                       CKivCommonProgress* progress) {
    convert::Source s;
    if (!convert::Open(dib, convert::kAnyDepth, s)) return nullptr;
    switch (s.bits) {
        case 1:
            return Convert1BitsTo16Bits(dib, progress);
        case 4:
            return Convert4BitsTo16Bits(dib, progress);
        case 8:
            return Convert8BitsTo16Bits(dib, progress);
        case 16:
            return CBitmapCreator::Clone(dib);
        case 24:
            return Convert24BitsTo16Bits(dib, progress);
        default:
            return Convert32BitsTo16Bits(dib, progress);
    }
}

BITMAPINFOHEADER* CBitmapConverter::ConvertDIBTo24Bits(const BITMAPINFOHEADER* dib,
                                                       CKivCommonProgress* progress) {
    convert::Source s;
    if (!convert::Open(dib, convert::kAnyDepth, s)) return nullptr;
    switch (s.bits) {
        case 1:
            return Convert1BitsTo24Bits(dib, progress);
        case 4:
            return Convert4BitsTo24Bits(dib, progress);
        case 8:
            return Convert8BitsTo24Bits(dib, progress);
        case 16:
            return Convert16BitsTo24Bits(dib, progress);
        case 24:
            return CBitmapCreator::Clone(dib);
        default:
            return Convert32BitsTo24Bits(dib, progress);
    }
}

}  // namespace KivImageTransform
