// PNG files through libpng: every colour type and bit depth, interlaced or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

#include "ByteSink.h"
#include "FileDetails.h"

namespace kivimg {

bool IsPngSignature(const unsigned char* data, std::size_t size);

// One chunk of a PNG file: its data starts 8 bytes after `at`, its CRC after the data.
struct PngChunk {
    std::size_t at = 0;
    std::uint32_t length = 0;
    char type[5] = {};
};

// The chunk that starts at `pos` (8 after the signature for the first one). False at
// the end of the file or when fewer than 8 bytes are left for the chunk's length and
// type; otherwise `pos` moves past the chunk (to at most the end of the file) and
// `whole` says whether its data and CRC lie within the file.
bool NextPngChunk(const unsigned char* data, std::size_t size, std::size_t& pos, PngChunk& chunk,
                  bool& whole);

// RGBA, grey+alpha and anything with transparency (tRNS) become 32-bit images,
// RGB 24-bit; grey and palette images keep 1, 4 or 8 bits (2-bit ones become
// 8-bit) with their colour table. 16-bit channels are scaled to 8 bits.
bool DecodePng(const unsigned char* data, std::size_t size, KivImageTransform::CKivObjImage& out,
               std::string& error);

// 32 bits become RGBA, 24 and 16 bits RGB, an 8-bit identity grey ramp a grey PNG,
// other palette images a palette PNG of their depth, with the job's resolution (pHYs)
// and colour profile (iCCP) where it suits the colour type. WritePng streams the file
// into a sink as it is compressed; EncodePng collects it in memory.
bool WritePng(const KivImageTransform::CKivObjImage& image, WriteJob& job, ByteSink& out, std::string& error);
bool EncodePng(const KivImageTransform::CKivObjImage& image, std::vector<unsigned char>& out,
               std::string& error);

}  // namespace kivimg
