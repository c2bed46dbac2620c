// Global memory blocks and an in-process clipboard.
#pragma once

#include <cstddef>

#include "PlatformTypes.h"

namespace KivPlatform {

KIV_API HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
KIV_API void* GlobalLock(HGLOBAL block);
KIV_API BOOL GlobalUnlock(HGLOBAL block);
// Returns null on success, the block itself on failure.
KIV_API HGLOBAL GlobalFree(HGLOBAL block);
KIV_API std::size_t GlobalSize(HGLOBAL block);

// The clipboard is process-wide. Data handed over with SetClipboardData belongs to
// the clipboard: CF_PALETTE data is a palette handle, every other format a global
// memory block. EmptyClipboard releases what it holds.
KIV_API BOOL OpenClipboard(HWND owner);
KIV_API BOOL CloseClipboard();
KIV_API BOOL EmptyClipboard();
KIV_API HANDLE SetClipboardData(UINT format, HANDLE data);
KIV_API HANDLE GetClipboardData(UINT format);
KIV_API BOOL IsClipboardFormatAvailable(UINT format);

}  // namespace KivPlatform
