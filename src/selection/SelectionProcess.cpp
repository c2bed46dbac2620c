// Running a pixel process only inside a selection: the process works on a copy of
// the selected part of the image, and the result is blended back by the level.
#include <vector>

#include "filters/DistortSize.h"
#include "KivImageTransform/PixelProcess.h"
#include "KivImageTransform/Selection.h"
#include "common/NoThrow.h"
#include "common/WorkPool.h"
#include "selection/MaskRows.h"

namespace KivImageTransform {

namespace {

// A progress step that is opened only when there is a progress object.
class Step {
public:
    Step(CKivCommonProgress* progress, float share) : m_progress(progress) {
        if (m_progress) m_progress->BeginStep(share);
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() {
        if (m_progress) m_progress->EndStep();
    }

private:
    CKivCommonProgress* m_progress;
};

// The processed copy still has the overlap's size and 32 bits.
bool Fits(const CKivObjImage& work, int width, int height) {
    return work.IsValidImage() && work.Width() == width && work.Height() == height && work.ColorBits() == 32;
}

// What one run needs: the image, the processed copy of the overlap, and where the
// overlap lies in the image and in the mask.
struct SelectedArea {
    const CKivObjImage& mask;
    CKivObjImage& image;
    CKivObjImage copy;   // the selected part, unless the run works on the image itself
    CKivObjImage* work;  // what the process runs on: &copy or &image
    int imageX, imageY;  // overlap's top-left in the image
    int maskX, maskY;    // ... and in the mask

    const unsigned char* Levels(int y) const { return mask.GetBits(maskY + y) + maskX; }
};

// Blends the processed copy back into the image row by row (whole-image processes).
// Rows are blended on their own, so they are shared out over the pool.
int MergeBack(SelectedArea& a, CKivCommonProgress* progress) {
    const int width = a.work->Width(), height = a.work->Height();
    const bool done = KivCommon::RunLines(
        height, KivCommon::ThreadsFor(static_cast<long long>(width) * height),
        [&](int y, int) {
            selection::BlendByLevels(a.image.GetBits(a.imageX, a.imageY + y), a.work->GetBits(y), a.Levels(y),
                                     width);
        },
        [&](int rowsDone) { return !ReportRowProgress(progress, rowsDone, height); });
    return done ? 1 : 0;
}

int RunWholeImage(CKivInterfacePixelProcess& process, SelectedArea& a, int width, int height,
                  CKivCommonProgress* progress) {
    int result;
    {
        const Step step(progress, 0.5f);
        result = process.ProcessWholeImage(a.work, progress);
    }
    // A process that rebuilt the copy at another size has nothing to merge.
    if (!result || !Fits(*a.work, width, height)) return 0;
    const Step step(progress, 0.5f);
    return MergeBack(a, progress);
}

// One row of a per-pixel process: unselected rows are skipped, fully selected ones
// take the row path when there is one; in partly selected rows every pixel follows
// the level rule. When the row path computes each pixel on its own (from the pixel
// and the process's copy), the whole row processed aside and blended by the levels
// gives the bytes of the per-pixel rule; `scratch` is then a row of room for it.
// `slot` >= 0 is the scratch slot of a banded run (the row path's own room).
void ProcessSelectedRow(CKivInterfacePixelProcess& process, CKivRowProcess* rows, CKivObjImage& work, int y,
                        const unsigned char* levels, unsigned char* scratch, int slot = -1) {
    const int width = work.Width();
    if (!selection::AnySet(levels, width)) return;
    unsigned char* row = work.GetBits(y);
    const bool full = selection::AllFull(levels, width);
    auto processRow = [&](unsigned char* pixels) {
        if (slot >= 0)
            rows->ProcessRowInSlot(&work, y, pixels, width, slot);
        else
            rows->ProcessRow(&work, y, pixels, width);
    };
    if (rows && full) {
        processRow(row);
    } else if (rows && scratch) {
        std::memcpy(scratch, row, 4 * static_cast<std::size_t>(width));
        processRow(scratch);
        selection::BlendByLevels(row, scratch, levels, width);
    } else {
        for (int x = 0; x < width; ++x, row += 4) {
            if (levels[x] == 255)
                process.ProcessPixel(&work, x, y, row);
            else if (levels[x] != 0)
                process.ProcessSelectedPixel(&work, x, y, row, levels[x]);
        }
    }
}

// The rows of a library row process that may run in any order and computes each pixel
// on its own, in bands on the pool: every slot has a scratch row and the row path's
// room of its own, so each row is processed as on one thread. 1, 0 when the host
// cancelled, -1 when there is no room for it (the run then stays on the calling thread).
int RunRowBands(CKivInterfacePixelProcess& process, CKivRowProcess& rows, SelectedArea& a, int threads,
                CKivCommonProgress* progress) {
    const int width = a.work->Width(), height = a.work->Height();
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
    std::vector<unsigned char> scratch;
    if (!rows.ReserveRowSlots(threads) || !KivCommon::TryResize(scratch, rowBytes * threads)) return -1;
    const bool done = KivCommon::RunBands(
        height, threads,
        [&](int first, int last, int slot) {
            unsigned char* own = scratch.data() + rowBytes * static_cast<std::size_t>(slot);
            for (int y = first; y < last; ++y)
                ProcessSelectedRow(process, &rows, *a.work, y, a.Levels(y), own, slot);
        },
        [&](int rowsDone) { return !ReportRowProgress(progress, rowsDone, height); });
    return done ? 1 : 0;
}

// The rows in order on the calling thread, reported one by one.
int RunRowsInOrder(CKivInterfacePixelProcess& process, CKivRowProcess* rows, SelectedArea& a,
                   CKivCommonProgress* progress) {
    const int width = a.work->Width(), height = a.work->Height();
    std::vector<unsigned char> scratch;
    // Without the scratch row, partly selected rows go pixel by pixel: same bytes.
    if (rows && rows->EachPixelOnItsOwn() &&
        !KivCommon::TryResize(scratch, 4 * static_cast<std::size_t>(width)))
        scratch.clear();
    for (int y = 0; y < height; ++y) {
        ProcessSelectedRow(process, rows, *a.work, y, a.Levels(y),
                           scratch.empty() ? nullptr : scratch.data());
        if (ReportRowProgress(progress, y + 1, height)) return 0;
    }
    return 1;
}

int RunPerPixel(CKivInterfacePixelProcess& process, SelectedArea& a, CKivCommonProgress* progress) {
    CKivRowProcess* rows = FindRowPath(process);
    const int threads =
        rows && rows->RowsInAnyOrder() && rows->EachPixelOnItsOwn()
            ? KivCommon::ThreadsFor(static_cast<long long>(a.work->Width()) * a.work->Height())
            : 1;
    int result = threads > 1 ? RunRowBands(process, *rows, a, threads, progress) : -1;
    if (result < 0) result = RunRowsInOrder(process, rows, a, progress);
    if (!result) return 0;
    if (a.work == &a.image) return 1;
    return a.image.CoverBlock(*a.work, a.imageX, a.imageY) ? 1 : 0;
}

}  // namespace

int CKivObjSelection::SinglePixelProcessProc(CKivInterfacePixelProcess& process, CKivObjImage& image,
                                             const POINT& imagePos, CKivCommonProgress* progress) const {
    if (!process.ValidateColorBits_Selection(&image) || image.ColorBits() != 32 || !HasSelected()) return 0;
    // The result is merged back over the area it came from: a process that re-creates
    // the image at another size cannot run here.
    if (!ProcessKeepsImageSize(process)) return 0;
    const RECT mine = GetRect(), theirs = selection::Placed(imagePos, image.Width(), image.Height());
    RECT overlap{};
    if (!IntersectRect(&overlap, &mine, &theirs)) return 0;
    SelectedArea area{*this,
                      image,
                      {},
                      nullptr,
                      static_cast<int>(overlap.left - imagePos.x),
                      static_cast<int>(overlap.top - imagePos.y),
                      static_cast<int>(overlap.left - m_ptPos.x),
                      static_cast<int>(overlap.top - m_ptPos.y)};
    const RECT local{area.imageX, area.imageY, area.imageX + (overlap.right - overlap.left),
                     area.imageY + (overlap.bottom - overlap.top)};
    // The copy keeps a cancelled per-pixel run from changing the image. Without a
    // progress object nothing can cancel, and when the selection covers the whole
    // image the copy would be the image byte for byte: a library row process whose
    // pixels stand alone (it keeps the image's size and depth) runs on the image.
    const bool whole =
        local.left == 0 && local.top == 0 && local.right == image.Width() && local.bottom == image.Height();
    const CKivRowProcess* rows = FindRowPath(process);
    if (whole && !progress && rows && rows->EachPixelOnItsOwn() &&
        process.QueryProcessType() != CKivInterfacePixelProcess::PT_WHOLE_IMAGE) {
        area.work = &image;
    } else {
        if (!image.GetSubBlock(&area.copy, local)) return 0;
        area.work = &area.copy;
    }
    const int width = area.work->Width(), height = area.work->Height();
    auto* base = dynamic_cast<CKivSinglePixelProcessBase*>(&process);
    if (base) base->m_bEnterFailed = false;
    process.OnEnterProcess(area.work);
    int result = 0;
    // A process may still re-create its image on entry (a host's own, say): then there
    // is nothing that fits the overlap, and the image stays as it was.
    if (!(base && base->m_bEnterFailed) && Fits(*area.work, width, height)) {
        result = process.QueryProcessType() == CKivInterfacePixelProcess::PT_WHOLE_IMAGE
                     ? RunWholeImage(process, area, width, height, progress)
                     : RunPerPixel(process, area, progress);
    }
    process.OnLeaveProcess(area.work);
    return result;
}

}  // namespace KivImageTransform
