// The process-wide clipboard. It owns the data handed to it: palette handles for
// CF_PALETTE, global memory blocks for every other format.
#include <map>

#include "KivImageTransform/PlatformGdi.h"
#include "KivImageTransform/PlatformMemory.h"
#include "common/NoThrow.h"

namespace KivPlatform {

namespace {

struct ClipboardState {
    bool open = false;
    std::map<UINT, HANDLE> data;
};

// Never destroyed: what the clipboard holds at exit stays valid until the end.
ClipboardState& Clipboard() { return KivCommon::Lasting<ClipboardState>(); }

void Release(UINT format, HANDLE data) {
    if (format == CF_PALETTE)
        DeleteObject(data);
    else
        GlobalFree(static_cast<HGLOBAL>(data));
}

}  // namespace

BOOL OpenClipboard(HWND) noexcept {
    ClipboardState& c = Clipboard();
    if (c.open) return FALSE;
    c.open = true;
    return TRUE;
}

BOOL CloseClipboard() noexcept {
    ClipboardState& c = Clipboard();
    if (!c.open) return FALSE;
    c.open = false;
    return TRUE;
}

BOOL EmptyClipboard() noexcept {
    ClipboardState& c = Clipboard();
    if (!c.open) return FALSE;
    for (const auto& [format, data] : c.data) Release(format, data);
    c.data.clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) noexcept {
    ClipboardState& c = Clipboard();
    if (!c.open || !data) return nullptr;
    return KivCommon::NoThrow(nullptr, [&] {
        HANDLE& slot = c.data[format];
        if (slot && slot != data) Release(format, slot);
        slot = data;
        return data;
    });
}

HANDLE GetClipboardData(UINT format) noexcept {
    const ClipboardState& c = Clipboard();
    if (!c.open) return nullptr;
    auto it = c.data.find(format);
    return it == c.data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) noexcept {
    return Clipboard().data.count(format) != 0 ? TRUE : FALSE;
}

}  // namespace KivPlatform
