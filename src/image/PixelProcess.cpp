// The pixel-process interface, its bases and the whole-image driver.
#include "KivImageTransform/PixelProcess.h"

#include <cstring>

#include "common/ChannelTables.h"
#include "common/WorkPool.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

CKivInterfacePixelProcess::~CKivInterfacePixelProcess() = default;
CKivRowProcess::~CKivRowProcess() = default;

// Returns true only when the host has cancelled; without a progress object the work can't be
// stopped. The integer division reports whole hundredths, rounded down: 1 of 3 rows gives 33, so
// 0.33. A total of zero counts as finished instead of dividing by zero.
bool ReportRowProgress(CKivCommonProgress* progress, long long done, long long total) {
    if (!progress) return false;
    const long long hundredths = total > 0 ? (100 * done) / total : 100;
    progress->SetProgress(static_cast<float>(hundredths) / 100.0f);
    return progress->IsCancelled();
}

// The row path is taken only if the object's exact type is the one RowPathOwner names. A class
// derived from that owner may override ProcessPixel yet inherit ProcessRow, which would bypass its
// override, so it gets null and runs pixel by pixel.
CKivRowProcess* FindRowPath(CKivInterfacePixelProcess& process) {
    auto* rows = dynamic_cast<CKivRowProcess*>(&process);
    if (!rows || typeid(process) != rows->RowPathOwner()) return nullptr;
    return rows;
}

bool CKivSinglePixelProcessBase::ValidateColorBits(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() > 23;
}

// Selections need 32 bits because ProcessSelectedPixel reads and writes four bytes; in a 24-bit
// image the fourth would belong to the next pixel.
bool CKivSinglePixelProcessBase::ValidateColorBits_Selection(const CKivObjImage* image) {
    return image && image->IsValidImage() && image->ColorBits() == 32;
}

// Blends the processed pixel with its old value by level: 255 keeps the full effect, 0 restores
// the original. With 100 before, 200 after and level 128, the result is (200 * 128 + 100 * 127) /
// 255 = 150, rounded down. The fourth byte is blended too.
void CKivSinglePixelProcessBase::ProcessSelectedPixel(CKivObjImage* image, int x, int y, unsigned char* pixel,
                                                      unsigned char level) {
    unsigned char saved[4];
    std::memcpy(saved, pixel, 4);
    ProcessPixel(image, x, y, pixel);
    for (int i = 0; i < 4; ++i) {
        pixel[i] = static_cast<unsigned char>((pixel[i] * level + saved[i] * (255 - level)) / 255);
    }
}

// Keeps a copy of the untouched pixels before any are changed. A failed copy is passed on through
// m_bEnterFailed, which the driver reads straight after this call.
void CKivPixelBackupProcess::OnEnterProcess(CKivObjImage* image) {
    if (image && image->IsValidImage()) m_bEnterFailed = !blocks::CopyInBands(m_backup, *image);
}

void CKivPixelWholeImageBase::OnEnterProcess(CKivObjImage* image) {
    if (image && image->IsValidImage()) m_bEnterFailed = !blocks::CopyInBands(m_backup, *image);
}

CKivPixelLUTRoutine::CKivPixelLUTRoutine(IMAGE_CHANNEL channels)
    : m_bRed(channels & CHANNEL_RED), m_bGreen(channels & CHANNEL_GREEN), m_bBlue(channels & CHANNEL_BLUE) {}

// Fills the table that both ProcessPixel and ProcessRow read, so it must run before either. A
// derived class that overrides this must still call it.
void CKivPixelLUTRoutine::OnEnterProcess(CKivObjImage*) {
    for (int i = 0; i < 256; ++i) m_lut[i] = InitLUTtable(i);
}

void CKivPixelLUTRoutine::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    if (m_bBlue) pixel[0] = static_cast<unsigned char>(m_lut[pixel[0]]);
    if (m_bGreen) pixel[1] = static_cast<unsigned char>(m_lut[pixel[1]]);
    if (m_bRed) pixel[2] = static_cast<unsigned char>(m_lut[pixel[2]]);
}

void CKivPixelLUTRoutine::ProcessRow(CKivObjImage* image, int, unsigned char* row, int width) {
    unsigned char lut[256];
    // Narrowing the entries here matches the casts in ProcessPixel, so both paths give the same
    // bytes.
    for (int i = 0; i < 256; ++i) lut[i] = static_cast<unsigned char>(m_lut[i]);
    KivCommon::ChannelTables tables;
    // Slots follow the byte order of a pixel: blue, green, red. A null slot marks a channel that
    // was not chosen.
    tables.table[0] = m_bBlue ? lut : nullptr;
    tables.table[1] = m_bGreen ? lut : nullptr;
    tables.table[2] = m_bRed ? lut : nullptr;
    KivCommon::MapChannels(tables, row, width, image->ColorBits() / 8);
}

namespace {

// The rows of a process whose rows stand alone, in bands over the thread pool; false
// when the host cancelled (the bands already under way are finished).
bool RunRowBands(CKivObjImage& image, CKivRowProcess& rows, int threads, CKivCommonProgress* progress) {
    const int height = image.Height(), width = image.Width();
    return KivCommon::RunBands(
        height, threads,
        [&](int first, int last, int slot) {
            // The rows are stored bottom first: walking a band from its last row keeps
            // to the order of memory, which the processor reads ahead best.
            for (int y = last - 1; y >= first; --y)
                rows.ProcessRowInSlot(&image, y, image.GetBits(y), width, slot);
        },
        [&](int done) { return !ReportRowProgress(progress, done, height); });
}

}  // namespace

// Returns 1 when done and 0 when the format is refused, entering fails or the host cancels; a
// whole-image process supplies its own result. Once OnEnterProcess has returned, each way out
// calls OnLeaveProcess. Rows finished before a cancellation stay changed.
int CKivObjImage::SinglePixelProcessProc(CKivInterfacePixelProcess& process, CKivCommonProgress* progress) {
    if (!process.ValidateColorBits(this)) return 0;
    auto* base = dynamic_cast<CKivSinglePixelProcessBase*>(&process);
    // Cleared first so that a process object used again does not carry over an earlier failure.
    if (base) base->m_bEnterFailed = false;
    process.OnEnterProcess(this);
    if (base && base->m_bEnterFailed) {
        process.OnLeaveProcess(this);
        return 0;
    }
    const CKivInterfacePixelProcess::PROCESS_TYPE type = process.QueryProcessType();
    if (type == CKivInterfacePixelProcess::PT_WHOLE_IMAGE) {
        const int result = process.ProcessWholeImage(this, progress);
        process.OnLeaveProcess(this);
        return result;
    }
    if (type == CKivInterfacePixelProcess::PT_SINGLE_PIXEL && IsValidImage()) {
        // OnEnterProcess may have re-created the image: read its geometry only now.
        const int height = Height();
        const int width = Width();
        const int step = ColorBits() / 8;
        CKivRowProcess* rows = FindRowPath(process);
        // Threads need a row path whose rows don't depend on one another. The width is widened
        // before multiplying so that a large pixel count can't overflow an int.
        int threads = rows && rows->RowsInAnyOrder()
                          ? KivCommon::ThreadsFor(static_cast<long long>(width) * height)
                          : 1;
        // If the process can't reserve its slots, the work still runs, on one thread.
        if (threads > 1 && !rows->ReserveRowSlots(threads)) threads = 1;
        if (threads > 1) {
            const bool completed = RunRowBands(*this, *rows, threads, progress);
            process.OnLeaveProcess(this);
            return completed ? 1 : 0;
        }
        if (rows && rows->RowsInAnyOrder() && !progress) {
            // Nobody watches the order: the rows go in the order of memory, as in a band.
            for (int y = height - 1; y >= 0; --y) rows->ProcessRow(this, y, GetBits(y), width);
            process.OnLeaveProcess(this);
            return 1;
        }
        // The remaining cases go from the top row down and report after each row: the first of 4
        // rows reports 0.25. A cancellation seen after the last row still returns 0.
        for (int y = 0; y < height; ++y) {
            unsigned char* pixel = GetBits(y);
            if (rows) {
                rows->ProcessRow(this, y, pixel, width);
            } else {
                for (int x = 0; x < width; ++x, pixel += step) process.ProcessPixel(this, x, y, pixel);
            }
            if (ReportRowProgress(progress, y + 1, height)) {
                process.OnLeaveProcess(this);
                return 0;
            }
        }
    }
    process.OnLeaveProcess(this);
    return 1;
}

}  // namespace KivImageTransform
