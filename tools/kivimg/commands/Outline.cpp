// kivimg outline [--select SHAPE ...] [--feather N] [--zoom Z] [--frames N] IN OUT: the
// marching-ants outline of a selection over the picture at a view zoom, one frame per
// step of the ants, as a strip of frames top to bottom.
#include <cstring>

#include "Dib32Args.h"
#include "SelectionArgs.h"

namespace kivimg {

namespace {

using namespace dib32cmd;

// The picture as the view shows it at `zoom`: nearest pixels, z times larger above 1,
// |z| times smaller below -1.
bool ViewOf(const CKivObjImage& picture, int zoom, CKivObjImage& view) {
    if (!view.Create(picture.GetImageBits())) return false;
    RECT size{0, 0, picture.Width(), picture.Height()};
    CKivZoomScale(zoom).Actual_to_Scaled(size);
    if (size.right < 1 || size.bottom < 1) return false;
    view.Stretch(size.right, size.bottom);
    return view.Width() == size.right && view.Height() == size.bottom;
}

// One frame: the view with the outline drawn by the selection's own drawing onto a
// memory drawing surface, copied into rows top ... top + height - 1 of the strip.
bool DrawFrame(CKivObjSelection& selection, const CKivObjImage& view, int zoom, CKivObjImage& strip,
               int top) {
    const int w = view.Width(), h = view.Height();
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = section ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc) {
        if (section) DeleteObject(section);
        return false;
    }
    auto* rows = static_cast<unsigned char*>(bits);
    const std::size_t pitch = 4 * static_cast<std::size_t>(w);
    for (int y = 0; y < h; ++y) std::memcpy(rows + pitch * y, view.GetBits(y), pitch);
    HGDIOBJ old = SelectObject(dc, section);
    selection.DrawSelection(dc, POINT{0, 0}, CKivZoomScale(zoom), RECT{0, 0, w, h}, RGB(0, 0, 0),
                            RGB(255, 255, 255));
    for (int y = 0; y < h; ++y) std::memcpy(strip.GetBits(top + y), rows + pitch * y, pitch);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(section);
    return true;
}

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
    if (!selectArgs.Given()) {
        // The ellipse inside the picture's border.
        selectArgs.shapes.push_back("ellipse:0,0," + std::to_string(picture.Width()) + "," +
                                    std::to_string(picture.Height()));
    }
    if ((status = BuildSelection(selectArgs, picture, in, selection)) != kExitOk) return status;
    CKivObjImage view, strip;
    if (!ViewOf(picture, static_cast<int>(zoom), view))
        return FileError(in, "the picture is too small or too large at this zoom");
    if (static_cast<long long>(view.Height()) * frames > kMaxSide || view.Width() > kMaxSide) {
        return FileError(in,
                         "the strip of frames would be larger than " + std::to_string(kMaxSide) + " pixels");
    }
    if (!strip.Create(view.Width(), view.Height() * static_cast<int>(frames), 32, 0))
        return FileError(in, "out of memory");
    selection.RecalculateEdge(static_cast<int>(zoom), true);
    for (int f = 0; f < frames; ++f) {
        if (!DrawFrame(selection, view, static_cast<int>(zoom), strip, f * view.Height())) {
            return FileError(in, "out of memory");
        }
    }
    return SaveOutput(out, strip);
}

}  // namespace

KIVIMG_COMMAND(outline) {
    return CommandEntry{"outline",
                        "outline [--select SHAPE ...] [--feather N] [--zoom Z] [--frames N] IN OUT",
                        "Draws the marching outline of a selection over a picture, frame by frame",
                        "  --zoom Z     view zoom: 2 ... 16 magnify, -2 ... -16 reduce (default 1)\n"
                        "  --frames N   frames, each with the dashes one step further (1-64, default 8)\n" +
                            std::string(kSelectionHelp) +
                            "  Without --select the outline is the ellipse inside the picture's border.\n"
                            "  OUT is a strip of the frames, top to bottom, each the picture at the zoom.\n",
                        RunOutline};
}

}  // namespace kivimg
