// Levels (manual and automatic) and the per-channel contrast stretch.
#include <algorithm>
#include <cmath>

#include "KivImageTransform/FiltersStatistics.h"
#include "common/Rounding.h"

namespace KivImageTransform {

namespace {

int ClampLevel(int v) { return std::clamp(v, 0, 255); }

// Nearest integer, halves away from zero.

// Index of a channel in the blue, green, red arrays.
int ChannelSlot(IMAGE_CHANNEL channel) {
    // Blue gives 0 and green 1; any other value, a combined channel mask included, falls through
    // to the red slot 2.
    return channel == CHANNEL_BLUE ? 0 : channel == CHANNEL_GREEN ? 1 : 2;
}

}  // namespace

// The channels argument is a bit mask, so several can be switched on at once. It limits which
// bytes ProcessPixel changes, not which tables are built. All three slots start with the same
// clamped pair, which automatic mode replaces slot by slot in OnEnterProcess.
CKivPixelColorLevel::CKivPixelColorLevel(bool autoLevel, int low, int high, IMAGE_CHANNEL channels)
    : m_bAutoLevel(autoLevel),
      m_bBlue(channels & CHANNEL_BLUE),
      m_bGreen(channels & CHANNEL_GREEN),
      m_bRed(channels & CHANNEL_RED) {
    for (int c = 0; c < 3; ++c) {
        m_low[c] = ClampLevel(low);
        m_high[c] = ClampLevel(high);
    }
}

int CKivPixelColorLevel::GetLow(IMAGE_CHANNEL channel) const { return m_low[ChannelSlot(channel)]; }
int CKivPixelColorLevel::GetHigh(IMAGE_CHANNEL channel) const { return m_high[ChannelSlot(channel)]; }

// Walks inwards from each end until about 0.6 % of the channel's pixels are clipped there. With
// 1000 pixels and counts 4, 3, 10 for levels 0, 1, 2, the sum goes from 4 to 7 because 0.7 % is
// nearer than 0.4 %, refuses 17, and low becomes 2.
void CKivPixelColorLevel::AutoColorLevelChannel(const CKivHistogram& histogram, IMAGE_CHANNEL channel) {
    const int* h = histogram.GetTable(channel);
    const int slot = ChannelSlot(channel);
    long long total = 0;
    for (int i = 0; i < 256; ++i) total += h[i];
    // An empty table, as for a depth the histogram does not count, would turn the shares below
    // into 0 / 0.
    if (total == 0) {
        m_low[slot] = m_high[slot] = 0;
        return;
    }
    const double n = static_cast<double>(total);
    const double target = 0.006;
    // Stops where taking one more level would move the clipped share away from the target.
    auto worse = [&](long long acc, int next) {
        // The comparison is strict so that empty levels, which leave the distance unchanged, are
        // walked over instead of ending the search.
        return std::fabs((acc + next) / n - target) > std::fabs(acc / n - target);
    };
    int low = 0;
    long long acc = 0;
    for (int i = 0; i < 255; ++i) {
        acc += h[i];
        if (worse(acc, h[i + 1])) {
            low = i + 1;
            break;
        }
    }
    int high = 255;
    acc = 0;
    for (int k = 255; k >= 1; --k) {
        acc += h[k];
        if (worse(acc, h[k - 1])) {
            high = k - 1;
            break;
        }
    }
    m_low[slot] = low;
    m_high[slot] = high;
}

void CKivPixelColorLevel::OnEnterProcess(CKivObjImage* image) {
    CKivPixelBackupProcess::OnEnterProcess(image);
    if (m_bAutoLevel && image) {
        const CKivHistogram histogram(*image);
        AutoColorLevelChannel(histogram, CHANNEL_RED);
        AutoColorLevelChannel(histogram, CHANNEL_GREEN);
        AutoColorLevelChannel(histogram, CHANNEL_BLUE);
    }
    for (int c = 0; c < 3; ++c) {
        const int lo = m_low[c], hi = m_high[c];
        for (int v = 0; v < 256; ++v) {
            // Equal levels would divide by zero, so they act as a threshold: with both at 100,
            // level 100 gives 0 and 101 gives 255. With 50 and 150, level 100 gives 127.5 before
            // rounding.
            const double mapped = lo == hi ? double(v - lo) * 255 : double(v - lo) / (hi - lo) * 255;
            m_table[c][v] =
                static_cast<unsigned char>(std::clamp<long>(KivCommon::RoundAway<long>(mapped), 0, 255));
        }
    }
}

void CKivPixelColorLevel::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    if (m_bBlue) pixel[0] = m_table[0][pixel[0]];
    if (m_bGreen) pixel[1] = m_table[1][pixel[1]];
    if (m_bRed) pixel[2] = m_table[2][pixel[2]];
}

CKivPixelAutoContrast::CKivPixelAutoContrast() {
    // Identity tables let pixels through unchanged when OnEnterProcess returns early.
    for (int v = 0; v < 256; ++v) {
        m_tableBlue[v] = m_tableGreen[v] = m_tableRed[v] = static_cast<unsigned char>(v);
    }
}

void CKivPixelAutoContrast::OnEnterProcess(CKivObjImage* image) {
    if (!image || !image->IsValidImage()) return;
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    const int width = image->Width(), step = image->ColorBits() / 8;
    for (int y = 0; y < image->Height(); ++y) {
        const unsigned char* p = image->GetBits(y);
        for (int x = 0; x < width; ++x, p += step) {
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min<int>(lo[c], p[c]);
                hi[c] = std::max<int>(hi[c], p[c]);
            }
        }
    }
    unsigned char* tables[3] = {m_tableBlue, m_tableGreen, m_tableRed};
    for (int c = 0; c < 3; ++c) {
        // A flat channel keeps its level. The entry is written explicitly because the table may
        // still hold the stretch of an earlier run.
        if (lo[c] == hi[c]) tables[c][lo[c]] = static_cast<unsigned char>(lo[c]);
        // Entries outside lo to hi stay as they were, since no pixel just measured can index them.
        // The division truncates: with lo 50 and hi 150, level 100 becomes 50 * 255 / 100 = 127.
        for (int v = lo[c]; lo[c] < hi[c] && v <= hi[c]; ++v) {
            tables[c][v] = static_cast<unsigned char>((v - lo[c]) * 255 / (hi[c] - lo[c]));
        }
    }
}

void CKivPixelAutoContrast::ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) {
    pixel[0] = m_tableBlue[pixel[0]];
    pixel[1] = m_tableGreen[pixel[1]];
    pixel[2] = m_tableRed[pixel[2]];
}

}  // namespace KivImageTransform
