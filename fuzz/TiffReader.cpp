// The TIFF reader: any file is read into a picture that fits the data model or
// refused with one line, and its details are read without fault; a picture read is
// written again and reads back with the same pixels (palette pictures as colour).
#include "FuzzPictures.h"
#include "PixelRows.h"
#include "TiffFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivimg::FileDetails details;
    kivimg::ReadTiffDetails(data, size, details);
    KIV_FUZZ_CHECK(details.profile.size() <= kivimg::kMaxProfileBytes);
    KivImageTransform::CKivObjImage image;
    std::string error;
    if (!kivimg::DecodeTiff(data, size, image, error)) {
        kivfuzz::CheckRefusal(error);
        return 0;
    }
    kivfuzz::CheckPictureModel(image);
    std::vector<unsigned char> file;
    KIV_FUZZ_CHECK(kivimg::EncodeTiff(image, file, error));
    KivImageTransform::CKivObjImage back;
    KIV_FUZZ_CHECK(kivimg::DecodeTiff(file.data(), file.size(), back, error));
    KIV_FUZZ_CHECK(back.Width() == image.Width() && back.Height() == image.Height());
    std::vector<unsigned char> a(4 * static_cast<std::size_t>(image.Width())), b(a.size());
    for (int y = 0; y < image.Height(); ++y) {
        kivimg::DecodeRowBgra(image, y, a.data());
        kivimg::DecodeRowBgra(back, y, b.data());
        KIV_FUZZ_CHECK(a == b);
    }
    return 0;
}
