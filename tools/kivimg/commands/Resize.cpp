// kivimg resize [--mode auto|area|nearest|smooth|bilinear|bspline] GEOMETRY IN OUT
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Command.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "PixelRows.h"
#include "ProcessRun.h"
#include "Shrink.h"
#include "Progress.h"

namespace kivimg {

namespace {

enum class ResizeMode { Auto, Area, Nearest, Smooth, Bilinear, BSpline };

// Matches the exact lower-case names and leaves the mode as it was when none fits.
bool ParseMode(const std::string& text, ResizeMode& mode) {
    if (text == "auto")
        mode = ResizeMode::Auto;
    else if (text == "area")
        mode = ResizeMode::Area;
    else if (text == "nearest")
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

// A side of 1 ... kMaxSide written in digits; "" gives 0 (not given).
bool ParseSide(const std::string& s, int& out) {
    out = 0;
    if (s.empty()) return true;
    // Digits only, so no sign or space gets through, and at most six of them, so stol cannot
    // overflow before the range test.
    if (s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const long v = std::stol(s);
    if (v < 1 || v > kMaxSide) return false;
    out = static_cast<int>(v);
    return true;
}

// Rounds to the nearest pixel but never below 1, so a strong reduction cannot lose a side: 3
// pixels at a factor of 0.1 give 0.3, which rounds to 0 and becomes 1.
int Scaled(int side, double factor) { return std::max(1, static_cast<int>(std::lround(side * factor))); }

// The new size from a geometry as users write it: "50%" scales both sides, "800x"
// and "x600" set one side and keep the aspect, "800x600" fits within the box
// keeping the aspect, "800x600!" is exact. False when it is none of these.
bool ParseGeometry(const std::string& text, int width, int height, int& newWidth, int& newHeight) {
    if (!text.empty() && text.back() == '%') {
        const std::string number = text.substr(0, text.size() - 1);
        // Lets through only what stod reads in full: digits with at most one point, no sign and no
        // exponent. A lone point is refused because stod would throw on it.
        if (number.empty() || number.size() > 8 ||
            number.find_first_not_of("0123456789.") != std::string::npos ||
            std::count(number.begin(), number.end(), '.') > 1 || number == ".") {
            return false;
        }
        const double percent = std::stod(number);
        // "0%" is well formed but has no size to give.
        if (!(percent > 0)) return false;
        newWidth = Scaled(width, percent / 100);
        newHeight = Scaled(height, percent / 100);
        return true;
    }
    const bool exact = !text.empty() && text.back() == '!';
    const std::string box = exact ? text.substr(0, text.size() - 1) : text;
    const std::size_t x = box.find_first_of("xX");
    int w = 0, h = 0;
    // An empty side passes as 0, so "800x" gives w = 800 and h = 0; the next two tests refuse "x"
    // alone and an exact size with a side left out.
    if (x == std::string::npos || !ParseSide(box.substr(0, x), w) || !ParseSide(box.substr(x + 1), h))
        return false;
    if (w == 0 && h == 0) return false;
    if (exact && (w == 0 || h == 0)) return false;
    if (exact) {
        newWidth = w;
        newHeight = h;
        return true;
    }
    // A side left out gets a huge factor, so the minimum falls on the other one. For a 1000 x 500
    // picture "800x600" gives 0.8 and 1.2; the smaller, 0.8, makes 800 x 400, which fits in the
    // box.
    const double fw = w ? static_cast<double>(w) / width : 1e30,
                 fh = h ? static_cast<double>(h) / height : 1e30;
    const double factor = std::min(fw, fh);
    // The side that set the factor takes the number as typed instead of being multiplied back, so
    // rounding in the division cannot move it by a pixel.
    newWidth = fw == factor ? w : Scaled(width, factor);
    newHeight = fh == factor ? h : Scaled(height, factor);
    return true;
}

// Reads the fourth byte of each pixel, so the picture must have 32 bits; ResampleWithAlpha tests
// the depth before calling.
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
        // The alpha has to be taken out before the colours are resampled, while both still have
        // the old size.
        image.GetAlphaChannel(&alpha);
        if (!alpha.IsValidImage()) return false;
        // The alpha picture gets a grey ramp as its palette, so it is resampled as a grey picture.
        WriteGreyRamp(alpha, 256);
        if (!alpha.Resample(width, height, mode, nullptr)) return false;
    }
    if (!image.Resample(width, height, mode, nullptr)) return false;
    if (opaque) image.SetAlphaChannelValue(255);
    // The alpha picture is valid only if it was filled above; pictures without alpha and opaque
    // ones skip this. By now both have the new size.
    if (alpha.IsValidImage()) image.AppendAlphaChannel(alpha);
    return true;
}

// The result is built in a picture of its own and moved into the image only on success. The
// progress line is finished before any message is printed, and a cancelled run is recognised
// before the failure test, so that it is not reported as lack of memory.
int Shrink(CKivObjImage& image, int width, int height, ShrinkFilter filter, const std::string& in) {
    TerminalProgress progress("resize");
    CKivObjImage result;
    const bool done = ShrinkPicture(image, width, height, filter, &progress, result);
    progress.Finish();
    if (Interrupted() || progress.IsCancelled()) return InterruptedExit();
    if (!done) return FileError(in, "out of memory");
    image.Transfer(result);
    return kExitOk;
}

// Bilinear enlarging at true colour; a grey palette picture comes back grey.
int Enlarge(CKivObjImage& image, int width, int height, const std::string& in) {
    // Greyness has to be noted before the conversion, as afterwards the depth no longer tells that
    // the picture came with a palette.
    const bool grey = image.ColorBits() <= 8 && IsGreyPicture(image, false);
    if (image.ColorBits() < 24) {
        CKivObjImage converted;
        if (!ConvertDepth(image, 24, converted)) return FileError(in, "out of memory");
        image.Transfer(converted);
    }
    if (!ResampleWithAlpha(image, width, height, 0)) return FileError(in, "out of memory");
    if (grey) {
        CKivObjImage narrow;
        if (!ConvertDepth(image, 8, narrow)) return FileError(in, "out of memory");
        image.Transfer(narrow);
    }
    return kExitOk;
}

// Returns kExitOk, or the status of the failure already reported.
int Resize(CKivObjImage& image, int width, int height, ResizeMode mode, const std::string& in) {
    // One larger side is enough to count as growing: 100 x 100 to 50 x 120 is bilinear under auto
    // and refused under area.
    const bool grows = width > image.Width() || height > image.Height();
    switch (mode) {
        case ResizeMode::Auto:
            return grows ? Enlarge(image, width, height, in)
                         : Shrink(image, width, height, ShrinkFilter::Lanczos3, in);
        case ResizeMode::Area:
            if (grows) return UsageError("--mode area only shrinks; this size enlarges the picture");
            return Shrink(image, width, height, ShrinkFilter::Area, in);
        case ResizeMode::Nearest:
            // Stretch is used from 8 bits up and its success is read from the image afterwards.
            // Lower depths go through Resample with mode 1 instead.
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
            // Works on the image itself, so the conversion to 24 bits above is needed first for
            // lower depths. As in Shrink, interruption is tested before failure.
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
    // Each mode returns inside the switch; this line answers for a value outside the enumeration.
    return kExitFailure;
}

// Refuses a bad size, mode or output name before the input is read, then works out the real size,
// resamples in memory and saves.
int RunResize(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {"mode"}, {}, parsed); status != kExitOk) return status;
    if (parsed.positional.size() != 3) return UsageError("resize needs a size, an input and an output file");
    ResizeMode mode = ResizeMode::Auto;
    if (const auto it = parsed.options.find("mode");
        it != parsed.options.end() && !ParseMode(it->second, mode)) {
        return UsageError("--mode must be auto, area, nearest, smooth, bilinear or bspline, not '" +
                          it->second + "'");
    }
    const std::string& geometry = parsed.positional[0];
    int width = 0, height = 0;
    // A trial run on a made-up 1000 x 1000 picture, just to check how the size is written.
    // Acceptance depends on the text alone and not on the picture's sides, so the second call
    // below, with the real ones, cannot fail and its result is not tested.
    if (!ParseGeometry(geometry, 1000, 1000, width, height)) {
        return UsageError(
            "size must be 50%, 800x, x600, 800x600 (fit) or 800x600! (exact) with sides 1 ... " +
            std::to_string(kMaxSide) + ", not '" + geometry + "'");
    }
    const std::string& in = parsed.positional[1];
    const std::string& out = parsed.positional[2];
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage image;
    std::string error;
    if (!LoadImageFile(in, image, error)) return FileError(in, error);
    ParseGeometry(geometry, image.Width(), image.Height(), width, height);
    // ParseGeometry limits only the sides typed in, not those from a percentage or from the
    // aspect: "800x" on a picture 10 wide and 1000 high asks for 80000 rows. The block is planned
    // at 32 bits whatever the picture's depth, and 0 means that it cannot be had.
    if (PlannedBlockBytes(width, height, 32, 0, false) == 0)
        return FileError(
            in, "the new size " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
    if (const int status = Resize(image, width, height, mode, in); status != kExitOk) return status;
    return SaveOutput(out, image);
}

}  // namespace

KIVIMG_COMMAND(resize) {
    return CommandEntry{
        "resize",
        "resize [--mode auto|area|nearest|smooth|bilinear|bspline] GEOMETRY IN OUT",
        "Scales a picture to a new size",
        "  GEOMETRY          50% (both sides), 800x or x600 (one side, aspect kept),\n"
        "                    800x600 (fits within, aspect kept), 800x600! (exactly)\n"
        "  --mode auto       Lanczos 3 stretched to the factor when shrinking (alpha-weighted,\n"
        "                    any depth), bilinear when enlarging (default)\n"
        "  --mode area       the mean of the area each new pixel covers, alpha-weighted;\n"
        "                    any depth (grey stays grey, palettes become true colour)\n"
        "  --mode nearest    nearest pixel, any depth (alpha kept)\n"
        "  --mode smooth     the library's smooth stretch, 24 or 32 bits (others become 24)\n"
        "  --mode bilinear   bilinear; shrinking a 24-bit picture averages areas\n"
        "  --mode bspline    cubic B-spline\n",
        RunResize,
        "kivimg resize 50% photo.png half.png"};
}

}  // namespace kivimg
