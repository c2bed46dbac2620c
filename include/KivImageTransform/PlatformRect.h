// Rectangle helpers. Rectangles are half-open: left and top inside, right and
// bottom outside.
#pragma once

#include "PlatformTypes.h"

namespace KivPlatform {

KIV_API BOOL SetRect(RECT* rc, int left, int top, int right, int bottom) noexcept;
KIV_API BOOL SetRectEmpty(RECT* rc) noexcept;
KIV_API BOOL CopyRect(RECT* dst, const RECT* src) noexcept;
KIV_API BOOL IsRectEmpty(const RECT* rc) noexcept;
// Common part of a and b; all zero and FALSE when they do not overlap.
KIV_API BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) noexcept;
// Smallest rectangle holding both; an empty input is ignored.
KIV_API BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) noexcept;
KIV_API BOOL OffsetRect(RECT* rc, int dx, int dy) noexcept;
KIV_API BOOL InflateRect(RECT* rc, int dx, int dy) noexcept;
KIV_API BOOL PtInRect(const RECT* rc, POINT pt) noexcept;
KIV_API BOOL EqualRect(const RECT* a, const RECT* b) noexcept;

}  // namespace KivPlatform
