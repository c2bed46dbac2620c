// kivimg outline [--select SHAPE ...] [--feather N] [--zoom Z] [--frames N] IN OUT: the
// marching-ants outline of a selection over the picture at a view zoom, one frame per
// step of the ants: an animated GIF when OUT ends in .gif, else a strip of the frames
// top to bottom.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "DepthChange.h"
#include "Dib32Args.h"
#include "GifFile.h"
#include "Interrupt.h"
#include "SelectionArgs.h"

namespace kivimg {

namespace {

using namespace dib32cmd;

// The picture as the view shows it at `zoom`: nearest pixels, z times larger above 1,
// |z| times smaller below -1.
bool ViewOf(const CKivObjImage& picture, int zoom, CKivObjImage& view) {
    if (!view.Create(picture.GetImageBits())) return false;
    RECT size{0, 0, picture.Width(), picture.Height()};
    // The rectangle starts at 0,0, so after scaling its right and bottom are the new width and
    // height. A side shorter than the reduction may leave nothing, as 10 pixels at -16 are less
    // than one, and the test below turns that into a failure.
    CKivZoomScale(zoom).Actual_to_Scaled(size);
    if (size.right < 1 || size.bottom < 1) return false;
    view.Stretch(size.right, size.bottom);
    // Stretch is called without looking at a result, so success is judged by whether the view
    // really has the size asked for.
    return view.Width() == size.right && view.Height() == size.bottom;
}

// One frame: the view with the outline drawn by the selection's own drawing onto a
// memory drawing surface, copied into rows top ... top + height - 1 of the strip.
bool DrawFrame(CKivObjSelection& selection, const CKivObjImage& view, int zoom, CKivObjImage& strip,
               int top) {
    const int w = view.Width(), h = view.Height();
    BITMAPINFO info{};
    // The negative height makes the section top-down, so row y in memory is row y of the view. At
    // 32 bits a row is exactly 4 * w bytes with no padding, which lets the copies below use one
    // pitch for both sides.
    info.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = section ? CreateCompatibleDC(nullptr) : nullptr;
    // The DC is created only once the section exists, so this one test covers both failures; a
    // section without a DC still has to be released here.
    if (!dc) {
        if (section) DeleteObject(section);
        return false;
    }
    auto* rows = static_cast<unsigned char*>(bits);
    const std::size_t pitch = 4 * static_cast<std::size_t>(w);
    for (int y = 0; y < h; ++y) std::memcpy(rows + pitch * y, view.GetBits(y), pitch);
    HGDIOBJ old = SelectObject(dc, section);
    // No frame number is passed in, so the advance of the dashes is not worked out here; callers
    // draw their frames one after another on the same selection object.
    selection.DrawSelection(dc, POINT{0, 0}, CKivZoomScale(zoom), RECT{0, 0, w, h}, RGB(0, 0, 0),
                            RGB(255, 255, 255));
    for (int y = 0; y < h; ++y) std::memcpy(strip.GetBits(top + y), rows + pitch * y, pitch);
    // The section must be deselected before it is deleted, since GDI does not delete a bitmap that
    // is still selected into a DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(section);
    return true;
}

// Compares the last four characters without regard to case, so "ants.GIF" counts. The length test
// keeps size() - 4 from wrapping round on short names, and the unsigned char parameter keeps
// negative values away from tolower.
bool EndsWithGif(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".gif";
}

// The frames as an animation on one palette: the view's colours picked by the octree
// (254 at most) and exact black and white for the dashes. Each frame keeps the view's
// index where the ants left the view as it was.
int SaveAnimation(CKivObjSelection& selection, const CKivObjImage& view, int zoom, int frames,
                  const std::string& in, const std::string& out) {
    CKivObjImage wide, indexed, frame;
    PaletteColours colours;
    // The octree gets 254 colours at most because the two dash colours are added later and the
    // indices must fit in one byte. The conversion to 24 bits supplies the picture the palette is
    // picked from.
    if (!ConvertDepth(view, 24, wide) || !OctreePalette(wide, 254, nullptr, colours) ||
        !MapOntoPalette(wide, 8, colours, indexed) || !frame.Create(view.Width(), view.Height(), 32, 0)) {
        return FileError(in, "out of memory");
    }
    // The dash colours take the next two indices, 254 and 255 with a full palette. They are
    // appended after the view was mapped, so no pixel of the indexed view refers to them.
    const int black = static_cast<int>(colours.size()), white = black + 1;
    colours.push_back(0x000000);
    colours.push_back(0xFFFFFF);
    GifAnimation animation;
    animation.screen.width = view.Width();
    animation.screen.height = view.Height();
    animation.screen.loopCount = 0;
    for (const unsigned c : colours) {
        // The palette holds red in the high byte and blue in the low one, while RGBQUAD starts
        // with blue: 0xFF8000 becomes blue 0, green 128, red 255.
        animation.screen.globalTable.push_back(RGBQUAD{
            static_cast<BYTE>(c & 255), static_cast<BYTE>((c >> 8) & 255), static_cast<BYTE>(c >> 16), 0});
    }
    const int w = view.Width(), h = view.Height();
    for (int f = 0; f < frames; ++f) {
        // The same one-frame buffer serves each pass, hence top 0; DrawFrame overwrites all its
        // rows, so no dashes of the previous frame remain.
        if (!DrawFrame(selection, view, zoom, frame, 0)) return FileError(in, "out of memory");
        GifFrame g;
        g.width = w;
        g.height = h;
        g.delay = 10;
        g.disposal = kGifKeep;
        g.indices.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const unsigned char *drawn = frame.GetBits(y), *under = view.GetBits(y),
                                *index = indexed.GetBits(y);
            for (int x = 0; x < w; ++x, drawn += 4, under += 4) {
                // Only the three colour bytes are compared, because GDI drawing does not look
                // after the fourth byte, and a change there must not make a pixel count as a dash.
                const bool same = std::memcmp(drawn, under, 3) == 0;
                // A changed pixel can be told by its blue byte alone, as DrawSelection is given
                // just black and white. A dash that falls on a pixel of its own colour compares as
                // same and keeps the view's index, which looks alike.
                g.indices[static_cast<std::size_t>(y) * w + x] =
                    static_cast<unsigned char>(same            ? index[x]
                                               : drawn[0] == 0 ? black
                                                               : white);
            }
        }
        animation.frames.push_back(std::move(g));
        // Asked after each frame, so a long animation can be stopped before encoding begins and
        // before the output file is touched.
        if (Interrupted()) return InterruptedExit();
    }
    std::vector<unsigned char> bytes;
    std::string error;
    if (!EncodeGif(animation, bytes, error)) return FileError(out, error);
    // An interruption can also make the write fail; it is then reported as an interruption and not
    // as a file error.
    if (!WriteFileAtomically(out, bytes, error))
        return Interrupted() ? InterruptedExit() : FileError(out, error);
    return kExitOk;
}

// Builds the selection on the unscaled picture and scales only the view, so shapes are given in
// picture pixels whatever the zoom. The output name then decides between an animation and a strip,
// both drawn by DrawFrame.
int RunOutline(const std::vector<std::string>& args) {
    SelectionArgs selectArgs;
    ParsedArgs parsed;
    int status = SplitArgsWithSelection(args, {"zoom", "frames"}, selectArgs, parsed);
    if (status != kExitOk) return status;
    if (parsed.positional.size() != 2) return UsageError("outline needs an input and an output file");
    long zoom = 1, frames = 8;
    if ((status = OptionInt(parsed, "zoom", -16, 16, zoom)) != kExitOk) return status;
    if ((status = OptionInt(parsed, "frames", 1, 64, frames)) != kExitOk) return status;
    const std::string& in = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage picture;
    std::string error;
    if (!Load32(in, picture, error)) return FileError(in, error);
    CKivObjSelection selection;
    // The default is added as shape text, so it takes the same way through BuildSelection as one
    // typed by the user; a 60 x 40 picture gives "ellipse:0,0,60,40".
    if (!selectArgs.Given()) {
        // The ellipse inside the picture's border.
        selectArgs.shapes.push_back("ellipse:0,0," + std::to_string(picture.Width()) + "," +
                                    std::to_string(picture.Height()));
    }
    if ((status = BuildSelection(selectArgs, picture, in, selection)) != kExitOk) return status;
    CKivObjImage view, strip;
    if (!ViewOf(picture, static_cast<int>(zoom), view))
        return FileError(in, "the picture is too small or too large at this zoom");
    // The limit is on the height of all frames together, and it holds for the GIF too, since the
    // test comes before the choice of output. A view 600 pixels high with 8 frames counts as 4800.
    // The product is taken in long long so that it cannot overflow before the comparison.
    if (static_cast<long long>(view.Height()) * frames > kMaxSide || view.Width() > kMaxSide) {
        return FileError(in,
                         "the frames together would be larger than " + std::to_string(kMaxSide) + " pixels");
    }
    // The edge is computed once, for the same zoom that is later handed to DrawSelection, and
    // before either branch draws its first frame. A changed zoom has to reach both calls.
    selection.RecalculateEdge(static_cast<int>(zoom), true);
    if (EndsWithGif(out)) {
        return SaveAnimation(selection, view, static_cast<int>(zoom), static_cast<int>(frames), in, out);
    }
    if (!strip.Create(view.Width(), view.Height() * static_cast<int>(frames), 32, 0))
        return FileError(in, "out of memory");
    for (int f = 0; f < frames; ++f) {
        // Frame f starts at row f * view height: with a view 40 pixels high, the third frame fills
        // rows 80 to 119.
        if (!DrawFrame(selection, view, static_cast<int>(zoom), strip, f * view.Height())) {
            return FileError(in, "out of memory");
        }
    }
    return SaveOutput(out, strip);
}

}  // namespace

KIVIMG_COMMAND(outline) {
    return CommandEntry{
        "outline",
        "outline [--select SHAPE ...] [--feather N] [--zoom Z] [--frames N] IN OUT",
        "Draws the marching outline of a selection over a picture as an animation",
        "  --zoom Z     view zoom: 2 ... 16 magnify, -2 ... -16 reduce (default 1)\n"
        "  --frames N   frames, each with the dashes one step further (1-64, default 8)\n" +
            std::string(kSelectionHelp) +
            "  Without --select the outline is the ellipse inside the picture's border.\n"
            "  OUT: an animated GIF (.gif) of the frames, each the picture at the zoom, or a\n"
            "  strip of them top to bottom (.png, .bmp).\n",
        RunOutline,
        "kivimg outline --select rect:4,4,40,30 photo.png ants.gif"};
}

}  // namespace kivimg
