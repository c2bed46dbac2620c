// Effects with entry points of their own: the bouncing push of one picture over
// another, the block mosaic and the cross-fade through diamond bands.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/EffectSupport.h"
#include "filters/ExactDivide.h"
#include "frames/PaletteReduction.h"

namespace KivImageTransform {

using namespace effects;

namespace {

// The mean of the b x b window around each source pixel of a row, the window's
// coordinates clamped into the picture, from running sums: per column the sums over
// the window's rows, moved down a row at a time, and across a row the sum of those
// column sums, moved right a column at a time.
class WindowMeans {
public:
    WindowMeans(const Source& s, int b) : m_s(s), m_b(b) {}
    bool Open() { return KivCommon::TryAssign(m_columns, 4 * static_cast<std::size_t>(m_s.width), 0); }

    // Column sums for the window of source row sy; rows must come in increasing order.
    void SeekRow(int sy) {
        const int top = sy - m_b / 2;
        if (!m_started || top - m_top > m_b) {
            std::fill(m_columns.begin(), m_columns.end(), 0);
            for (int k = 0; k < m_b; ++k) AddRow(Clamp(top + k, m_s.height), 1);
        } else {
            for (; m_top < top; ++m_top) MoveRow(Clamp(m_top, m_s.height), Clamp(m_top + m_b, m_s.height));
        }
        m_top = top;
        m_started = true;
    }
    // Writes the means for source columns sx0 ... sx0 + count - 1 as blue, green, red.
    void Means(int sx0, int count, unsigned char* bgr) const {
        const int left = sx0 - m_b / 2;
        const std::int64_t area = std::int64_t{m_b} * m_b;
        if (area * 255 < (std::int64_t{1} << 31)) return SmallMeans(left, count, bgr, static_cast<int>(area));
        std::int64_t sum[3] = {0, 0, 0};
        for (int k = 0; k < m_b; ++k) Add(sum, Clamp(left + k, m_s.width), 1);
        // Means by a reciprocal when the window's area is an int, else by division.
        const bool small = area <= INT32_MAX;
        const filters::ExactDivider divide(small ? static_cast<int>(area) : 1);
        for (int i = 0; i < count; ++i, bgr += 3) {
            if (i) {
                const int* out = &m_columns[4 * std::size_t(Clamp(left + i - 1, m_s.width))];
                const int* in = &m_columns[4 * std::size_t(Clamp(left + i - 1 + m_b, m_s.width))];
                for (int c = 0; c < 3; ++c) sum[c] += in[c] - out[c];
            }
            for (int c = 0; c < 3; ++c)
                bgr[c] = static_cast<unsigned char>(small ? divide(sum[c]) : sum[c] / area);
        }
    }

private:
    static int Clamp(int v, int n) { return std::clamp(v, 0, n - 1); }
    // Means whose window sums stay below 2^31: int sums, and the divider's
    // multiply-shift, exact for every such sum, without its checks.
    void SmallMeans(int left, int count, unsigned char* bgr, int area) const {
        const filters::ExactDivider divide(area);
        const std::uint64_t multiplier = divide.Multiplier();
        const int shift = divide.Shift(), w = m_s.width;
        const int* columns = m_columns.data();
        int sum[3] = {0, 0, 0};
        for (int k = 0; k < m_b; ++k)
            for (int c = 0; c < 3; ++c) sum[c] += columns[4 * std::size_t(Clamp(left + k, w)) + c];
        const auto put = [&](unsigned char* p) {
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>((static_cast<std::uint64_t>(sum[c]) * multiplier) >> shift);
        };
        if (count > 0) put(bgr);
        for (int i = 1; i < count; ++i) {
            const int* out = columns + 4 * std::size_t(Clamp(left + i - 1, w));
            const int* in = columns + 4 * std::size_t(Clamp(left + i - 1 + m_b, w));
            for (int c = 0; c < 3; ++c) sum[c] += in[c] - out[c];
            put(bgr + 3 * std::size_t(i));
        }
    }
    // Whole rows of four bytes a pixel (alpha summed along, unused), so the loops
    // run over contiguous ints.
    void AddRow(int y, int sign) {
        const unsigned char* p = m_s.Row(y);
        int* col = m_columns.data();
        const std::size_t n = m_columns.size();
        if (sign > 0) {
            for (std::size_t i = 0; i < n; ++i) col[i] += p[i];
        } else {
            for (std::size_t i = 0; i < n; ++i) col[i] -= p[i];
        }
    }
    // Row `out` taken off the column sums and row `in` added, in one walk.
    void MoveRow(int out, int in) {
        const unsigned char* p = m_s.Row(out);
        const unsigned char* q = m_s.Row(in);
        int* col = m_columns.data();
        const std::size_t n = m_columns.size();
        for (std::size_t i = 0; i < n; ++i) col[i] += q[i] - p[i];
    }
    void Add(std::int64_t* sum, int x, int sign) const {
        for (int c = 0; c < 3; ++c) sum[c] += sign * m_columns[4 * std::size_t(x) + c];
    }

    const Source& m_s;
    int m_b;
    int m_top = 0;
    bool m_started = false;
    std::vector<int> m_columns;  // per column: blue, green, red, alpha sums over the window's rows
};

// Blue, green and red of `count` pixels `step` (3 or 4) bytes apart into `out`, three
// bytes a pixel. Each pixel but the last goes as one four-byte word, whose fourth byte
// the next pixel overwrites.
void CopyBgr(const unsigned char* in, int step, unsigned char* out, int count) {
    if (count <= 0) return;
    for (int i = 0; i + 1 < count; ++i, in += step, out += 3) std::memcpy(out, in, 4);
    std::memcpy(out, in, 3);
}

// Offset and final direction of the push at a progress.
int PushOffset(int direction, int progress, int w, int h, int& finalDirection) {
    const double angle = progress * 5 * 3.14159265358979323846 / 2 / 100,
                 damping = std::exp(-progress / 100.0);
    const bool across = direction == 0 || direction == 2;
    const double span = across ? w : h;
    const int offset = ToInt(damping * (direction <= 1 ? -span : span) * std::cos(angle));
    finalDirection = direction;
    if (direction <= 1 && offset >= 0) finalDirection = direction + 2;
    if (direction >= 2 && offset < 0) finalDirection = direction - 2;
    return offset;
}

}  // namespace

BITMAPINFOHEADER* GenerateRunPushEffect(BITMAPINFOHEADER* incoming, BITMAPINFOHEADER* outgoing, int direction,
                                        int progress) {
    Source in;
    frames::Picture outPicture;
    if (!OpenSource(incoming, in) || direction < 0 || direction > 3 ||
        !frames::OpenPicture(outgoing, outPicture) || outPicture.width != in.width ||
        outPicture.height != in.height)
        return nullptr;
    const int w = in.width, h = in.height;
    int d = direction;
    const int offset = PushOffset(direction, std::clamp(progress, 0, 100), w, h, d);
    if (offset == 0) return CBitmapCreator::Clone(incoming);
    const int b = std::abs(offset);
    frames::ComposedFrame result;
    WindowMeans means(in, b);
    std::vector<unsigned char> blurred;
    if (!result.Open(w, h) || !means.Open() ||
        !KivCommon::TryResize(blurred, 3 * static_cast<std::size_t>(w)))
        return nullptr;
    // The outgoing strip first, then the incoming part row by row.
    const bool across = d == 0 || d == 2;
    const int stripFrom = d == 0 ? w - b : (d == 1 ? h - b : 0), stripTo = stripFrom + b;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = result.Row(y);
        const int x0 = across ? stripFrom : 0, x1 = across ? stripTo : w;
        if (!across && (y < stripFrom || y >= stripTo)) continue;
        const unsigned char* from = outPicture.Row(y);
        const int step = outPicture.bitCount / 8;
        if (step >= 3) {  // 24 and 32 bits: blue, green, red copied, then counted
            CopyBgr(from + std::ptrdiff_t{step} * x0, step, row + 3 * std::ptrdiff_t{x0}, x1 - x0);
            result.KeepRun(row, x0, x1);
            continue;
        }
        for (int x = x0; x < x1; ++x) {
            unsigned char bgr[3];
            GetPixelRGB(outPicture.Row(y), x, outPicture.bitCount, outPicture.table, &bgr[2], &bgr[1],
                        &bgr[0]);
            result.Put(row, x, bgr);
        }
    }
    const int shift = d == 0 || d == 1 ? b : -b;  // source = drawn position + shift
    for (int y = 0; y < h; ++y) {
        if (!across && (y >= stripFrom && y < stripTo)) continue;
        const int sy = across ? y : y + shift;
        means.SeekRow(sy);
        unsigned char* row = result.Row(y);
        const int x0 = across ? (d == 0 ? 0 : b) : 0, count = across ? w - b : w;
        means.Means(across ? x0 + shift : 0, count, row + 3 * std::ptrdiff_t{x0});
        result.KeepRun(row, x0, x0 + count);
    }
    BITMAPINFOHEADER* image = nullptr;
    return result.Finish(&image, nullptr) ? image : nullptr;
}

BITMAPINFOHEADER* Mosaic32BitsDIB(BITMAPINFOHEADER* source, int blockSize) {
    Source s;
    if (!OpenSource(source, s)) return nullptr;
    const int a = std::max(1, std::min({blockSize, s.width, s.height}));
    frames::Rows rows;
    BITMAPINFOHEADER* image = NewPicture(s.width, s.height, &rows);
    if (!image) return nullptr;
    for (int y0 = 0; y0 < s.height; y0 += a) {
        const int y1 = std::min(y0 + a, s.height - 1);
        for (int x0 = 0; x0 < s.width; x0 += a) {
            const int x1 = std::min(x0 + a, s.width - 1);
            std::int64_t sum[3] = {0, 0, 0};
            for (int y = y0; y <= y1; ++y) {
                const unsigned char* p = s.Row(y) + 4 * std::ptrdiff_t{x0};
                for (int x = x0; x <= x1; ++x, p += 4)
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
            }
            const std::int64_t count = std::int64_t{y1 - y0 + 1} * (x1 - x0 + 1);
            const unsigned char pixel[4] = {static_cast<unsigned char>(sum[0] / count),
                                            static_cast<unsigned char>(sum[1] / count),
                                            static_cast<unsigned char>(sum[2] / count), 255};
            for (int y = y0; y <= y1; ++y) {
                unsigned char* p = rows.Row(y) + 4 * std::ptrdiff_t{x0};
                for (int x = x0; x <= x1; ++x, p += 4) std::memcpy(p, pixel, 4);
            }
        }
    }
    return image;
}

namespace {

// Diamond 1 united with (3 - 2), (5 - 4), ... about the centre.
HRGN DiamondBands(int w, int h) {
    const int cx = w / 2, cy = h / 2, sx = std::max(1, w / 10), sy = std::max(1, h / 10);
    const auto diamond = [&](int k) {
        return Polygon({{cx, cy - k * sy}, {cx + k * sx, cy}, {cx, cy + k * sy}, {cx - k * sx, cy}});
    };
    Region bands(diamond(1));
    for (int k = 2; (k + 1) * sy < 2 * h && (k + 1) * sx < 2 * w; k += 2) {
        Region ring(diamond(k + 1));
        if (!ring.Subtract(diamond(k)) || !bands.Unite(ring.release())) return nullptr;
    }
    return bands.release();
}

}  // namespace

BITMAPINFOHEADER* DiamondEffectDIB(BITMAPINFOHEADER* first, BITMAPINFOHEADER* second, unsigned long color,
                                   int useColor, int progress) {
    Source a, b;
    if (!OpenSource(first, a)) return nullptr;
    if (!useColor && (!OpenSource(second, b) || b.width < a.width || b.height < a.height)) return nullptr;
    progress = std::clamp(progress, 0, 100);
    const int weight = ((progress > 50 ? 100 - progress : 50 - progress) * 255) / 50;
    Region bands(KivCommon::NoThrow(nullptr, [&] { return DiamondBands(a.width, a.height); }));
    frames::RegionRows regionRows;
    std::vector<unsigned char> inside;
    if (!bands.get() || !regionRows.Open(bands.get()) ||
        !KivCommon::TryResize(inside, static_cast<std::size_t>(a.width)))
        return nullptr;
    frames::Rows rows;
    BITMAPINFOHEADER* image = NewPicture(a.width, a.height, &rows);
    if (!image) return nullptr;
    const unsigned char solid[4] = {static_cast<unsigned char>(color), static_cast<unsigned char>(color >> 8),
                                    static_cast<unsigned char>(color >> 16), 255};
    for (int y = 0; y < a.height; ++y) {
        regionRows.Row(y, 0, a.width, inside.data());
        const unsigned char* p = a.Row(y);
        const unsigned char* q = useColor ? nullptr : b.Row(y);
        unsigned char* out = rows.Row(y);
        for (int x = 0; x < a.width; ++x, p += 4, out += 4) {
            const unsigned char* other = q ? q + 4 * std::ptrdiff_t{x} : solid;
            const bool blend = progress <= 50 ? inside[x] != 0 : inside[x] == 0;
            const unsigned char* plain = progress <= 50 ? other : p;
            for (int c = 0; c < 3; ++c)
                out[c] = blend ? static_cast<unsigned char>((other[c] * weight + p[c] * (255 - weight)) / 255)
                               : plain[c];
            out[3] = 255;
        }
    }
    return image;
}

}  // namespace KivImageTransform
