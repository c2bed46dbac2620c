// The WebP reader: any file is read into a picture that fits the data model or
// refused with one line, and its details are read without fault; a picture read is
// written again losslessly and reads back with the same pixels (an opaque
// 32-bit picture as 24-bit).
#include "FuzzPictures.h"
#include "WebpFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivimg::FileDetails details;
    kivimg::ReadWebpDetails(data, size, details);
    KIV_FUZZ_CHECK(details.profile.size() <= kivimg::kMaxProfileBytes);
    KivImageTransform::CKivObjImage image;
    std::string error;
    if (!kivimg::DecodeWebp(data, size, image, error)) {
        kivfuzz::CheckRefusal(error);
        return 0;
    }
    kivfuzz::CheckPictureModel(image);
    kivimg::WriteJob job;
    job.lossless = true;
    kivimg::ByteSink file;
    KIV_FUZZ_CHECK(kivimg::WriteWebp(image, job, file, error));
    KivImageTransform::CKivObjImage back;
    KIV_FUZZ_CHECK(kivimg::DecodeWebp(file.Bytes().data(), file.Bytes().size(), back, error));
    kivfuzz::CheckSamePixels(image, back);
    return 0;
}
