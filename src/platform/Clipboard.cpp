// The process-wide clipboard. It owns the data handed to it: palette handles for
// CF_PALETTE, global memory blocks for every other format.
#include <map>

#include "KivImageTransform/PlatformGdi.h"
#include "KivImageTransform/PlatformMemory.h"

namespace KivPlatform {

namespace {

struct ClipboardState {
    bool open = false;
    std::map<UINT, HANDLE> data;
};

ClipboardState& Clipboard() {
    // Never destroyed: what the clipboard holds at exit stays valid until the end.
    static auto* const state = new ClipboardState;
    return *state;
}

void Release(UINT format, HANDLE data) {
    if (format == CF_PALETTE) DeleteObject(data);
    else GlobalFree(static_cast<HGLOBAL>(data));
}

}  // namespace

BOOL OpenClipboard(HWND) {
    ClipboardState& c = Clipboard();
    if (c.open) return FALSE;
    c.open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    ClipboardState& c = Clipboard();
    if (!c.open) return FALSE;
    c.open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    ClipboardState& c = Clipboard();
    if (!c.open) return FALSE;
    for (const auto& [format, data] : c.data) Release(format, data);
    c.data.clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    ClipboardState& c = Clipboard();
    if (!c.open || !data) return nullptr;
    try {
        HANDLE& slot = c.data[format];
        if (slot && slot != data) Release(format, slot);
        slot = data;
    } catch (...) {
        return nullptr;
    }
    return data;
}

HANDLE GetClipboardData(UINT format) {
    const ClipboardState& c = Clipboard();
    if (!c.open) return nullptr;
    auto it = c.data.find(format);
    return it == c.data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return Clipboard().data.count(format) != 0 ? TRUE : FALSE;
}

}  // namespace KivPlatform
