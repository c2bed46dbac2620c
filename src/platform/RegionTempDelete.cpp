// Releasing region handles until the general object table takes them over.
#include "KivImageTransform/PlatformGdi.h"
#include "platform/RegionObject.h"

namespace KivPlatform {

BOOL DeleteObject(HGDIOBJ obj) {
    if (!obj) return FALSE;
    detail::DeleteRegionHandle(static_cast<HRGN>(obj));
    return TRUE;
}

}  // namespace KivPlatform
