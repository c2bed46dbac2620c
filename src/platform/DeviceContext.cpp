// Device contexts: the display and memory contexts.
#include <cwctype>

#include "platform/GdiObjects.h"

namespace KivPlatform {

using namespace gdi;

namespace {

// Compares without regard to case. A shorter name fails at its terminator, before anything past it
// is read.
bool IsDisplayName(LPCWSTR name) {
    static constexpr wchar_t kDisplay[] = L"DISPLAY";
    if (!name) return false;
    int i = 0;
    for (; kDisplay[i] != 0; ++i)
        if (std::towupper(static_cast<wint_t>(name[i])) != static_cast<wint_t>(kDisplay[i])) return false;
    // The name must end here too, so "DISPLAY1" is refused.
    return name[i] == 0;
}

}  // namespace

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void*) noexcept {
    if (!IsDisplayName(driver) && !IsDisplayName(device)) return nullptr;
    return ToHandle<HDC>(NewDC(true));
}

HDC CreateCompatibleDC(HDC dc) noexcept {
    // A null handle is accepted; any other must be a live context, though nothing is taken over
    // from it.
    if (dc && !Lookup<DC>(dc)) return nullptr;
    return ToHandle<HDC>(NewDC(false));
}

BOOL DeleteDC(HDC dc) noexcept {
    DC* d = Lookup<DC>(dc);
    if (!d) return FALSE;
    Destroy(d);
    return TRUE;
}

HDC GetDC(HWND window) noexcept {
    if (window) return nullptr;  // there are no windows, only the screen
    return ToHandle<HDC>(NewDC(true));
}

int ReleaseDC(HWND, HDC dc) noexcept {
    DC* d = Lookup<DC>(dc);
    // Only display contexts are released here. A memory context gives 0 and stays alive until
    // DeleteDC.
    if (!d || !d->display) return 0;
    Destroy(d);
    return 1;
}

}  // namespace KivPlatform
