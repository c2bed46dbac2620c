// Kept for code that includes the old path; the walker lives in common/RowByPixels.h.
#pragma once

#include "common/RowByPixels.h"

namespace KivImageTransform::pixels {
using KivCommon::RowByPixels;
}  // namespace KivImageTransform::pixels
