// Helpers of the frame commands (bucket, denoise, draw, select-wand): pictures read
// as frames (a 24-bit image and a 1-bit mask marking the pixels of alpha 0) and
// frames written back as 32-bit pictures, and lists of points from options.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Dib32Args.h"

namespace kivimg::framecmd {

using namespace KivImageTransform;
using namespace dib32cmd;

struct BlockDeleter {
    void operator()(BITMAPINFOHEADER* h) const { ReleaseBitmapBlock(h); }
};
using Block = std::unique_ptr<BITMAPINFOHEADER, BlockDeleter>;

struct Frame {
    CKivObjImage picture;  // the picture read, at 32 bits
    Block image;           // its colours at 24 bits
    Block mask;            // bit 1 where alpha is 0; null when no pixel is
};

inline bool MaskBit(BITMAPINFOHEADER* m, int x, int y) {
    const int stride = ((m->biWidth + 31) / 32) * 4;
    const unsigned char* row =
        reinterpret_cast<unsigned char*>(m) + 48 + std::size_t(stride) * (m->biHeight - 1 - y);
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Reads a picture as a frame.
inline bool LoadFrame(const std::string& path, Frame& f, std::string& error) {
    if (!Load32(path, f.picture, error)) return false;
    const int w = f.picture.Width(), h = f.picture.Height();
    f.image.reset(CBitmapCreator::CreateDibImage(w, h, 24, 0));
    f.mask.reset(CBitmapCreator::CreateDibImage(w, h, 1, 0));
    if (!f.image || !f.mask) return Fail(error, "out of memory");
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<unsigned char*>(f.mask.get()) + 40);
    table[1] = RGBQUAD{255, 255, 255, 0};
    const int stride = ((w * 24 + 31) / 32) * 4, maskStride = ((w + 31) / 32) * 4;
    unsigned char* bits = reinterpret_cast<unsigned char*>(f.image.get()) + 40;
    unsigned char* maskBits = reinterpret_cast<unsigned char*>(f.mask.get()) + 48;
    bool any = false;
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = f.picture.GetBits(y);
        unsigned char* dst = bits + std::size_t(stride) * (h - 1 - y);
        unsigned char* m = maskBits + std::size_t(maskStride) * (h - 1 - y);
        for (int x = 0; x < w; ++x, src += 4, dst += 3) {
            std::memcpy(dst, src, 3);
            if (src[3] != 0) continue;
            m[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            any = true;
        }
    }
    if (!any) f.mask.reset();
    return true;
}

// The IN and OUT files of a frame command: the output's format checked and the
// input read as a frame. kExitOk, or the status of the error reported.
inline int ReadFrameFiles(const ParsedArgs& parsed, const std::string& command, Frame& f, std::string& in,
                          std::string& out) {
    if (parsed.positional.size() != 2) return UsageError(command + " needs an input and an output file");
    in = parsed.positional[0];
    out = parsed.positional[1];
    if (const int refused = OutputFormatError(out)) return refused;
    std::string error;
    return LoadFrame(in, f, error) ? kExitOk : FileError(in, error);
}

// A frame image of any depth with its mask (or null) as a 32-bit picture: alpha 0
// where the mask is set, 255 elsewhere.
inline bool FramePicture(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, CKivObjImage& out) {
    CKivObjImage attached;
    attached.Attach(image);
    const bool ok = ConvertDepth(attached, 32, out);
    attached.Detch();
    if (!ok) return false;
    for (int y = 0; y < out.Height(); ++y) {
        unsigned char* p = out.GetBits(y);
        for (int x = 0; x < out.Width(); ++x) p[4 * x + 3] = mask && MaskBit(mask, x, y) ? 0 : 255;
    }
    return true;
}

// "X,Y,X,Y,..." as points, each coordinate within +-1,000,000.
inline int OptionPoints(const ParsedArgs& a, const std::string& name, std::vector<POINT>& out) {
    const auto it = a.options.find(name);
    if (it == a.options.end()) return kExitOk;
    std::vector<long> v;
    const char* s = it->second.c_str();
    for (;;) {
        char* end = nullptr;
        const long n = std::strtol(s, &end, 10);
        if (end == s || n < -1000000 || n > 1000000) break;
        v.push_back(n);
        if (*end == 0) {
            s = end;
            break;
        }
        if (*end != ',') break;
        s = end + 1;
    }
    if (*s != 0 || v.empty() || v.size() % 2)
        return UsageError("--" + name + " must be X,Y[,X,Y...], not '" + it->second + "'");
    for (std::size_t i = 0; i < v.size(); i += 2)
        out.push_back(POINT{static_cast<LONG>(v[i]), static_cast<LONG>(v[i + 1])});
    return kExitOk;
}

// The seed option (default 0, 0), which must lie in a width x height picture.
inline int SeedInside(const ParsedArgs& a, int width, int height, POINT& seed) {
    seed = POINT{0, 0};
    if (const int s = OptionPoint(a, "seed", seed)) return s;
    if (seed.x < 0 || seed.y < 0 || seed.x >= width || seed.y >= height)
        return UsageError("--seed lies outside the picture");
    return kExitOk;
}

}  // namespace kivimg::framecmd
