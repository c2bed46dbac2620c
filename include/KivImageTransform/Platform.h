// The platform stand-ins, pulled into the library's namespace.
#pragma once

#include "PlatformDraw.h"
#include "PlatformGdi.h"
#include "PlatformMemory.h"
#include "PlatformRegion.h"
#include "PlatformRect.h"
#include "PlatformTypes.h"

namespace KivImageTransform {
using namespace KivPlatform;
}  // namespace KivImageTransform
