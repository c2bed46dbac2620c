// Vector-rendering stand-in: paths, affine matrices, vertex sources and image
// transforms used by the selection and shadow code.
#pragma once

namespace KivVecLib {

int LibraryVersion();

}  // namespace KivVecLib
