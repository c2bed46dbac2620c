// Global memory blocks and an in-process clipboard.
#pragma once

#include <cstddef>

#include "PlatformTypes.h"

namespace KivPlatform {

KIV_API HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) noexcept;
KIV_API void* GlobalLock(HGLOBAL block) noexcept;
KIV_API BOOL GlobalUnlock(HGLOBAL block) noexcept;
// Returns null on success, the block itself on failure.
KIV_API HGLOBAL GlobalFree(HGLOBAL block) noexcept;
KIV_API std::size_t GlobalSize(HGLOBAL block) noexcept;

// The clipboard is process-wide. Data handed over with SetClipboardData belongs to
// the clipboard: CF_PALETTE data is a palette handle, every other format a global
// memory block. EmptyClipboard releases what it holds.
KIV_API BOOL OpenClipboard(HWND owner) noexcept;
KIV_API BOOL CloseClipboard() noexcept;
KIV_API BOOL EmptyClipboard() noexcept;
KIV_API HANDLE SetClipboardData(UINT format, HANDLE data) noexcept;
KIV_API HANDLE GetClipboardData(UINT format) noexcept;
KIV_API BOOL IsClipboardFormatAvailable(UINT format) noexcept;

}  // namespace KivPlatform
