// The JPEG reader: any file is read into a picture that fits the data model or
// refused with one line, and its details are read without fault; a picture read is
// written again and reads back at the same depth and size.
#include "FuzzPictures.h"
#include "JpegFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivimg::FileDetails details;
    kivimg::ReadJpegDetails(data, size, details);
    KIV_FUZZ_CHECK(details.profile.size() <= kivimg::kMaxProfileBytes);
    KivImageTransform::CKivObjImage image;
    std::string error;
    if (!kivimg::DecodeJpeg(data, size, image, error)) {
        kivfuzz::CheckRefusal(error);
        return 0;
    }
    kivfuzz::CheckPictureModel(image);
    std::vector<unsigned char> file;
    KIV_FUZZ_CHECK(kivimg::EncodeJpeg(image, file, error));
    KivImageTransform::CKivObjImage back;
    KIV_FUZZ_CHECK(kivimg::DecodeJpeg(file.data(), file.size(), back, error));
    KIV_FUZZ_CHECK(back.ColorBits() == image.ColorBits());
    KIV_FUZZ_CHECK(back.Width() == image.Width() && back.Height() == image.Height());
    return 0;
}
