// Filling paths into the alpha byte.
#include <cmath>
#include <cstring>

#include "KivCoverage.h"
#include "KivDib.h"
#include "KivVecLib/KivRender.h"
#include "common/NoThrow.h"

namespace KivVecLib {

namespace detail {

// Paths become coverage levels here, in the alpha byte of a 32-bit bitmap or in a plane of bytes.
// AddPath hands the transformed contours to a CoverageRasterizer edge by edge, and its sweep then
// calls back with coverage that the lambdas turn into levels and store. All edges must be added
// before the sweep, which sorts them and fixes the range of rows first. The sweep also takes its
// memory before the first callback, so running out there leaves the pixels untouched.
void AddPath(CoverageRasterizer& raster, CKivPathStorage& path, const CKivTransMatrix& m) {
    double startX = 0, startY = 0, lastX = 0, lastY = 0;
    bool open = false;
    auto close = [&] {
        // An unclosed contour would leave its winding in the row's running sum and fill everything
        // to its right.
        if (open) raster.AddLine(lastX, lastY, startX, startY);
        open = false;
    };
    for (std::size_t i = 0; i < path.TotalVertices(); ++i) {
        double x, y;
        const unsigned cmd = path.Vertex(i, &x, &y);
        // Tested before the transform because ClosePolygon stores this entry at (0, 0), which is
        // no point of the outline.
        if (IsEndPoly(cmd)) {
            close();
            continue;
        }
        if (!IsVertexCommand(cmd)) continue;
        m.Transform(&x, &y);
        // A line-to with no open contour, such as one right after an end-of-polygon, starts a new
        // contour at its own point.
        if (IsMoveTo(cmd) || !open) {
            close();
            startX = lastX = x;
            startY = lastY = y;
            open = true;
            continue;
        }
        raster.AddLine(lastX, lastY, x, y);
        lastX = x;
        lastY = y;
    }
    close();
}

}  // namespace detail

namespace {

// The level FillShape stores for a covered share c in [0, 1].
inline int CoverageLevel(float c, int antiAlias) {
    // With antialiasing a share of 0.5 gives 128, and shares below about 0.002 round to 0 and
    // count as missed.
    return antiAlias ? static_cast<int>(c * 255 + 0.5f) : (c >= 0.5f ? 255 : 0);
}

void Fill(const detail::Dib32& dib, CKivPathStorage& path, const CKivTransMatrix& m,
          const _TEXTFILLMODE& mode, int antiAlias) {
    detail::CoverageRasterizer raster(dib.width, dib.height);
    detail::AddPath(raster, path, m);
    const unsigned char b = static_cast<unsigned char>(mode.color >> 16),
                        g = static_cast<unsigned char>(mode.color >> 8),
                        r = static_cast<unsigned char>(mode.color);
    raster.Sweep([&](int y, const float* coverage) {
        unsigned char* p = dib.Row(y);
        for (int x = 0; x < dib.width; ++x, p += 4) {
            const int level = CoverageLevel(coverage[x], antiAlias);
            // Skipping level 0 keeps what earlier fills left in the pixel; a covered pixel has its
            // alpha overwritten, not blended.
            if (level == 0) continue;
            p[3] = static_cast<unsigned char>(level);
            if (mode.nMode == 1) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        }
    });
}

}  // namespace

int FillShapeLevels(unsigned char* topRow, std::ptrdiff_t rowStep, int width, int height,
                    CKivPathStorage& path, const CKivTransMatrix& m, int antiAlias) noexcept {
    if (!topRow || width <= 0 || height <= 0) return 0;
    return KivCommon::NoThrow(0, [&] {
        detail::CoverageRasterizer raster(width, height);
        detail::AddPath(raster, path, m);
        // Stretches of one coverage are written at once: inside a large shape most
        // of every row is one stretch of full coverage.
        raster.SweepSpans(
            [&](int y, int x0, int x1, float c) {
                const int level = CoverageLevel(c, antiAlias);
                // The signed rowStep lets a plane be stored bottom row first.
                if (level != 0)
                    std::memset(topRow + rowStep * y + x0, level, static_cast<std::size_t>(x1 - x0));
            },
            [&](int y, int x0, int x1, const float* coverage) {
                unsigned char* p = topRow + rowStep * y;
                for (int x = x0; x < x1; ++x) {
                    const int level = CoverageLevel(coverage[x - x0], antiAlias);
                    // Coverage counts from the start of the stretch, p from the start of the row.
                    if (level != 0) p[x] = static_cast<unsigned char>(level);
                }
            });
        return 1;
    });
}

int FillShape(BITMAPINFOHEADER* bitmap, CKivPathStorage& path, const CKivTransMatrix& m,
              const _TEXTFILLMODE& mode, int antiAlias) noexcept {
    detail::Dib32 dib;
    if (!detail::View32(bitmap, dib)) return 0;
    return KivCommon::NoThrow(0, [&] {
        Fill(dib, path, m, mode, antiAlias);
        return 1;
    });
}

}  // namespace KivVecLib
