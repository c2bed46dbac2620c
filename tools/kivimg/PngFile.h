// PNG files through libpng: every colour type and bit depth, interlaced or not.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

namespace kivimg {

bool IsPngSignature(const unsigned char* data, std::size_t size);

// RGBA, grey+alpha and anything with transparency (tRNS) become 32-bit images,
// RGB 24-bit; grey and palette images keep 1, 4 or 8 bits (2-bit ones become
// 8-bit) with their colour table. 16-bit channels are scaled to 8 bits.
bool DecodePng(const unsigned char* data, std::size_t size, KivImageTransform::CKivObjImage& out,
               std::string& error);

// 32 bits become RGBA, 24 and 16 bits RGB, an 8-bit identity grey ramp a grey PNG,
// other palette images a palette PNG of their depth.
bool EncodePng(const KivImageTransform::CKivObjImage& image, std::vector<unsigned char>& out,
               std::string& error);

}  // namespace kivimg
