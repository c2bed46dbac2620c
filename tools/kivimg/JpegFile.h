// JPEG files through libjpeg: 8-bit grey and colour (CMYK and YCCK read as colour).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

#include "ByteSink.h"
#include "FileDetails.h"

namespace kivimg {

bool IsJpegSignature(const unsigned char* data, std::size_t size);

// Grey files become 8-bit grey images, others 24-bit. Truncated or damaged data is
// refused, not read past.
bool DecodeJpeg(const unsigned char* data, std::size_t size, KivImageTransform::CKivObjImage& out,
                std::string& error);

// The JFIF density and the ICC profile (APP2 chunks) of a file.
void ReadJpegDetails(const unsigned char* data, std::size_t size, FileDetails& out);

// Grey pictures (an 8-bit grey ramp, or any palette of greys) become grey files, the
// rest colour at the job's quality; a 32-bit picture loses its alpha (named in
// `job.dropped` when any pixel is not opaque). EncodeJpeg collects the file in memory.
bool WriteJpeg(const KivImageTransform::CKivObjImage& image, WriteJob& job, ByteSink& out,
               std::string& error);
bool EncodeJpeg(const KivImageTransform::CKivObjImage& image, std::vector<unsigned char>& out,
                std::string& error);

}  // namespace kivimg
