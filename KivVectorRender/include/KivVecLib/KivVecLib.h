// Vector-rendering stand-in: paths, affine matrices, vertex sources and image
// transforms used by the selection and shadow code.
#pragma once

#include "KivVecLib/KivPath.h"
#include "KivVecLib/KivRender.h"
#include "KivVecLib/KivTransMatrix.h"
#include "KivVecLib/KivVertexSources.h"

namespace KivVecLib {

int LibraryVersion() noexcept;

}  // namespace KivVecLib
