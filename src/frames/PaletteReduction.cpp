// Composed frame results and their reduction to the smallest palette depth.
#include "frames/PaletteReduction.h"

#include "KivImageTransform/BitmapConverter.h"

namespace KivImageTransform::frames {

namespace {
constexpr int kMaxColors = 256;
}

bool ComposedFrame::Open(int width, int height) {
    m_image.reset(CBitmapCreator::CreateDibImage(width, height, 24, 0));
    if (!m_image.get()) return false;
    m_rows = RowsOf(m_image.get());
    return true;
}

bool ComposedFrame::MarkTransparent(int x, int y) {
    if (!m_mask.get()) {
        m_mask.reset(NewMask(m_image.get()->biWidth, m_image.get()->biHeight));
        if (!m_mask.get()) return false;
    }
    SetBit(RowsOf(m_mask.get()).Row(y), x);
    return true;
}

bool ComposedFrame::CountNew(std::uint32_t key) {
    if (m_map.PLookup(key)) return true;
    // The count before insertion is the new colour's index, so indices run from 0 to 255 without
    // gaps. A 257th colour sets m_full, and Finish then keeps the 24-bit picture.
    const int n = m_map.GetCount();
    if (n == kMaxColors) {
        m_full = true;
        return false;
    }
    m_map.SetAt(key, n);
    // A count that did not grow is the sign that the insertion failed; Finish then refuses the
    // result, as this colour has no index.
    if (m_map.GetCount() == n + 1) return true;
    m_failed = true;
    return false;
}

bool ComposedFrame::Finish(BITMAPINFOHEADER** image, BITMAPINFOHEADER** mask) {
    if (m_failed || !m_image.get()) return false;
    if (!m_full) {
        // With no opaque pixel counted the map is empty, so black is entered as index 0 to give
        // the conversion a colour table.
        if (m_map.IsEmpty()) {
            m_map.SetAt(0, 0);
            if (m_map.IsEmpty()) return false;
        }
        BITMAPINFOHEADER* reduced = Convert24BitsDIBToLowerBitsDIB(m_image.get(), m_map);
        if (!reduced) return false;
        m_image.reset(reduced);
    }
    *image = m_image.release();
    if (mask) *mask = m_mask.release();
    return true;
}

int FinishWithMaskCopy(ComposedFrame& result, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** outImage,
                       BITMAPINFOHEADER** outMask) {
    // Copied before Finish, so that a failed copy leaves outImage unwritten; the guard keeps the
    // copy until both steps have succeeded.
    BlockGuard copy(mask ? CBitmapCreator::Clone(mask) : nullptr);
    if (mask && !copy.get()) return 0;
    if (!result.Finish(outImage, nullptr)) return 0;
    *outMask = copy.release();
    return 1;
}

}  // namespace KivImageTransform::frames
