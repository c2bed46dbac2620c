// Checks shared by the picture-file targets: a decoded picture fits the packed
// bitmap model, and two pictures show the same pixels.
#pragma once

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PixelRows.h"

namespace kivfuzz {

using KivImageTransform::BITMAPINFOHEADER;
using KivImageTransform::CKivObjImage;

// A refusal is one non-empty line.
inline void CheckRefusal(const std::string& error) {
    KIV_FUZZ_CHECK(!error.empty());
    KIV_FUZZ_CHECK(error.find('\n') == std::string::npos);
}

// The block's header as the library reads it, every palette index within the table,
// and every row readable (under the address sanitizer, a row past the block stops).
inline void CheckPictureModel(const CKivObjImage& image) {
    KIV_FUZZ_CHECK(image.IsValidImage());
    const BITMAPINFOHEADER* h = image.GetImageBits();
    KIV_FUZZ_CHECK(h->biSize == 40);
    KIV_FUZZ_CHECK(h->biWidth > 0 && h->biHeight > 0 && h->biPlanes == 1);
    const int bits = h->biBitCount;
    KIV_FUZZ_CHECK(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    KIV_FUZZ_CHECK(h->biCompression == 0 || (h->biCompression == 3 && bits == 16));
    const int entries = image.GetPaletteEntryCount();
    if (bits <= 8) {
        KIV_FUZZ_CHECK(entries >= 1 && entries <= (1 << bits));
        KIV_FUZZ_CHECK(kivimg::MaxIndexUsed(image) < entries);
        KIV_FUZZ_CHECK(h->biClrImportant <= static_cast<unsigned>(entries));
    } else {
        KIV_FUZZ_CHECK(entries == 0);
    }
    KIV_FUZZ_CHECK(image.GetPitch() == ((h->biWidth * bits + 31) / 32) * 4);
    std::vector<unsigned char> row(static_cast<std::size_t>(h->biWidth) * 4);
    for (int y = 0; y < h->biHeight; ++y) kivimg::DecodeRowBgra(image, y, row.data());
}

// Same size, and the same blue, green, red and alpha in every pixel.
inline void CheckSamePixels(const CKivObjImage& a, const CKivObjImage& b) {
    KIV_FUZZ_CHECK(a.Width() == b.Width() && a.Height() == b.Height());
    std::vector<unsigned char> ra(static_cast<std::size_t>(a.Width()) * 4), rb(ra.size());
    for (int y = 0; y < a.Height(); ++y) {
        kivimg::DecodeRowBgra(a, y, ra.data());
        kivimg::DecodeRowBgra(b, y, rb.data());
        KIV_FUZZ_CHECK(ra == rb);
    }
}

}  // namespace kivfuzz
