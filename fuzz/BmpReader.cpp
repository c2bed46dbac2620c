// The BMP reader: any file is read into a picture that fits the data model or
// refused with one line; a picture read is written again and reads back the same.
#include "BmpFile.h"
#include "FuzzPictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KivImageTransform::CKivObjImage image;
    std::string error;
    if (!kivimg::DecodeBmp(data, size, image, error)) {
        kivfuzz::CheckRefusal(error);
        return 0;
    }
    kivfuzz::CheckPictureModel(image);
    std::vector<unsigned char> file;
    KIV_FUZZ_CHECK(kivimg::EncodeBmp(image, file, error));
    KivImageTransform::CKivObjImage back;
    KIV_FUZZ_CHECK(kivimg::DecodeBmp(file.data(), file.size(), back, error));
    KIV_FUZZ_CHECK(back.ColorBits() == image.ColorBits());
    KIV_FUZZ_CHECK(back.GetBitField() == image.GetBitField());
    KIV_FUZZ_CHECK(back.GetPaletteEntryCount() == image.GetPaletteEntryCount());
    kivfuzz::CheckSamePixels(image, back);
    return 0;
}
