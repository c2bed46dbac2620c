// The PNG reader. Every chunk's CRC is set right before decoding, or libpng would
// refuse almost every mutation at its first chunk. Each input is read twice: as it
// is, and with the data of its IDAT chunks taken as the uncompressed rows and
// deflated into one IDAT chunk, so that mutated rows reach the row decoding instead
// of failing in the inflater. A picture read fits the data model, and written as PNG
// again it reads back with the same depth and pixels.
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

void AppendChunk(std::vector<unsigned char>& file, const char* type, const unsigned char* data,
                 std::size_t n) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<unsigned char>(n >> (24 - 8 * i)));
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<unsigned char>(type[i]));
    for (std::size_t i = 0; i < n; ++i) file.push_back(data[i]);
    for (int i = 0; i < 4; ++i) file.push_back(0);  // the CRC is set by WithChunkCrcs
}

// The file with its IDAT chunks replaced, where the first of them stood, by one that
// holds their data deflated; empty when the file has no IDAT chunk.
std::vector<unsigned char> WithRowsDeflated(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> rows, file;
    if (!kivimg::IsPngSignature(data, size)) return file;
    file.assign(data, data + 8);
    std::size_t pos = 8, idatAt = 0;
    kivimg::PngChunk chunk;
    bool whole = true;
    while (kivimg::NextPngChunk(data, size, pos, chunk, whole) && whole) {
        const unsigned char* body = data + chunk.at + 8;
        if (std::memcmp(chunk.type, "IDAT", 4) == 0) {
            if (idatAt == 0) idatAt = file.size();
            rows.insert(rows.end(), body, body + chunk.length);
        } else {
            file.insert(file.end(), data + chunk.at, body + chunk.length + 4);
        }
    }
    if (idatAt == 0) return {};
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(rows.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 1) != Z_OK)
        return {};
    std::vector<unsigned char> idat;
    AppendChunk(idat, "IDAT", packed.data(), packedSize);
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(idatAt), idat.begin(), idat.end());
    return WithChunkCrcs(file.data(), file.size());
}

void ReadAndWriteAgain(const std::vector<unsigned char>& file) {
    KivImageTransform::CKivObjImage image;
    std::string error;
    if (!kivimg::DecodePng(file.data(), file.size(), image, error)) {
        kivfuzz::CheckRefusal(error);
        return;
    }
    kivfuzz::CheckPictureModel(image);
    std::vector<unsigned char> again;
    KIV_FUZZ_CHECK(kivimg::EncodePng(image, again, error));
    KivImageTransform::CKivObjImage back;
    KIV_FUZZ_CHECK(kivimg::DecodePng(again.data(), again.size(), back, error));
    KIV_FUZZ_CHECK(back.ColorBits() == image.ColorBits());
    kivfuzz::CheckSamePixels(image, back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadAndWriteAgain(WithChunkCrcs(data, size));
    const std::vector<unsigned char> deflated = WithRowsDeflated(data, size);
    if (!deflated.empty()) ReadAndWriteAgain(deflated);
    return 0;
}
