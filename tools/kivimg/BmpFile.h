// BMP files: 1, 4, 8, 16, 24 and 32 bits, plain and bit-field pixels, the 40-byte
// header and the larger V4/V5 headers, bottom-up and top-down rows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

#include "ByteSink.h"
#include "FileDetails.h"

namespace kivimg {

// Decodes a whole BMP file into a bottom-up image with a 40-byte header; false
// with a one-line message in `error` when the file is truncated, inconsistent or
// uses a feature the tool does not read.
bool DecodeBmp(const unsigned char* data, std::size_t size, KivImageTransform::CKivObjImage& out,
               std::string& error);

// Writes the image as a BMP file with a 40-byte header (bit fields for 5-6-5), or
// the 56-byte header with an alpha mask for a 32-bit picture that is wholly
// transparent, which would otherwise read back as opaque; the pixel block goes
// straight from the image. The pixels per metre are the job's resolution, else the
// picture's own. EncodeBmp collects the same file in memory.
bool WriteBmp(const KivImageTransform::CKivObjImage& image, WriteJob& job, ByteSink& out, std::string& error);
bool EncodeBmp(const KivImageTransform::CKivObjImage& image, std::vector<unsigned char>& out,
               std::string& error);

}  // namespace kivimg
