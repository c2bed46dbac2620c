// Whole frames to a GIF animation through the library's frame preparation.
#include "GifAnimate.h"

#include <algorithm>
#include <memory>

#include "DepthChange.h"
#include "ImageFile.h"
#include "common/NoThrow.h"

namespace kivimg {

using namespace KivImageTransform;

namespace {

// A Block frees its DIB through ReleaseBitmapBlock on an early return; where another object takes
// the picture over, release() gives it up so that it is not freed twice.
struct BlockRelease {
    void operator()(BITMAPINFOHEADER* h) const { ReleaseBitmapBlock(h); }
};
using Block = std::unique_ptr<BITMAPINFOHEADER, BlockRelease>;

// The picture as 24 bits and a mask of its fully transparent pixels (null when
// there are none); partly transparent pixels are blended over black.
bool Opaque24(const CKivObjImage& picture, Block& image, Block& mask) {
    BITMAPINFOHEADER* h = picture.GetImageBits();
    // An alpha channel is looked for at 32 bits alone; for other depths `mask` stays null, which
    // the rest of the code takes as an opaque picture.
    if (picture.ColorBits() != 32) {
        image.reset(CBitmapConverter::ConvertDIBTo24Bits(h));
        return image != nullptr;
    }
    BITMAPINFOHEADER *opaque = nullptr, *transparent = nullptr;
    if (!CMaskedBitmapTransform::Spilt32BitsDIBForGIF(h, 0, 0, &opaque, &transparent)) return false;
    image.reset(opaque);
    mask.reset(transparent);
    return true;
}

// A frame that changes nothing: one transparent pixel.
bool NothingChanged(PreparedFrame& frame) {
    Block image(CBitmapCreator::CreateDibImage(1, 1, 24, 0));
    Block mask(CBitmapCreator::CreateDibImage(1, 1, 1, 0));
    if (!image || !mask) return false;
    // The mask block is a 40-byte header, palette entry 0 in bytes 40 to 43, entry 1 in 44 to 47,
    // and the row from byte 48. 1-bit pixels start at the high bit, so 0x80 selects entry 1 for
    // the single pixel.
    auto* bytes = reinterpret_cast<unsigned char*>(mask.get());
    bytes[44] = bytes[45] = bytes[46] = 255;  // entry 1 white
    bytes[48] = 0x80;                         // the pixel transparent
    frame.m_optimal.SetOptimalFrame(image.release(), mask.release(), POINT{0, 0});
    return true;
}

// Holds a copy of the frame and its mask at the canvas origin.
bool HoldCopy(PreparedFrame& frame, BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask) {
    // Copies are needed because Add crops the frame it stores but keeps the whole image and mask
    // for comparison with the next frame.
    Block copy(CBitmapCreator::Clone(image));
    Block maskCopy(mask ? CBitmapCreator::Clone(mask) : nullptr);
    if (!copy || (mask && !maskCopy)) return false;
    frame.m_optimal.SetOptimalFrame(copy.release(), maskCopy.release(), POINT{0, 0});
    return true;
}

// The palette's colours as a table of `size` entries (the rest black).
std::vector<RGBQUAD> PaletteTable(HPALETTE palette, int size) {
    std::vector<PALETTEENTRY> entries(static_cast<std::size_t>(size));
    const UINT n = GetPaletteEntries(palette, 0, static_cast<UINT>(size), entries.data());
    std::vector<RGBQUAD> table(static_cast<std::size_t>(size), RGBQUAD{0, 0, 0, 0});
    for (UINT i = 0; i < n; ++i)
        table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    return table;
}

// The GIF frame of a prepared frame whose picture is now its 8-bit index picture.
bool ToGifFrame(const PreparedFrame& frame, const CKivObjImage& indices, int transparent, int delay,
                GifFrame& out, std::string& error) {
    const CKivGIFFrameOptimal& f = frame.m_optimal;
    const CKivObjImage mask(f.GetOptimalMask(), 1);
    const POINT at = f.GetPointOffset();
    // A frame without a mask gets -1 even when other frames need the shared transparent index, so
    // it is written as having no transparency.
    if (!GifFrameFromPicture(indices, f.GetOptimalMask() ? &mask : nullptr, at.x, at.y,
                             f.GetOptimalMask() ? transparent : -1, out, error))
        return false;
    out.disposal = frame.m_disposal;
    out.delay = delay;
    return true;
}

// Fail stores the message and gives false, so its negation makes the whole test true after a
// cancel. Without a progress object nothing can be cancelled.
bool Stopped(const CKivCommonProgress* progress, std::string& error) {
    return progress && progress->IsCancelled() && !Fail(error, "interrupted");
}

}  // namespace

const std::vector<std::string> kGifColourOptions = {"colors", "dither", "palette"};

const char* const kGifColourHelp =
    "  --colors N     at most N colours (1 ... 256, default 256), chosen by an octree;\n"
    "                 one index stays free for transparency when a frame needs it\n"
    "  --dither M     reach the palette by error diffusion (floyd, burkes, stucki,\n"
    "                 sierra, jarvis); none (the default) takes the nearest colour\n"
    "  --palette P    global (the default): one palette from the colours of every\n"
    "                 frame; local: a palette for each frame\n";

// Options are handled one at a time and the first bad one ends the parse, so earlier ones may
// already be stored in `options` when a usage error is returned.
int ParseGifColourOptions(const ParsedArgs& parsed, GifOptions& options) {
    if (const int status = ParseNumberOption(parsed, "colors", 1, 256, options.colours); status != kExitOk)
        return status;
    if (const auto it = parsed.options.find("dither");
        it != parsed.options.end() && !DitherMethodNamed(it->second, options.dither))
        return UsageError(std::string("--dither must be ") + kDitherNames + ", not '" + it->second + "'");
    if (const auto it = parsed.options.find("palette"); it != parsed.options.end()) {
        if (it->second != "global" && it->second != "local")
            return UsageError("--palette must be global or local, not '" + it->second + "'");
        options.global = it->second == "global";
    }
    return kExitOk;
}

// Emptying the other frame afterwards leaves the blocks with one owner; otherwise both destructors
// would call Destroy on them when m_frames grows and moves its elements.
PreparedFrame::PreparedFrame(PreparedFrame&& other) noexcept
    : m_optimal(other.m_optimal), m_disposal(other.m_disposal) {
    other.m_optimal.Reset(nullptr, nullptr, POINT{0, 0}, 0);
}

// Both pointers are still null if no frame was added, and the mask is null after an opaque one, so
// ReleaseBitmapBlock has to accept null here and in Add.
GifAnimator::~GifAnimator() {
    ReleaseBitmapBlock(m_previous);
    ReleaseBitmapBlock(m_previousMask);
}

bool GifAnimator::Add(const CKivObjImage& picture, std::string& error) {
    if (!picture.IsValidImage()) return Fail(error, "not a picture");
    // The size is taken while m_frames is empty, so if the first Add fails later on, the next
    // picture sets it afresh.
    if (m_frames.empty()) {
        m_width = picture.Width();
        m_height = picture.Height();
    } else if (picture.Width() != m_width || picture.Height() != m_height) {
        return Fail(error, std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                               ", not the first frame's " + std::to_string(m_width) + " x " +
                               std::to_string(m_height));
    }
    Block image, mask;
    PreparedFrame frame;
    if (!Opaque24(picture, image, mask)) return Fail(error, "out of memory");
    // The first frame has nothing to be compared with and is held whole. Difference may also
    // change the frame stored last, when that one has to be cleared from the screen.
    const bool held = m_frames.empty() ? HoldCopy(frame, image.get(), mask.get())
                                       : Difference(image.get(), mask.get(), frame);
    if (!held || !frame.m_optimal.CropFrame()) return Fail(error, "out of memory");
    if (!KivCommon::Completed([&] { m_frames.push_back(std::move(frame)); }))
        return Fail(error, "out of memory");
    // The uncropped picture replaces the previous one only once the frame is stored, so the
    // failures above leave m_previous as it was. The next comparison needs the whole canvas, not
    // the cut part.
    ReleaseBitmapBlock(m_previous);
    ReleaseBitmapBlock(m_previousMask);
    m_previous = image.release();
    m_previousMask = mask.release();
    return true;
}

// The frame cut to what changed since the previous one, unchanged pixels transparent.
bool GifAnimator::Difference(BITMAPINFOHEADER* image, BITMAPINFOHEADER* mask, PreparedFrame& frame) {
    CSpiltEmbededDIBEx split;
    split.Reset(m_previous, m_previousMask, POINT{0, 0}, image, mask, POINT{0, 0});
    // A repeated picture still yields a frame, so the count matches the calls of Add and the
    // picture stays on the screen for its delay as well.
    if (split.IsEqual()) return NothingChanged(frame);
    BITMAPINFOHEADER *part = nullptr, *partMask = nullptr;
    POINT at{0, 0};
    if (split.SplitTransparency(&part, &partMask, &at, nullptr)) {
        frame.m_optimal.SetOptimalFrame(part, partMask, at);
        return true;
    }
    // The frame has a hole where the previous one is opaque, which drawing over the
    // screen cannot show: the screen is cleared after the previous frame and this one
    // is drawn whole.
    return ClearBeforeWholeFrame() && HoldCopy(frame, image, mask);
}

// The last frame spread over the whole canvas with transparent margins and disposed
// of to the background, so that nothing stays on the screen after it.
bool GifAnimator::ClearBeforeWholeFrame() {
    CKivSingleFrmGIFOptimal& last = m_frames.back().m_optimal;
    const POINT at = last.GetPointOffset();
    BITMAPINFOHEADER* part = last.GetOptimalBmp();
    BITMAPINFOHEADER *image = nullptr, *mask = nullptr;
    // The last four numbers are the margins left, top, right and bottom. On a 100 x 80 canvas a 30
    // x 20 part at 10,5 gets 10, 5, 60 and 55. Disposal clears just the frame's own rectangle, so
    // without the margins older pixels around it would remain.
    if (!CMaskedBitmapTransform::ExpandDIB(part, last.GetOptimalMask(), &image, &mask, at.x, at.y,
                                           m_width - at.x - part->biWidth, m_height - at.y - part->biHeight))
        return false;
    last.SetOptimalFrame(image, mask, POINT{0, 0});
    m_frames.back().m_disposal = kGifRestoreBackground;
    return true;
}

// The error diffusion reads 24-bit pixels; the cut-out parts may be palette pictures.
bool GifAnimator::Widen(PreparedFrame& frame) {
    CKivSingleFrmGIFOptimal& f = frame.m_optimal;
    if (m_options.dither < 0 || f.GetOptimalBmp()->biBitCount == 24) return true;
    BITMAPINFOHEADER* wide = CBitmapConverter::ConvertDIBTo24Bits(f.GetOptimalBmp());
    if (!wide) return false;
    f.SetOptimalFrame(wide, f.GetOptimalMask(), f.GetPointOffset());
    return true;
}

// Works on the stored frames themselves, widening them and then mapping their colours, so it
// belongs after the last Add. `out` is cleared first and may hold part of the animation when false
// is returned. The frames are sized here because both colour functions fill them by index.
bool GifAnimator::Finish(CKivCommonProgress* progress, GifAnimation& out, std::string& error) {
    if (m_frames.empty()) return Fail(error, "no frames");
    for (PreparedFrame& f : m_frames)
        if (!Widen(f)) return Fail(error, "out of memory");
    out = GifAnimation{};
    out.screen.width = m_width;
    out.screen.height = m_height;
    out.screen.loopCount = m_options.loopCount;
    if (!KivCommon::Completed([&] { out.frames.resize(m_frames.size()); }))
        return Fail(error, "out of memory");
    return m_options.global ? GlobalColours(progress, out, error) : LocalColours(progress, out, error);
}

// One octree for every frame: each frame's colours are picked into an octree of its
// own, whose leaves are merged into the shared one.
bool GifAnimator::GlobalColours(CKivCommonProgress* progress, GifAnimation& out, std::string& error) {
    const bool masked = std::any_of(m_frames.begin(), m_frames.end(),
                                    [](const PreparedFrame& f) { return f.m_optimal.GetOptimalMask(); });
    const int colours = std::clamp(m_options.colours, 1, 256);
    // With 256 colours and a masked frame the octree is asked for 255, so a table of 256 still has
    // room for the transparent index.
    CKivQColorQuantizer shared(static_cast<unsigned>(masked ? colours - 1 : colours));
    std::vector<QuantizerResult> leaves(kQuantizerResultEntries + 1);
    // Each frame is worked on twice, once for its colours and once for the mapping, so each step
    // takes half a share: 4 frames give 8 steps of 0.125.
    const float share = 0.5f / static_cast<float>(m_frames.size());
    for (PreparedFrame& f : m_frames) {
        CKivQColorQuantizer own(static_cast<unsigned>(kQuantizerResultEntries));
        if (progress) progress->BeginStep(share);
        f.m_optimal.DelectGlobalPalette(own, progress);
        if (progress) progress->EndStep();
        if (Stopped(progress, error)) return false;
        *QuantizerResultCount(leaves.data()) = 0;
        // `leaves` is used again for each frame, so its count is set to 0 before it is filled.
        own.FillQuantizerResult(leaves.data());
        shared.MergeResult(leaves.data());
    }
    const std::unique_ptr<std::remove_pointer_t<HPALETTE>, decltype(&DeleteObject)> palette(
        shared.FillPalette(), &DeleteObject);
    if (!palette) return Fail(error, "out of memory");
    const int leafs = static_cast<int>(shared.GetLeafs());
    const int transparent = masked ? leafs : -1;
    int tableSize = CKivGIFFrameOptimal::MapTo2Pow(leafs);
    // 200 leaves give a table of 256 that already contains index 200. 128 leaves fill a table of
    // 128 exactly, and transparent index 128 would lie outside it, so the table doubles to 256.
    if (tableSize == transparent) tableSize *= 2;
    out.screen.globalTable = PaletteTable(palette.get(), tableSize);
    // GIF delays are in hundredths of a second, rounded here: 44 ms gives 4 and 45 ms gives 5.
    const int delay = (m_options.delayMs + 5) / 10;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        CKivSingleFrmGIFOptimal& f = m_frames[i].m_optimal;
        if (progress) progress->BeginStep(share);
        const int mapped = f.ApplyGlobalPalette(palette.get(), m_options.dither, 100, progress);
        if (progress) progress->EndStep();
        if (Stopped(progress, error)) return false;
        if (mapped != 1) return Fail(error, "out of memory");
        if (!ToGifFrame(m_frames[i], CKivObjImage(f.GetOptimalBmp(), 1), transparent, delay, out.frames[i],
                        error))
            return false;
        out.frames[i].table.clear();  // the global table
    }
    return true;
}

// A palette of its own for every frame, with its own transparent index and table size.
bool GifAnimator::LocalColours(CKivCommonProgress* progress, GifAnimation& out, std::string& error) {
    const float share = 1.0f / static_cast<float>(m_frames.size());
    const int delay = (m_options.delayMs + 5) / 10;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        CKivSingleFrmGIFOptimal& f = m_frames[i].m_optimal;
        if (progress) progress->BeginStep(share);
        // m_nTransparentIndex and m_nTableSize are read only after this call, since they follow
        // from the palette it makes.
        const CKivObjImage indices(f.QuantizeColors(m_options.colours, m_options.dither, 100, progress), 0);
        if (progress) progress->EndStep();
        if (Stopped(progress, error)) return false;
        if (!indices.IsValidImage()) return Fail(error, "out of memory");
        if (!ToGifFrame(m_frames[i], indices, f.m_nTransparentIndex, delay, out.frames[i], error))
            return false;
        // Cuts or pads the table to the size chosen for this frame, with black in any new entries;
        // a GIF colour table has at least 2.
        out.frames[i].table.resize(static_cast<std::size_t>(std::max(f.m_nTableSize, 2)),
                                   RGBQUAD{0, 0, 0, 0});
    }
    return true;
}

}  // namespace kivimg
