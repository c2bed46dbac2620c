// The result of a frame composition: 24-bit pixels filled in scan order, a
// transparency mask made at the first transparent pixel, and the colours of the
// opaque pixels counted in order of first appearance. Finishing reduces the picture
// to 1, 4 or 8 bits when it holds at most 256 colours, with the colour table in that
// order; transparent pixels stay black and are not counted.
#pragma once

#include <iterator>

#include "KivImageTransform/HostClasses.h"
#include "common/NoThrow.h"
#include "common/PixelRuns.h"
#include "frames/FrameLayout.h"

namespace KivImageTransform::frames {

class ComposedFrame {
public:
    ComposedFrame() { std::fill(std::begin(m_seen), std::end(m_seen), 0xFFFFFFFFu); }
    ComposedFrame(const ComposedFrame&) = delete;
    ComposedFrame& operator=(const ComposedFrame&) = delete;

    // Makes the width x height picture; false when it cannot be allocated.
    bool Open(int width, int height);
    unsigned char* Row(int y) const { return m_rows.Row(y); }

    // Writes an opaque pixel and counts its colour. Pixels must come in scan order.
    void Put(unsigned char* row, int x, const unsigned char* bgr) {
        unsigned char* p = row + 3 * static_cast<std::size_t>(x);
        p[0] = bgr[0];
        p[1] = bgr[1];
        p[2] = bgr[2];
        Count(bgr[0] | (std::uint32_t{bgr[1]} << 8) | (std::uint32_t{bgr[2]} << 16));
    }
    // Counts the colours already written at pixels [from, to) of a row, in scan order
    // like Put; a pixel of the
    // colour before it adds nothing new, so runs of one colour count once.
    void KeepRun(const unsigned char* row, int from, int to) {
        if (m_full) return;  // past 256 colours nothing more is counted
        const unsigned char* p = row + 3 * static_cast<std::size_t>(from);
        const unsigned char* const end = row + 3 * static_cast<std::size_t>(to);
        while (p != end) {
            Count(p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16));
            p += 3 * (1 + KivCommon::RepeatsOf(p, end));
        }
    }

    // Leaves pixel (x, y) black and marks it transparent; false when the mask cannot
    // be made.
    bool MarkTransparent(int x, int y);

    // The reduced picture and the mask (null when no pixel was transparent; pass a
    // null `mask` to drop it), both the caller's; false, with everything released
    // and nothing written, when memory ran out on the way.
    bool Finish(BITMAPINFOHEADER** image, BITMAPINFOHEADER** mask);

private:
    // Keys already counted are remembered in a small direct-mapped table, so that most
    // pixels cost one comparison instead of a map look-up.
    void Count(std::uint32_t key) {
        if (m_full) return;
        std::uint32_t& seen = m_seen[(key * 2654435761u) >> (32 - kSeenBits)];
        if (seen == key) return;
        if (CountNew(key)) seen = key;
    }
    // True when the key is now in the map.
    bool CountNew(std::uint32_t key);

    static constexpr int kSeenBits = 10;

    BlockGuard m_image;
    BlockGuard m_mask;
    Rows m_rows;
    ColorIndexMap m_map;
    std::uint32_t m_seen[1 << kSeenBits];  // 0xFFFFFFFF: no key (keys have 24 bits)
    bool m_full = false;                   // a 257th colour was met
    bool m_failed = false;                 // the map could not grow
};

// Finishes a result that keeps its frame's mask: out image the reduced picture, out
// mask a copy of `mask` (null without one). 1, or 0 with nothing written when memory
// ran out.
int FinishWithMaskCopy(ComposedFrame& result, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** outImage,
                       BITMAPINFOHEADER** outMask);

// What a composition makes of one canvas point.
enum class Shade {
    Opaque,  // the colour written
    Clear,   // transparent, marked in the mask
    Blank,   // left black and unmarked (the caller supplies the mask)
};

// Fills a result that covers canvas rectangle r: for every point, `pixel`(over, under,
// out) gets the colours frame 1 and frame 2 (if any) show there, or null where they are
// transparent or absent, and says what the point becomes. False when the mask or the
// row flags could not be had.
template <class Pixel>
[[nodiscard]] bool Compose(ComposedFrame& result, const CanvasRect& r, PlacedFrame& f1, PlacedFrame* f2,
                           Pixel pixel) {
    std::vector<unsigned char> flags;  // per column: bit 0 frame 1 opaque, bit 1 frame 2
    if (!KivCommon::TryResize(flags, static_cast<std::size_t>(r.Width()))) return false;
    for (int y = 0; y < r.Height(); ++y) {
        std::memset(flags.data(), 0, flags.size());
        f1.Seek(r.top + y);
        f1.MarkOpaque(r.left, r.right, flags.data(), 1);
        if (f2) {
            f2->Seek(r.top + y);
            f2->MarkOpaque(r.left, r.right, flags.data(), 2);
        }
        unsigned char* row = result.Row(y);
        for (int x = 0; x < r.Width(); ++x) {
            const unsigned f = flags[x];
            const unsigned char* over = f & 1 ? f1.At(r.left + x) : nullptr;
            const unsigned char* under = f & 2 ? f2->At(r.left + x) : nullptr;
            unsigned char out[3];
            const Shade shade = pixel(over, under, out);
            if (shade == Shade::Opaque) {
                result.Put(row, x, out);
            } else if (shade == Shade::Clear && !result.MarkTransparent(x, y)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace KivImageTransform::frames
