// Glass tiles: each tile shows the area around its centre at half size.
#include <algorithm>
#include <cstring>
#include <vector>

#include "EffectSteps.h"
#include "PixelSize.h"
#include "KivImageTransform/FiltersEffects.h"
#include "common/NoThrow.h"
#include "filters/RowBands.h"

namespace KivImageTransform {

namespace {

// Source coordinate of every target coordinate along one axis. The first tile covers
// 0 ... tile/2 - 1 around centre 0; tile k covers tile pixels around centre k * tile.
std::vector<int> TileSources(int length, int tile) {
    std::vector<int> out(static_cast<std::size_t>(length));
    const long long lead = tile / 2 + tile % 2;
    for (int i = 0; i < length; ++i) {
        const long long centre = (i + lead) / tile * tile;
        out[static_cast<std::size_t>(i)] =
            static_cast<int>(std::clamp<long long>(2LL * i - centre, 0, length - 1));
    }
    return out;
}

}  // namespace

CKivPixelGlasstile::CKivPixelGlasstile(int tileWidth, int tileHeight)
    : m_nTileWidth(std::max(tileWidth, 2)), m_nTileHeight(std::max(tileHeight, 2)) {}

int CKivPixelGlasstile::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!image || !m_backup.IsValidImage() || m_backup.Width() != image->Width() ||
        m_backup.Height() != image->Height() || m_backup.ColorBits() != image->ColorBits()) {
        return 0;
    }
    const int w = image->Width(), h = image->Height(), bytes = image->ColorBits() / 8;
    std::vector<int> sx, sy;
    // Without memory for the source tables the run fails before any pixel is written.
    if (!KivCommon::Completed(
            [&] { sx = TileSources(w, m_nTileWidth), sy = TileSources(h, m_nTileHeight); })) {
        return 0;
    }
    int result = 1;
    pixels::WithPixelSize(bytes, [&](auto size) {
        constexpr int n = decltype(size)::value;
        result = filters::RunRows(
            h, w,
            [&](int y, int) {
                unsigned char* d = image->GetBits(y);
                const unsigned char* s = m_backup.GetBits(sy[static_cast<std::size_t>(y)]);
                for (int x = 0; x < w; ++x, d += n)
                    std::memcpy(d, s + std::ptrdiff_t{sx[static_cast<std::size_t>(x)]} * n, n);
            },
            progress);
    });
    return result;
}

}  // namespace KivImageTransform
