// Spin blur around the centre and zoom blur towards it, both from the source copy.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

#include "KivImageTransform/FiltersBlur.h"
#include "filters/BlurSupport.h"
#include "filters/RowBands.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

// The angle is widened before its sign is dropped because the absolute value of the smallest int
// does not fit an int. Whole turns fall away: -450 becomes 90, and 360 becomes 0.
CKivPixelBlurRadial::CKivPixelBlurRadial(int angle)
    : m_angle(static_cast<int>(std::llabs(static_cast<long long>(angle)) % 360)) {}

// Averages samples along an arc of m_angle degrees centred on each pixel. Sizes come from m_backup
// while the rows written belong to image, so the two must agree in size and depth. Reading only
// the copy keeps already blurred rows out of later samples.
int CKivPixelBlurRadial::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!image || !image->IsValidImage() || !m_backup.IsValidImage()) return 0;
    const int width = m_backup.Width(), height = m_backup.Height(), bpp = m_backup.ColorBits() / 8;
    const bool alpha = bpp == 4;
    const double theta = m_angle * std::numbers::pi / 180;
    const int cx = width / 2, cy = height / 2;
    // The larger half on each side, as odd sizes split unevenly: width 5 gives cx 2 and hx 3. No
    // pixel then lies farther out than reach.
    const double hx = std::max(cx, width - cx), hy = std::max(cy, height - cy);
    const int reach = static_cast<int>(std::sqrt(hx * hx + hy * hy));
    // The added 2 keeps n - 1 at least 1 for the division below, even at angle 0. An 800 x 600
    // image at 10 degrees has reach 500 and n = 15 + 2 = 17, so the steps are 0.625 degrees and
    // run from -5 to +5.
    const int n = static_cast<int>(std::sqrt(static_cast<double>(reach)) * theta * 4) + 2;
    const double step = theta / (n - 1), offset = (n - 1) * step * 0.5;
    std::vector<double> cosT, sinT;
    // No memory for the angle tables: the image is kept.
    if (!KivCommon::TryResize(cosT, n) || !KivCommon::TryResize(sinT, n)) return 0;
    for (int k = 0; k < n; ++k) {
        cosT[k] = std::cos(k * step - offset);
        sinT[k] = std::sin(k * step - offset);
    }
    auto line = [&](int y, int) {
        unsigned char* out = image->GetBits(y);
        for (int x = 0; x < width; ++x, out += bpp) {
            const int dx = x - cx, dy = y - cy;
            const int r = static_cast<int>(std::sqrt(double(dx) * dx + double(dy) * dy));
            // Fewer samples near the centre, where the arc is short.
            const int stride = r > 0 && reach / r > 0 ? std::min(n - 1, reach / r) : 1;
            filters::WeightedSamples samples;
            // The cap of n - 1 on stride means at least the first and last angles are tried. With
            // n 17 and reach 500, a pixel at r 100 uses stride 5 and tries k = 0, 5, 10 and 15.
            for (int k = 0; k < n; k += stride) {
                const int sx = static_cast<int>(dx * cosT[k] + cx - dy * sinT[k]);
                const int sy = static_cast<int>(dx * sinT[k] + cy + dy * cosT[k]);
                // Skips rather than stops, since an arc that leaves the image can come back into
                // it.
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                samples.Add(m_backup.GetBits(sx, sy), alpha);
            }
            samples.Write(out, alpha);
        }
    };
    return filters::RunRows(height, width, line, progress);
}

// Counts below 1 are stored as 0, which makes the sampling loop add nothing.
CKivPixelBlurZoom::CKivPixelBlurZoom(int samples) : m_samples(samples >= 1 ? samples : 0) {}

// Averages samples taken on the line from each pixel straight away from the centre, beginning with
// the pixel itself.
int CKivPixelBlurZoom::ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
    if (!image || !image->IsValidImage() || !m_backup.IsValidImage()) return 0;
    const int width = m_backup.Width(), height = m_backup.Height(), bpp = m_backup.ColorBits() / 8;
    const bool alpha = bpp == 4;
    const int cx = width / 2, cy = height / 2;
    auto line = [&](int y, int) {
        unsigned char* out = image->GetBits(y);
        for (int x = 0; x < width; ++x, out += bpp) {
            filters::WeightedSamples samples;
            // Every sample of the centre is the centre itself, and any number of equal
            // samples writes what one does: the centre takes one, whatever the count.
            const int count = x == cx && y == cy ? std::min(m_samples, 1) : m_samples;
            for (int k = 0; k < count; ++k) {
                // Each sample lies 2% of the pixel's own offset farther out, so the blur lengthens
                // towards the edges. With cx 100, x 150 and k 25, d is 1.5 and sx is 175.
                const double d = 1 + 0.02 * k;
                const int sx = static_cast<int>((x - cx) * d + cx);
                const int sy = static_cast<int>((y - cy) * d + cy);
                // Stopping is enough here: the positions only move outward as d grows, so the
                // later ones would be outside too.
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) break;
                samples.Add(m_backup.GetBits(sx, sy), alpha);
            }
            samples.Write(out, alpha);
        }
    };
    return filters::RunRows(height, width, line, progress);
}

}  // namespace KivImageTransform
