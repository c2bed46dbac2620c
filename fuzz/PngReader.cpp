// The PNG reader. Every chunk's CRC is set right before decoding, or libpng would
// refuse almost every mutation at its first chunk. A picture read fits the data
// model, and written as PNG again it reads back with the same depth and pixels.
#include <zlib.h>

#include "FuzzPictures.h"
#include "PngFile.h"

namespace {

// The input with the CRC of every complete chunk recomputed.
std::vector<unsigned char> WithChunkCrcs(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> file(data, data + size);
    if (!kivimg::IsPngSignature(file.data(), file.size())) return file;
    std::size_t pos = 8;
    kivimg::PngChunk chunk;
    bool whole = true;
    while (kivimg::NextPngChunk(file.data(), file.size(), pos, chunk, whole) && whole) {
        unsigned char* typeAndData = file.data() + chunk.at + 4;
        const auto crc = static_cast<std::uint32_t>(crc32(0, typeAndData, chunk.length + 4));
        unsigned char* out = typeAndData + 4 + chunk.length;
        for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> file = WithChunkCrcs(data, size);
    KivImageTransform::CKivObjImage image;
    std::string error;
    if (!kivimg::DecodePng(file.data(), file.size(), image, error)) {
        kivfuzz::CheckRefusal(error);
        return 0;
    }
    kivfuzz::CheckPictureModel(image);
    std::vector<unsigned char> again;
    KIV_FUZZ_CHECK(kivimg::EncodePng(image, again, error));
    KivImageTransform::CKivObjImage back;
    KIV_FUZZ_CHECK(kivimg::DecodePng(again.data(), again.size(), back, error));
    KIV_FUZZ_CHECK(back.ColorBits() == image.ColorBits());
    kivfuzz::CheckSamePixels(image, back);
    return 0;
}
