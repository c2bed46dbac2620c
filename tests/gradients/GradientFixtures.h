// Fixtures of the gradient tests: definitions built stop by stop, a stored stream
// written byte by byte, a file that only streams, and access to protected hooks.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "TestSupport.h"

namespace gradtest {

using namespace KivImageTransform;

inline KivGradientColorStop Stop(int location, std::uint32_t color, int midpoint = 50) {
    KivGradientColorStop s;
    s.location = location;
    s.color = color;
    s.midpoint = midpoint;
    return s;
}

inline KivGradientTransparencyStop Alpha(int location, int opacity, int midpoint = 50) {
    KivGradientTransparencyStop s;
    s.location = location;
    s.midpoint = midpoint;
    s.opacity = static_cast<std::int16_t>(opacity);
    return s;
}

inline CKivGradientColorsDefine Define(std::initializer_list<KivGradientColorStop> colors,
                                       std::initializer_list<KivGradientTransparencyStop> alphas = {}) {
    CKivGradientColorsDefine d;
    for (const auto& s : colors) d.AddColorStop(s);
    for (const auto& s : alphas) d.AddTransparencyStop(s);
    return d;
}

// Little-endian bytes of a stored stream.
struct Bytes {
    std::vector<unsigned char> data;
    Bytes& I32(std::int64_t v) { return Put(static_cast<std::uint32_t>(v), 4); }
    Bytes& I16(std::int64_t v) { return Put(static_cast<std::uint32_t>(v), 2); }
    Bytes& Put(std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) data.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    Bytes& Cut(std::size_t n) {
        data.resize(data.size() - n);
        return *this;
    }
};

// A file without a length: it hands out a buffer through Read only.
class StreamFile : public CFile {
public:
    explicit StreamFile(std::vector<unsigned char> data) : m_data(std::move(data)) {}
    unsigned Read(void* buffer, unsigned count) override {
        const std::size_t n = std::min<std::size_t>(count, m_data.size() - m_pos);
        if (n > 0) std::memcpy(buffer, m_data.data() + m_pos, n);
        m_pos += n;
        return static_cast<unsigned>(n);
    }
    void Write(const void*, unsigned) override {}

private:
    std::vector<unsigned char> m_data;
    std::size_t m_pos = 0;
};

// Builds colour tables through the protected hook of the shaped gradients.
struct TableProbe : CKivGradientBase {
    using CKivGradientBase::CKivGradientBase;
    std::vector<unsigned int> Build(int n, bool reverse, unsigned int fill = 0) {
        std::vector<unsigned int> t(static_cast<std::size_t>(n), fill);
        BuildGradientColorsTable(t.data(), n, reverse);
        return t;
    }
};

inline std::vector<unsigned int> TableOf(const CKivGradientColorsDefine& d, int n, bool reverse) {
    return TableProbe(d, false).Build(n, reverse);
}

// A 32-bit image whose pixels all hold `fill`.
inline CKivObjImage Filled(int width, int height, std::uint32_t fill) {
    BITMAPINFOHEADER* h = kivtest::NewDib(width, height, 32);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = kivtest::Row(h, y, 0);
        for (int x = 0; x < width; ++x) std::memcpy(row + 4 * x, &fill, 4);
    }
    return CKivObjImage(h, 0);
}

inline std::uint32_t PixelAt(CKivObjImage& image, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, kivtest::Row(image.GetImageBits(), y, 0) + 4 * x, 4);
    return v;
}

// Records every reported fraction; cancels at report number `cancelAt` (1-based).
struct Recorder : CKivCommonProgress {
    std::vector<float> reports;
    int cancelAt = 0;
    void SetProgress(float f) override {
        reports.push_back(f);
        if (cancelAt && static_cast<int>(reports.size()) == cancelAt) Cancel();
    }
};

}  // namespace gradtest
