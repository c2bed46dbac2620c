// Magic-wand selections: the pixels of a 32-bit bitmap within a tolerance of the
// seed pixel, anywhere in the bitmap or 4-connected to the seed.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "KivImageTransform/Selection.h"
#include "common/Flood.h"
#include "common/ToleranceBox.h"

namespace KivImageTransform {

CKivObjSelection::CMagicWandSelection::CMagicWandSelection(BITMAPINFOHEADER* const bitmap,
                                                           const POINT& bitmapPos, const POINT& seed,
                                                           int tolerance, int connected)
    : m_pBitmap(bitmap),
      m_seedX(seed.x),
      m_seedY(seed.y),
      m_bitmapX(bitmapPos.x),
      m_bitmapY(bitmapPos.y),
      m_nTolerance(tolerance),
      m_bConnected(connected) {}

bool CKivObjSelection::CMagicWandSelection::IsInTolerance(const void* pixel, RGBQUAD reference,
                                                          int tolerance) {
    const auto* p = static_cast<const unsigned char*>(pixel);
    return std::abs(p[0] - reference.rgbBlue) <= tolerance &&
           std::abs(p[1] - reference.rgbGreen) <= tolerance &&
           std::abs(p[2] - reference.rgbRed) <= tolerance && p[3] == reference.rgbReserved;
}

// The seed inside the bitmap (sx, sy) and a zero-filled mask of the bitmap's size at
// its position in `selection`; false for a seed outside or no memory.
bool CKivObjSelection::CMagicWandSelection::PrepareMask(CKivObjSelection& selection, int& sx, int& sy) const {
    const CKivObjImage bitmap(m_pBitmap, 1);
    if (!bitmap.IsValidImage() || bitmap.ColorBits() != 32) return false;
    const long long x = static_cast<long long>(m_seedX) - m_bitmapX,
                    y = static_cast<long long>(m_seedY) - m_bitmapY;
    if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return false;
    CKivObjImage mask;
    if (!mask.Create(bitmap.Width(), bitmap.Height(), 8, 0)) return false;
    selection.Transfer(mask);
    selection.ResetOutline();
    selection.m_ptPos = POINT{m_bitmapX, m_bitmapY};
    sx = static_cast<int>(x);
    sy = static_cast<int>(y);
    return true;
}

namespace {

// The colour box of the seed: blue, green and red within the tolerance, the alpha
// byte exactly the seed's.
KivCommon::ToleranceBox SeedBox(const unsigned char* seed, int tolerance) {
    return KivCommon::ToleranceBox(seed, std::clamp(tolerance, -1, 255),
                                   [a = seed[3]](int v) { return v == a; });
}

}  // namespace

int CKivObjSelection::CMagicWandSelection::CreateSelection(CKivObjSelection& selection) {
    int sx, sy;
    if (!PrepareMask(selection, sx, sy)) return 0;
    const CKivObjImage bitmap(m_pBitmap, 1);
    const KivCommon::ToleranceBox member = SeedBox(bitmap.GetBits(sx, sy), m_nTolerance);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const unsigned char* p = bitmap.GetBits(y);
        unsigned char* level = selection.GetBits(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 4) level[x] = member(p) ? 255 : 0;
    }
    return 1;
}

int CKivObjSelection::CMagicWandSelection::CreateConnectedSelection(CKivObjSelection& selection) {
    int sx, sy;
    if (!PrepareMask(selection, sx, sy)) return 0;
    const CKivObjImage bitmap(m_pBitmap, 1);
    const KivCommon::ToleranceBox member = SeedBox(bitmap.GetBits(sx, sy), m_nTolerance);
    // The span growth takes the same 4-connected set as a point stack would.
    const bool complete = KivCommon::Flood(
        bitmap.Width(), bitmap.Height(), sx, sy,
        [&](int x, int y) {
            return member(bitmap.GetBits(x, y)) ? KivCommon::Visit::Push : KivCommon::Visit::Reject;
        },
        [&](int x0, int x1, int y) {
            std::memset(selection.GetBits(y) + x0, 255, static_cast<std::size_t>(x1 - x0) + 1);
        });
    if (!complete) selection.SetSelectionEmpty();
    return complete ? 1 : 0;
}

int CKivObjSelection::CreateMagicWandSeleciton(BITMAPINFOHEADER* const bitmap, const POINT& bitmapPos,
                                               const POINT& seed, int tolerance, int connected) {
    CMagicWandSelection wand(bitmap, bitmapPos, seed, tolerance, connected);
    const int done = connected ? wand.CreateConnectedSelection(*this) : wand.CreateSelection(*this);
    if (done) SelectionOptimize();
    return done;
}

}  // namespace KivImageTransform
