// Pixel helpers of the tool: new images of any layout, rows decoded to 32-bit
// blue-green-red-alpha, and conversion to the depths the processes ask for.
#pragma once

#include <cstdint>
#include <string>

#include <KivImageTransform/KivImageTransform.h>

namespace kivimg {

using KivImageTransform::CKivObjImage;

// Largest width or height the tool reads, and the largest block it allocates.
constexpr std::int64_t kMaxSide = 32768;
constexpr std::int64_t kMaxBlockBytes = std::int64_t{1} << 30;

// Bytes of a packed block with `entries` colour-table entries (three masks when
// `masks565`), or 0 when it exceeds kMaxBlockBytes or a side exceeds kMaxSide.
std::int64_t PlannedBlockBytes(std::int64_t width, std::int64_t height, int bits, int entries, bool masks565);
// "image too large (W x H; ...)" naming the limit a picture PlannedBlockBytes refused
// is past: a side longer than kMaxSide, or else more pixel bytes than kMaxBlockBytes.
std::string TooLargeMessage(std::int64_t width, std::int64_t height);

// A zero-filled owned image. 16-bit images with `masks565` get bit fields 5-6-5;
// colour tables hold `entries` entries. False when the block is too large.
bool NewImage(CKivObjImage& out, int width, int height, int bits, int entries, bool masks565 = false);

// Row y (top = 0) as width x 4 bytes blue, green, red, alpha. Palette indices past
// the table read as black; images without alpha read as opaque.
void DecodeRowBgra(const CKivObjImage& image, int y, unsigned char* out);

// Row y (top = 0) of a 1-, 4- or 8-bit image as one palette index per byte.
void DecodeRowIndices(const CKivObjImage& image, int y, unsigned char* out);

// A copy of `src` at 24 or 32 bits, or 8-bit grey with an identity ramp.
bool ConvertDepth(const CKivObjImage& src, int bits, CKivObjImage& out);

// Highest palette index any pixel of a 1-, 4- or 8-bit image uses.
int MaxIndexUsed(const CKivObjImage& image);

// Grows a colour table shorter than the indices the pixels use to 2^bits entries,
// the new entries black, so every index has a colour.
bool CoverUsedIndices(CKivObjImage& image);

// Writes a grey ramp of `levels` steps from 0 to 255 into the colour table
// (2 levels: 0, 255; 16 levels: steps of 17; 256 levels: the identity ramp).
void WriteGreyRamp(CKivObjImage& image, int levels);

// True for a 1-, 4- or 8-bit image whose colour table holds only greys.
bool HasGreyTable(const CKivObjImage& image);

// True for a 32-bit image with a pixel whose alpha is not 255.
bool AnyTranslucent(const CKivObjImage& image);

// The image in a layout of 8 bits a channel: itself when it is 8-bit grey (the
// identity ramp), 24- or 32-bit; otherwise a copy in `scratch`, grey for a table of
// greys and 24-bit for the rest. Null when out of memory.
const CKivObjImage* AtChannelDepth(const CKivObjImage& image, CKivObjImage& scratch);

}  // namespace kivimg
