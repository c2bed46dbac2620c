// kivimg resize [--mode nearest|smooth|bilinear|bspline] WIDTHxHEIGHT IN OUT
#include <cstdio>
#include <string>

#include "Command.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "PixelRows.h"
#include "Progress.h"

namespace kivimg {

namespace {

enum class ResizeMode { Nearest, Smooth, Bilinear, BSpline };

bool ParseMode(const std::string& text, ResizeMode& mode) {
    if (text == "nearest")
        mode = ResizeMode::Nearest;
    else if (text == "smooth")
        mode = ResizeMode::Smooth;
    else if (text == "bilinear")
        mode = ResizeMode::Bilinear;
    else if (text == "bspline")
        mode = ResizeMode::BSpline;
    else
        return false;
    return true;
}

// "WIDTHxHEIGHT" with both sides 1 ... kMaxSide.
bool ParseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto side = [](const std::string& s, int& out) {
        if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        const long v = std::stol(s);
        if (v < 1 || v > kMaxSide) return false;
        out = static_cast<int>(v);
        return true;
    };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

bool Opaque(const CKivObjImage& image) {
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* p = image.GetBits(y);
        for (int x = 0; x < image.Width(); ++x) {
            if (p[4 * x + 3] != 255) return false;
        }
    }
    return true;
}

// Resampling fills colours only. An opaque 32-bit picture stays opaque; otherwise the
// alpha bytes are resampled as a grey picture of their own and put back.
bool ResampleWithAlpha(CKivObjImage& image, int width, int height, int mode) {
    const bool withAlpha = image.ColorBits() == 32;
    const bool opaque = withAlpha && Opaque(image);
    CKivObjImage alpha;
    if (withAlpha && !opaque) {
        image.GetAlphaChannel(&alpha);
        if (!alpha.IsValidImage()) return false;
        WriteGreyRamp(alpha, 256);
        if (!alpha.Resample(width, height, mode, nullptr)) return false;
    }
    if (!image.Resample(width, height, mode, nullptr)) return false;
    if (opaque) image.SetAlphaChannelValue(255);
    if (alpha.IsValidImage()) image.AppendAlphaChannel(alpha);
    return true;
}

// Returns kExitOk, or the status of the failure already reported.
int Resize(CKivObjImage& image, int width, int height, ResizeMode mode, const std::string& in) {
    switch (mode) {
        case ResizeMode::Nearest:
            if (image.ColorBits() >= 8) {
                image.Stretch(width, height);
                return image.IsValidImage() ? kExitOk : FileError(in, "out of memory");
            }
            return image.Resample(width, height, 1, nullptr) ? kExitOk : FileError(in, "out of memory");
        case ResizeMode::Smooth: {
            if (image.ColorBits() < 24) {
                CKivObjImage converted;
                if (!ConvertDepth(image, 24, converted)) return FileError(in, "out of memory");
                image.Transfer(converted);
            }
            TerminalProgress progress("resize");
            const int done = image.Stretch_Smooth(width, height, &progress);
            progress.Finish();
            if (Interrupted() || progress.IsCancelled()) return InterruptedExit();
            return done ? kExitOk : FileError(in, "out of memory");
        }
        case ResizeMode::Bilinear:
        case ResizeMode::BSpline:
            return ResampleWithAlpha(image, width, height, mode == ResizeMode::BSpline ? 2 : 0)
                       ? kExitOk
                       : FileError(in, "out of memory");
    }
    return kExitFailure;
}

int RunResize(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {"mode"}, {}, parsed); status != kExitOk) return status;
    if (parsed.positional.size() != 3) return UsageError("resize needs a size, an input and an output file");
    ResizeMode mode = ResizeMode::Smooth;
    if (const auto it = parsed.options.find("mode");
        it != parsed.options.end() && !ParseMode(it->second, mode)) {
        return UsageError("--mode must be nearest, smooth, bilinear or bspline, not '" + it->second + "'");
    }
    int width = 0, height = 0;
    if (!ParseSize(parsed.positional[0], width, height)) {
        return UsageError("size must be WIDTHxHEIGHT with sides 1 ... " + std::to_string(kMaxSide) +
                          ", not '" + parsed.positional[0] + "'");
    }
    const std::string& in = parsed.positional[1];
    const std::string& out = parsed.positional[2];
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage image;
    std::string error;
    if (!LoadImageFile(in, image, error)) return FileError(in, error);
    if (PlannedBlockBytes(width, height, 32, 0, false) == 0)
        return FileError(in, "the new size is too large");
    if (const int status = Resize(image, width, height, mode, in); status != kExitOk) return status;
    return SaveOutput(out, image);
}

}  // namespace

KIVIMG_COMMAND(resize) {
    return CommandEntry{
        "resize", "resize [--mode nearest|smooth|bilinear|bspline] WIDTHxHEIGHT IN OUT",
        "Scales a picture to a new size",
        "  --mode nearest    nearest pixel, any depth (alpha kept)\n"
        "  --mode smooth     bilinear, alpha-aware, 24 or 32 bits (default; others become 24)\n"
        "  --mode bilinear   bilinear; shrinking a 24-bit picture averages areas\n"
        "  --mode bspline    cubic B-spline\n",
        RunResize};
}

}  // namespace kivimg
