// WebP files through libwebp: lossy or lossless, with alpha; a still picture (the
// first frame of an animation is not read).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

#include "ByteSink.h"
#include "FileDetails.h"

namespace kivimg {

bool IsWebpSignature(const unsigned char* data, std::size_t size);

// Pictures with alpha become 32-bit images, the others 24-bit.
bool DecodeWebp(const unsigned char* data, std::size_t size, KivImageTransform::CKivObjImage& out,
                std::string& error);

// The ICCP chunk of a file.
void ReadWebpDetails(const unsigned char* data, std::size_t size, FileDetails& out);

// Lossy at the job's quality, or lossless (every pixel kept, also under full
// transparency) when the job asks; a translucent 32-bit picture keeps its alpha, the
// rest is written as colour. EncodeWebp collects the file in memory.
bool WriteWebp(const KivImageTransform::CKivObjImage& image, WriteJob& job, ByteSink& out,
               std::string& error);
bool EncodeWebp(const KivImageTransform::CKivObjImage& image, std::vector<unsigned char>& out,
                std::string& error);

}  // namespace kivimg
