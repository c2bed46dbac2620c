// Neighbourhood filters: integer convolution with its preset kernels, median and
// oil-paint filters, emboss and the alpha edge filter.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "PixelProcess.h"

namespace KivImageTransform {

// Integer convolution of blue, green and red over a size x size window; the window
// is read from a copy widened by repeating the border, so edges are clamped.
class KIV_API CKivPixelConvolute : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    CKivPixelConvolute();

    void SetKernel(const int* kernel, int size, int divisor, int offset);

    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    void ProcessRowInSlot(CKivObjImage* image, int y, unsigned char* row, int width, int slot) override;
    bool ReserveRowSlots(int slots) override;
    // Every sum reads the copy taken at OnEnterProcess.
    bool EachPixelOnItsOwn() const override { return true; }

    const std::vector<int>& GetKernel() const { return m_kernel; }
    int GetSize() const { return m_size; }
    int GetDivisor() const { return m_divisor; }
    int GetOffset() const { return m_offset; }

    std::vector<int> m_kernel;  // m_size x m_size weights, row-major
    int m_size = 0;
    int m_divisor = 1;
    int m_offset = 0;

private:
    // Per-run arithmetic set by OnEnterProcess: the divisor's reciprocal and whether
    // int sums can hold every window sum of this kernel.
    unsigned long long m_divMultiplier = 1;
    int m_divShift = 31;
    bool m_bIntSums = true;
    int m_rowSumBits = 0;  // 16 or 32: width of the row path's sums; 0: no row path
    // Scratch of the row path for one row under way: one for a run on one thread, one
    // per thread of a run in bands.
    struct RowRoom {
        std::vector<int> sums;  // one sum per byte of a row
        std::vector<short> sums16;
        std::vector<unsigned char> bytes;  // finished bytes of one row
    };
    std::vector<RowRoom> m_rooms;
    std::size_t m_roomRowBytes = 0;  // bytes of a row of this run's image
    std::size_t m_roomPixelBytes = 0;
    void ConvolveSpan(int x, int y, unsigned char* out, int count) const;
    bool ReserveRowBuffers(const CKivObjImage& image);
    bool ReserveRoom(RowRoom& room) const;
    template <typename Acc>
    void ConvolveRowBytes(RowRoom& room, int y, unsigned char* out, int width);
};

class KIV_API CKivPixelGaussianBlur3x3 : public CKivPixelConvolute {
public:
    CKivPixelGaussianBlur3x3();
};

class KIV_API CKivPixelGaussianBlur5x5 : public CKivPixelConvolute {
public:
    CKivPixelGaussianBlur5x5();
};

class KIV_API CKivPixelDetectEdges : public CKivPixelConvolute {
public:
    explicit CKivPixelDetectEdges(int radius);
};

class KIV_API CKivPixelSharp : public CKivPixelConvolute {
public:
    explicit CKivPixelSharp(int amount);
};

// Each pixel takes the colour of the window cell with the median grey value.
class KIV_API CKivPixelMedianFilter : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    struct WorkCell {
        unsigned char blue, green, red;
        int grey;
    };

    explicit CKivPixelMedianFilter(int size);

    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;

    int GetSize() const { return m_size; }

    int m_size;
    std::vector<WorkCell> m_work;  // m_size * m_size cells, reused for every pixel
    CKivObjImage m_colour;         // the widened colour copy; m_backup holds its grey

private:
    static int __CompareGray(const void* a, const void* b);
    void MedianOfWindow(int x, int y, unsigned char* pixel);
};

// Each pixel takes the colour of the most frequent grey value of its window.
class KIV_API CKivPixelOilPaint : public CKivPixelBackupProcess, public CKivRowProcess {
public:
    explicit CKivPixelOilPaint(int radius);

    void OnEnterProcess(CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    void ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) override;
    void ProcessRowInSlot(CKivObjImage* image, int y, unsigned char* row, int width, int slot) override;
    bool ReserveRowSlots(int slots) override;

    int GetRadius() const { return m_radius; }

    int m_radius;
    int m_window;
    CKivObjImage m_gray;  // grey copy of the widened image
    // Row path: levels per window count, window * window + 1 entries for each slot.
    std::vector<std::uint32_t> m_levelsWithCount;
};

// Grey relief from the difference to the right-hand neighbour.
class KIV_API CKivPixelEmboss : public CKivSinglePixelProcessBase {
public:
    explicit CKivPixelEmboss(int depth);

    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    int m_depth;
};

// Makes faint alpha stronger (soft) or every pixel opaque; colour is kept.
class KIV_API CKivPixelFindEdge : public CKivSinglePixelProcessBase {
public:
    explicit CKivPixelFindEdge(bool soft);

    bool ValidateColorBits(const CKivObjImage* image) override;
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override;

    bool m_bSoft;
};

}  // namespace KivImageTransform
