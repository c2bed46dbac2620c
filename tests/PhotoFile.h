// The shared sample photographs as 24-bit packed bitmaps, read with libpng's simple
// interface and laid out byte by byte (bottom row first). Programs that cannot link
// libpng (KIV_HAVE_PNG undefined) get empty images, and their photo cases skip.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "TestSupport.h"

#ifdef KIV_HAVE_PNG
#include <png.h>
#endif

namespace kivtest {

// An owning 24-bit image of the photograph `name` in the sample folder ($KIV_SAMPLE_IMAGES,
// else the build's), or an empty one.
inline CKivObjImage LoadPhoto24(const std::string& name) {
#ifdef KIV_HAVE_PNG
    const char* env = std::getenv("KIV_SAMPLE_IMAGES");
    const std::string dir = env ? env : SampleImagesDir();
    if (dir.empty()) return CKivObjImage();
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, (dir + "/" + name).c_str())) return CKivObjImage();
    png.format = PNG_FORMAT_BGR;
    const int width = static_cast<int>(png.width), height = static_cast<int>(png.height);
    BITMAPINFOHEADER* h = NewDib(width, height, 24);
    // A negative row stride makes libpng write the last row first, as packed bitmaps keep them.
    const int stride = Stride(width, 24);
    if (!png_image_finish_read(&png, nullptr, Row(h, height - 1, 0), -stride, nullptr)) {
        ReleaseBitmapBlock(h);
        return CKivObjImage();
    }
    return CKivObjImage(h, 0);
#else
    (void)name;
    return CKivObjImage();
#endif
}

}  // namespace kivtest
