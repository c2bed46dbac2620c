// BMP files.
#pragma once

#include <string>

#include <KivImageTransform/KivImageTransform.h>

namespace kivimg {

// Writes the image as a BMP file; false with a message in `error` on failure.
bool WriteBmp(const std::string& path, const KivImageTransform::CKivObjImage& image,
              std::string& error);

}  // namespace kivimg
