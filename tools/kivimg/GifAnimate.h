// Animations from whole frames for `kivimg gif`, through the library's frame
// preparation:
//   1. each frame becomes a 24-bit picture and a 1-bit mask (alpha 0 transparent);
//   2. it is compared with the frame before and cut to the rectangle that changed,
//      pixels equal to the frame before made transparent, then cropped to what stays
//      opaque (the first frame is only cropped);
//   3. colours come from one octree for every frame (each frame's leaves merged into
//      it) or from an octree per frame, one index kept free when a frame has a mask;
//   4. each frame is mapped onto its palette by the masked dithering, and the table
//      size and transparent index follow from the palette.
#pragma once

#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

#include "Command.h"
#include "GifFile.h"

namespace kivimg {

struct GifOptions {
    int delayMs = 100;
    int loopCount = 0;  // 0: forever
    int colours = 256;
    int dither = -1;     // error-diffusion method 0 ... 4, -1 nearest colour
    bool global = true;  // one palette for every frame
};

// The colour options that every command writing an animated GIF takes: --colors N
// (1 ... 256), --dither METHOD and --palette global|local, read into `options` (those
// absent keep their values); the exit status, a usage error reported.
extern const std::vector<std::string> kGifColourOptions;
int ParseGifColourOptions(const ParsedArgs& parsed, GifOptions& options);
// Their lines of help, for the commands that take them.
extern const char* const kGifColourHelp;

// One frame being prepared: the part to draw, its mask and its place, owned.
class PreparedFrame {
public:
    PreparedFrame() = default;
    PreparedFrame(PreparedFrame&& other) noexcept;
    PreparedFrame& operator=(PreparedFrame&&) = delete;
    ~PreparedFrame() { m_optimal.Destroy(); }

    KivImageTransform::CKivSingleFrmGIFOptimal m_optimal;
    int m_disposal = kGifKeep;
};

// Collects whole frames of one size and turns them into a GIF animation.
class GifAnimator {
public:
    explicit GifAnimator(const GifOptions& options) : m_options(options) {}
    GifAnimator(const GifAnimator&) = delete;
    GifAnimator& operator=(const GifAnimator&) = delete;
    ~GifAnimator();

    // Adds the next frame (any depth); false with the reason for a frame of another
    // size than the first, or without memory.
    bool Add(const CKivObjImage& picture, std::string& error);
    int Frames() const { return static_cast<int>(m_frames.size()); }
    // The animation of every frame added; false when cancelled or without memory.
    bool Finish(KivImageTransform::CKivCommonProgress* progress, GifAnimation& out, std::string& error);

private:
    bool Difference(KivImageTransform::BITMAPINFOHEADER* image, KivImageTransform::BITMAPINFOHEADER* mask,
                    PreparedFrame& frame);
    bool ClearBeforeWholeFrame();
    bool GlobalColours(KivImageTransform::CKivCommonProgress* progress, GifAnimation& out,
                       std::string& error);
    bool LocalColours(KivImageTransform::CKivCommonProgress* progress, GifAnimation& out, std::string& error);
    bool Widen(PreparedFrame& frame);

    GifOptions m_options;
    std::vector<PreparedFrame> m_frames;
    // The previous whole frame, as a 24-bit picture and its mask (or null).
    KivImageTransform::BITMAPINFOHEADER* m_previous = nullptr;
    KivImageTransform::BITMAPINFOHEADER* m_previousMask = nullptr;
    int m_width = 0, m_height = 0;
};

}  // namespace kivimg
