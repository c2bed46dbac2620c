// Argument helpers shared by the compositing commands (composite, fill, shadow):
// numbers, points and colours from options, and pictures loaded as 32 bits.
#pragma once

#include <cstdio>
#include <string>

#include "Command.h"
#include "ImageFile.h"
#include "PixelRows.h"

namespace kivimg::dib32cmd {

using namespace KivImageTransform;

// Parses the option `name` (when present) as a whole number in [lo, hi].
inline int OptionInt(const ParsedArgs& a, const std::string& name, long lo, long hi, long& value) {
    const auto it = a.options.find(name);
    if (it == a.options.end()) return kExitOk;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    if (it->second.empty() || *end || v < lo || v > hi) {
        return UsageError("--" + name + " must be a whole number from " + std::to_string(lo) + " to " +
                          std::to_string(hi) + ", not '" + it->second + "'");
    }
    value = v;
    return kExitOk;
}

inline int OptionReal(const ParsedArgs& a, const std::string& name, double lo, double hi, double& value) {
    const auto it = a.options.find(name);
    if (it == a.options.end()) return kExitOk;
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    if (it->second.empty() || *end || !(v >= lo && v <= hi)) {
        return UsageError("--" + name + " must be a number from " + std::to_string(lo) + " to " +
                          std::to_string(hi) + ", not '" + it->second + "'");
    }
    value = v;
    return kExitOk;
}

// "X,Y".
inline int OptionPoint(const ParsedArgs& a, const std::string& name, POINT& value) {
    const auto it = a.options.find(name);
    if (it == a.options.end()) return kExitOk;
    long x = 0, y = 0;
    char tail = 0;
    if (std::sscanf(it->second.c_str(), "%ld,%ld%c", &x, &y, &tail) != 2 || x < -kMaxSide || x > kMaxSide ||
        y < -kMaxSide || y > kMaxSide) {
        return UsageError("--" + name + " must be X,Y, not '" + it->second + "'");
    }
    value = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    return kExitOk;
}

// "RRGGBB" or "#RRGGBB" as a colour reference (red in the low byte); "AARRGGBB" with
// `withAlpha` as a pixel value 0xAARRGGBB.
inline int OptionColour(const ParsedArgs& a, const std::string& name, bool withAlpha, unsigned long& value) {
    const auto it = a.options.find(name);
    if (it == a.options.end()) return kExitOk;
    std::string s = it->second;
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 16);
    if (s.size() != (withAlpha ? 8u : 6u) || *end) {
        return UsageError("--" + name + " must be " + (withAlpha ? "AARRGGBB" : "RRGGBB") + ", not '" +
                          it->second + "'");
    }
    value = withAlpha ? v : RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return kExitOk;
}

// Loads a picture and converts it to 32 bits (pictures without alpha become opaque).
inline bool Load32(const std::string& path, CKivObjImage& out, std::string& error) {
    CKivObjImage image;
    if (!LoadImageFile(path, image, error)) return false;
    if (image.ColorBits() == 32) return out.Transfer(image);
    if (!ConvertDepth(image, 32, out)) return Fail(error, "out of memory");
    return true;
}

// A picture as the 8-bit image the palette members and the masks read: 8-bit files
// as they are, others as grey levels.
inline bool Load8(const std::string& path, CKivObjImage& out, std::string& error) {
    CKivObjImage image;
    if (!LoadImageFile(path, image, error)) return false;
    if (image.ColorBits() == 8) return out.Transfer(image);
    if (!ConvertDepth(image, 8, out)) return Fail(error, "out of memory");
    return true;
}

}  // namespace kivimg::dib32cmd
