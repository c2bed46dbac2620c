#include "KivImageTransform/Version.h"

namespace KivImageTransform {

const char* GetVersion() noexcept { return KIV_VERSION_STRING; }

}  // namespace KivImageTransform
