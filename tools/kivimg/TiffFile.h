// TIFF files through libtiff: the first picture of a file, in strips or tiles.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

#include "ByteSink.h"
#include "FileDetails.h"

namespace kivimg {

bool IsTiffSignature(const unsigned char* data, std::size_t size);

// 8 bits a sample: grey (8-bit), grey with alpha and RGB with alpha (32-bit, the alpha
// unassociated), RGB (24-bit); palette pictures of 1, 4 or 8 bits and 1- or 4-bit grey
// keep their depth. Other layouts libtiff can give as RGBA (planes apart, YCbCr,
// 16 bits a sample ...) become 24-bit, or 32-bit when they have alpha.
bool DecodeTiff(const unsigned char* data, std::size_t size, KivImageTransform::CKivObjImage& out,
                std::string& error);

// The ICC profile tag and the resolution tags of the first picture.
void ReadTiffDetails(const unsigned char* data, std::size_t size, FileDetails& out);

// Deflated strips: 8-bit grey, 24-bit RGB, 32-bit RGB with unassociated alpha (other
// depths become grey or 24-bit), with the job's profile and resolution.
bool WriteTiff(const KivImageTransform::CKivObjImage& image, WriteJob& job, ByteSink& out,
               std::string& error);
bool EncodeTiff(const KivImageTransform::CKivObjImage& image, std::vector<unsigned char>& out,
                std::string& error);

}  // namespace kivimg
