// CBitmapConverter: grey and black-and-white conversions.
#include "KivImageTransform/BitmapConverter.h"
#include "KivImageTransform/PaletteFuns.h"
#include "convert/ConvertSupport.h"

namespace KivImageTransform {

using convert::Source;

BITMAPINFOHEADER* CBitmapConverter::Convert24BitsDIBTo256GraysDIB(const BITMAPINFOHEADER* dib,
                                                                  CKivCommonProgress* progress) {
    Source s;
    if (!convert::Open(dib, convert::DepthSet({24}), s)) return nullptr;
    BITMAPINFOHEADER* result = convert::NewResult(s, 8, 0);
    if (!result) return nullptr;
    CPaletteFuns::MakeGrayPalette(convert::ResultTable(result), 256);
    // The weighted channels, each the same double the sum would compute, added in the
    // order green, red, blue and then truncated.
    double red[256], green[256], blue[256];
    for (int v = 0; v < 256; ++v) {
        red[v] = v * 0.299;
        green[v] = v * 0.587;
        blue[v] = v * 0.114;
    }
    return convert::EachRow(s, result, progress, [&](const unsigned char* from, unsigned char* to, int) {
        for (int x = 0; x < s.width; ++x, from += 3) {
            to[x] = static_cast<unsigned char>((green[from[1]] + red[from[2]]) + blue[from[0]]);
        }
    });
}

BITMAPINFOHEADER* CBitmapConverter::Convert8BitsGrayDibTo1BitsDib(const BITMAPINFOHEADER* dib, int threshold,
                                                                  CKivCommonProgress* progress) {
    Source s;
    if (!convert::Open(dib, convert::DepthSet({8}), s)) return nullptr;
    BITMAPINFOHEADER* result = convert::NewResult(s, 1, 0);
    if (!result) return nullptr;
    convert::ResultTable(result)[1] = RGBQUAD{255, 255, 255, 0};
    return convert::EachRow(s, result, progress, [&](const unsigned char* from, unsigned char* to, int) {
        // Eight pixels to a byte, the leftmost in the top bit.
        for (int x = 0; x < s.width; x += 8) {
            const int n = s.width - x < 8 ? s.width - x : 8;
            unsigned bits = 0;
            for (int k = 0; k < n; ++k) bits |= unsigned{from[x + k] >= threshold} << (7 - k);
            to[x >> 3] = static_cast<unsigned char>(bits);
        }
    });
}

BITMAPINFOHEADER* CBitmapConverter::ConvertDIBTo256Grays(const BITMAPINFOHEADER* dib,
                                                         CKivCommonProgress* progress) {
    Source s;
    if (!convert::Open(dib, convert::kAnyDepth, s)) return nullptr;
    if (progress) progress->BeginStep(0.5f);
    // A 24-bit source is read as it is: its copy would hold the same bytes.
    BITMAPINFOHEADER* wide = s.bits == 24 ? nullptr : ConvertDIBTo24Bits(dib, progress);
    if (progress) progress->EndStep();
    if (s.bits != 24 && !wide) return nullptr;
    if (progress) progress->BeginStep(0.5f);
    BITMAPINFOHEADER* grey = Convert24BitsDIBTo256GraysDIB(wide ? wide : dib, progress);
    ReleaseBitmapBlock(wide);
    if (progress) progress->EndStep();
    return grey;
}

}  // namespace KivImageTransform
