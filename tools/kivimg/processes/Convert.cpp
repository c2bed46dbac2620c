// The library's grey and black-and-white depth conversions as whole-image processes:
// the picture is replaced by the converted one (8-bit grey or 1-bit).
#include <functional>

#include "Registry.h"

namespace kivimg {

namespace {

using Conversion = std::function<BITMAPINFOHEADER*(const BITMAPINFOHEADER*, CKivCommonProgress*)>;

class ConversionProcess : public CKivInterfacePixelProcess {
public:
    explicit ConversionProcess(Conversion convert) : m_convert(std::move(convert)) {}
    bool ValidateColorBits(const CKivObjImage* image) override { return image && image->IsValidImage(); }
    // The picture's depth changes: a selection cannot blend the result back.
    bool ValidateColorBits_Selection(const CKivObjImage*) override { return false; }
    PROCESS_TYPE QueryProcessType() override { return PT_WHOLE_IMAGE; }
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override {
        BITMAPINFOHEADER* result = m_convert(image->GetImageBits(), progress);
        if (!result) return 0;
        CKivObjImage converted(result, 0);
        image->Transfer(converted);
        return 1;
    }

private:
    Conversion m_convert;
};

// Grey in the first half of the run, black and white in the second; a threshold
// below 0 is found from the grey picture.
BITMAPINFOHEADER* BlackAndWhite(const BITMAPINFOHEADER* dib, int threshold, CKivCommonProgress* progress) {
    if (progress) progress->BeginStep(0.5f);
    BITMAPINFOHEADER* grey = CBitmapConverter::ConvertDIBTo256Grays(dib, progress);
    if (progress) progress->EndStep();
    if (!grey) return nullptr;
    if (threshold < 0) threshold = CPaletteFuns::GetThreshValueForm8BitsGrayDib(grey);
    if (progress) progress->BeginStep(0.5f);
    BITMAPINFOHEADER* bw = CBitmapConverter::Convert8BitsGrayDibTo1BitsDib(grey, threshold, progress);
    if (progress) progress->EndStep();
    ReleaseBitmapBlock(grey);
    return bw;
}

}  // namespace

KIVIMG_REGISTER(to_grey) {
    return ProcessEntry{
        "to-grey",
        "Converts the picture to 8-bit grey (0.299 red + 0.587 green + 0.114 blue)",
        {},
        [](const ParamValues&) {
            return std::make_unique<ConversionProcess>(CBitmapConverter::ConvertDIBTo256Grays);
        }};
}

KIVIMG_REGISTER(to_black_white) {
    return ProcessEntry{
        "to-black-white",
        "Converts the picture to 1-bit black and white at a grey threshold",
        {Param::Int("threshold", -1, -1, 256, "grey level from which pixels are white; -1 finds it")},
        [](const ParamValues& v) {
            const int threshold = static_cast<int>(v.Int("threshold"));
            return std::make_unique<ConversionProcess>(
                [threshold](const BITMAPINFOHEADER* dib, CKivCommonProgress* progress) {
                    return BlackAndWhite(dib, threshold, progress);
                });
        }};
}

}  // namespace kivimg
