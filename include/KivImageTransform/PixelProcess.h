// The pixel-process interface, its common bases, the host's progress object and
// the channel set used by the tone filters.
#pragma once

#include <cstddef>
#include <deque>
#include <new>
#include <typeinfo>

#include "ObjImage.h"

namespace KivImageTransform {

class CKivObjSelection;

// Bit set of colour channels.
enum IMAGE_CHANNEL {
    CHANNEL_RED = 1,
    CHANNEL_GREEN = 2,
    CHANNEL_BLUE = 4,
    CHANNEL_RGB = 7,
};

// The host's progress and cancellation object. The host derives from it and
// implements SetProgress; the library only receives a pointer (null means no reports
// and no cancellation). Processes split their work into nested steps, each a share
// of the step around it; a report's fraction is of the innermost open step.
class KIV_API CKivCommonProgress {
public:
    CKivCommonProgress() = default;
    CKivCommonProgress(const CKivCommonProgress&) = default;
    CKivCommonProgress& operator=(const CKivCommonProgress&) = default;
    virtual ~CKivCommonProgress();

    // Reports that `fraction` (0.0 ... 1.0) of the innermost open step is done.
    virtual void SetProgress(float fraction) = 0;

    // Opens a step worth `share` (0 ... 1) of the step around it. A step that cannot be
    // recorded for want of memory is merged into the step around it, and so is every
    // step opened inside it; nothing is thrown.
    void BeginStep(float share) noexcept;
    // Closes the innermost open step and counts its whole share as done. Without an
    // open step it counts 1 (the whole run) as done.
    void EndStep() noexcept;

    // The part of the whole run done: the sum of the shares of the closed steps.
    float Done() const noexcept { return m_fDone; }
    // The share of the whole run the innermost recorded step stands for; 1 when none
    // is open.
    float StepScale() const noexcept { return m_stepScales.empty() ? 1.0f : m_stepScales.back(); }
    // Steps opened and not yet closed, merged ones included.
    std::size_t OpenSteps() const noexcept {
        return m_stepScales.size() + static_cast<std::size_t>(m_mergedSteps);
    }

    // Asks the running process to stop (it fails its run, returning 0, at its next
    // check), or with false withdraws the request.
    void Cancel(bool cancel = true) noexcept { m_bCancel = cancel; }
    bool IsCancelled() const noexcept { return m_bCancel; }

private:
    float m_fDone = 0.0f;
    // The share of the whole run of each recorded open step, innermost last.
    std::deque<float> m_stepScales;
    // m_fDone at each recorded open BeginStep, innermost last.
    std::deque<float> m_doneAtBegin;
    // Open steps that were merged into the one around them.
    int m_mergedSteps = 0;
    bool m_bCancel = false;
};

// Reports f = floor(100 * done / total) / 100 for a row-by-row pass and returns true
// when the host asked to cancel. Null progress never cancels.
KIV_API bool ReportRowProgress(CKivCommonProgress* progress, long long done, long long total);

class KIV_API CKivInterfacePixelProcess {
public:
    enum PROCESS_TYPE {
        PT_WHOLE_IMAGE = 0,
        PT_SINGLE_PIXEL = 1,
    };

    CKivInterfacePixelProcess() = default;
    CKivInterfacePixelProcess(const CKivInterfacePixelProcess&) = default;
    CKivInterfacePixelProcess& operator=(const CKivInterfacePixelProcess&) = default;

    virtual ~CKivInterfacePixelProcess();
    virtual bool ValidateColorBits(const CKivObjImage* image) = 0;
    virtual bool ValidateColorBits_Selection(const CKivObjImage* image) = 0;
    virtual PROCESS_TYPE QueryProcessType() { return PT_SINGLE_PIXEL; }
    virtual void OnEnterProcess(CKivObjImage* image) { (void)image; }
    virtual void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
        (void)image;
        (void)x;
        (void)y;
        (void)pixel;
    }
    virtual void ProcessSelectedPixel(CKivObjImage* image, int x, int y, unsigned char* pixel,
                                      unsigned char level) {
        (void)image;
        (void)x;
        (void)y;
        (void)pixel;
        (void)level;
    }
    virtual int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) {
        (void)image;
        (void)progress;
        return 0;
    }
    // Part of the interface for hosts; no process overrides it and no driver calls it.
    virtual int ProcessSelectionImage(CKivObjImage* image, const POINT& offset,
                                      const CKivObjSelection& selection, CKivCommonProgress* progress) {
        (void)image;
        (void)offset;
        (void)selection;
        (void)progress;
        return 0;
    }
    virtual void OnLeaveProcess(CKivObjImage* image) { (void)image; }
};

// Optional row-level fast path of a per-pixel process. A process that implements it
// promises that ProcessRow(image, y, row, width) writes exactly the bytes that
// ProcessPixel would write for x = 0 ... width - 1 of row y. The drivers take the
// row path only when the object's dynamic type is exactly RowPathOwner(), so a host
// class that derives from a library process and overrides ProcessPixel is still
// driven pixel by pixel.
//
// Each constructor of a library class with a row path sets m_rowOwner to its own
// class; a class that leaves it null has no row path (RowPathOwner() is void).
class KIV_API CKivRowProcess {
public:
    virtual ~CKivRowProcess();
    virtual void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) = 0;
    virtual const std::type_info& RowPathOwner() const { return m_rowOwner ? *m_rowOwner : typeid(void); }
    // True when each pixel's result depends only on that pixel's own bytes and on the
    // process's private copy, never on other pixels of the image being written: then a
    // row may be processed aside and only some of its pixels kept (selection runs).
    virtual bool EachPixelOnItsOwn() const { return false; }
    // True when ProcessRow only reads the process's state, so that rows may be worked in
    // any order and on several threads at once. Only library classes known to be safe
    // for it set it; rows of every other process run in order on the calling thread.
    bool RowsInAnyOrder() const { return m_rowsAnyOrder; }
    // A row path that keeps scratch room in the process gets room for `slots` rows
    // worked at once before a run in bands; false when it cannot be had (the run then
    // stays on the calling thread).
    virtual bool ReserveRowSlots(int slots) {
        (void)slots;
        return true;
    }
    // ProcessRow with the scratch room of slot `slot` (below the count reserved).
    virtual void ProcessRowInSlot(CKivObjImage* image, int y, unsigned char* row, int width, int slot) {
        (void)slot;
        ProcessRow(image, y, row, width);
    }

protected:
    // The dynamic type whose row path is certified.
    const std::type_info* m_rowOwner = nullptr;
    bool m_rowsAnyOrder = false;
};

// The row path of `process`, or null when it has none or when its dynamic type is not
// the class that implemented it.
KIV_API CKivRowProcess* FindRowPath(CKivInterfacePixelProcess& process);

class KIV_API CKivSinglePixelProcessBase : public CKivInterfacePixelProcess {
public:
    // 24 or 32 bits.
    bool ValidateColorBits(const CKivObjImage* image) override;
    // 32 bits only.
    bool ValidateColorBits_Selection(const CKivObjImage* image) override;
    // Blends the processed pixel with the saved one by the selection level.
    void ProcessSelectedPixel(CKivObjImage* image, int x, int y, unsigned char* pixel,
                              unsigned char level) override;

    // Set by OnEnterProcess when the run cannot be prepared (a copy or a new image could
    // not be allocated; the image is then left as it was). The image drivers clear it
    // before OnEnterProcess and fail the run when it is set after it.
    bool m_bEnterFailed = false;
};

// Keeps a deep copy of the image as it was at OnEnterProcess in m_backup, for
// processes that read neighbours or moved positions.
class KIV_API CKivPixelBackupProcess : public CKivSinglePixelProcessBase {
public:
    CKivObjImage m_backup;
    void OnEnterProcess(CKivObjImage* image) override;
};

class KIV_API CKivPixelWholeImageBase : public CKivSinglePixelProcessBase {
public:
    CKivObjImage m_backup;
    PROCESS_TYPE QueryProcessType() override { return PT_WHOLE_IMAGE; }
    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override {
        (void)image;
        (void)x;
        (void)y;
        (void)pixel;
    }
};

// Maps blue, green and red through one 256-entry table built at OnEnterProcess.
class KIV_API CKivPixelLUTRoutine : public CKivSinglePixelProcessBase, public CKivRowProcess {
public:
    explicit CKivPixelLUTRoutine(IMAGE_CHANNEL channels = CHANNEL_RGB);

    int m_lut[256] = {};
    int m_bRed;
    int m_bGreen;
    int m_bBlue;

    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;
    virtual int InitLUTtable(int value) = 0;

    // Every library LUT filter inherits ProcessPixel unchanged and sets m_rowOwner, so
    // the row path holds for exactly the classes that do; see FindRowPath.
    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    bool EachPixelOnItsOwn() const override { return true; }
};

}  // namespace KivImageTransform
