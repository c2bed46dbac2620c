// Text export: the picture as lines of characters, one per 8 x 16 pixel cell.
#include <algorithm>
#include <string>
#include <vector>

#include "EffectSteps.h"
#include "KivImageTransform/FiltersEffects.h"
#include "KivImageTransform/FiltersGeometry.h"
#include "KivImageTransform/FiltersTone.h"
#include "common/NoThrow.h"

namespace KivImageTransform {

namespace {

// The printable characters ordered by how much of a cell they cover, with that
// coverage; equal densities keep this order.
struct Glyph {
    char c;
    int density;
};
constexpr Glyph kRamp[95] = {
    {' ', 0},  {'-', 6},  {'\'', 6}, {'.', 6},  {'`', 7},  {',', 10}, {'^', 10}, {'=', 12}, {':', 12},
    {'"', 12}, {'~', 14}, {'+', 14}, {'_', 16}, {';', 16}, {'<', 18}, {'>', 18}, {'/', 20}, {'\\', 20},
    {'r', 20}, {'*', 21}, {'(', 22}, {')', 22}, {'1', 22}, {'7', 22}, {'T', 22}, {'I', 22}, {'{', 22},
    {'}', 22}, {'L', 22}, {'z', 22}, {'!', 22}, {'c', 22}, {'s', 22}, {'?', 22}, {'i', 24}, {'t', 24},
    {'f', 24}, {'J', 24}, {'l', 24}, {'F', 25}, {'a', 26}, {'x', 26}, {'e', 26}, {'Z', 26}, {'S', 26},
    {'|', 26}, {'v', 26}, {'5', 27}, {'2', 28}, {'Y', 28}, {'o', 28}, {'u', 29}, {'n', 29}, {'E', 29},
    {'P', 30}, {'X', 30}, {'C', 30}, {'4', 31}, {'3', 31}, {'w', 32}, {'j', 32}, {'k', 32}, {'[', 32},
    {']', 32}, {'9', 32}, {'6', 32}, {'h', 33}, {'d', 34}, {'V', 34}, {'G', 34}, {'b', 34}, {'$', 34},
    {'&', 35}, {'m', 35}, {'D', 36}, {'U', 36}, {'A', 36}, {'O', 36}, {'K', 36}, {'R', 38}, {'8', 38},
    {'H', 38}, {'p', 38}, {'q', 38}, {'B', 39}, {'W', 39}, {'0', 40}, {'Q', 40}, {'%', 40}, {'y', 40},
    {'M', 41}, {'#', 42}, {'N', 42}, {'g', 44}, {'@', 47},
};

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

}  // namespace

CKivPixelExportAscII::CKivPixelExportAscII(const char* path) {
    if (!path) return;
    // Without memory for the stream the process has no file, and its runs fail.
    std::shared_ptr<std::ofstream> file;
    if (!KivCommon::Completed([&] {
            file = std::make_shared<std::ofstream>(path, std::ios::out | std::ios::binary | std::ios::trunc);
        }) ||
        !file->is_open()) {
        return;
    }
    m_file = std::move(file);
    for (int i = 0; i < 95; ++i) m_ramp[i] = kRamp[i].c, m_density[i] = kRamp[i].density;
    // Exchange sort by ascending density; the table is already in that order, so this
    // only guards the invariant the level search relies on.
    for (int p = 0; p < 94; ++p) {
        for (int i = p + 1; i < 95; ++i) {
            if (m_density[p] > m_density[i])
                std::swap(m_density[p], m_density[i]), std::swap(m_ramp[p], m_ramp[i]);
        }
    }
}

bool CKivPixelExportAscII::IsOpen() const { return m_file && m_file->is_open(); }

int CKivPixelExportAscII::ProcessWholeImage(CKivObjImage*, CKivCommonProgress* progress) {
    if (!IsOpen() || !m_backup.IsValidImage()) return 0;
    {
        effects::ProgressStep step(progress, 0.3f);
        CKivPixelInvert invert(CHANNEL_RGB);
        if (m_backup.SinglePixelProcessProc(invert, progress) == 0) return 0;
    }
    {
        effects::ProgressStep step(progress, 0.3f);
        CKivPixelConvertTo8BitGray grey;
        if (m_backup.SinglePixelProcessProc(grey, progress) == 0) return 0;
    }
    effects::ProgressStep step(progress, 0.4f);
    // The character of every level 0 ... the top density: the first i whose successor
    // is at least as dense as the level.
    const int top = m_density[94];
    const int lines = m_backup.Height() / kCellHeight, cells = m_backup.Width() / kCellWidth;
    // The character table, one line of text and one sum per cell, reused by every
    // line; without them nothing is written.
    std::string charOf, line;
    std::vector<int> sums;
    if (!KivCommon::Completed([&] {
            charOf.assign(static_cast<std::size_t>(top) + 1, ' ');
            line.reserve(static_cast<std::size_t>(cells) + 2);
            sums.resize(static_cast<std::size_t>(cells));
        })) {
        return 0;
    }
    for (int level = 0; level <= top; ++level) {
        int i = 0;
        while (i < 93 && m_density[i + 1] < level) ++i;
        charOf[static_cast<std::size_t>(level)] = m_ramp[i];
    }
    for (int l = 0; l < lines; ++l) {
        line.assign(static_cast<std::size_t>(cells), ' ');
        std::fill(sums.begin(), sums.end(), 0);
        for (int r = 0; r < kCellHeight; ++r) {
            const unsigned char* g = m_backup.GetBits(l * kCellHeight + r);
            for (int c = 0; c < cells; ++c, g += kCellWidth) {
                for (int k = 0; k < kCellWidth; ++k) sums[static_cast<std::size_t>(c)] += g[k];
            }
        }
        for (int c = 0; c < cells; ++c) {
            const int level = (sums[static_cast<std::size_t>(c)] / (kCellWidth * kCellHeight)) * top / 255;
            line[static_cast<std::size_t>(c)] = charOf[static_cast<std::size_t>(level)];
        }
        line += "\r\n";
        m_file->write(line.data(), static_cast<std::streamsize>(line.size()));
        if (!*m_file) return 0;
        if (ReportRowProgress(progress, l + 1, lines)) return 0;
    }
    m_file->flush();
    return *m_file ? 1 : 0;
}

}  // namespace KivImageTransform
