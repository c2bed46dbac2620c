// Vector-rendering stand-in library.
#include "KivVecLib/KivVecLib.h"

namespace KivVecLib {

int LibraryVersion() noexcept { return 1; }

}  // namespace KivVecLib
