// kivimg draw SHAPE (--points X,Y,... | --rect L,T,R,B) [--width N] [--caps round|square] ... IN OUT
#include <algorithm>

#include "FrameArgs.h"
#include "Suggest.h"

namespace kivimg {

namespace {

using namespace framecmd;

// Draws one shape onto a picture loaded at 32 bits and saves the result. The arguments are checked
// and gathered into a Stroke before the input file is read. The library then renders the shape as
// a separate bitmap and reports where that bitmap belongs, and its pixels are copied one by one
// into the picture. Shapes may reach past the edges, since each write is bounds-checked.
const std::vector<std::string> kShapes = {"line", "polyline", "polygon", "ellipse", "roundrect"};

// The shape decides which members count: points for line, polyline and polygon, rect for ellipse
// and roundrect, round for line and polyline. Both colours are colour references with red in the
// low byte.
struct Stroke {
    std::string shape;
    std::vector<POINT> points;
    RECT rect{};
    POINT corner{0, 0};
    long width = 1;
    bool round = true;
    bool filled = false;
    unsigned long outline = RGB(0, 0, 0), fill = RGB(255, 0, 0);
};

// Writes a colour reference into pixel (x, y) of the 32-bit picture, opaque, when the
// pixel lies in it.
void Paint(CKivObjImage& picture, LONG x, LONG y, unsigned long colour) {
    if (!picture.IsInside(x, y)) return;
    unsigned char* p = picture.GetBits(x, y);
    // The bytes lie blue, green, red, alpha, so FF0000 from the command line is stored as 0, 0,
    // 255, 255.
    p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour), p[3] = 255;
}

// Fills s from the options and rejects combinations that make no sense for the shape. It reads
// positional[0], so the caller must check the argument count first.
int ParseStroke(const ParsedArgs& parsed, Stroke& s) {
    s.shape = parsed.positional[0];
    if (std::find(kShapes.begin(), kShapes.end(), s.shape) == kShapes.end())
        return UsageError("unknown shape '" + s.shape + "'" + DidYouMean(s.shape, kShapes));
    const bool line = s.shape == "line" || s.shape == "polyline",
               boxed = s.shape == "ellipse" || s.shape == "roundrect";
    int status = kExitOk;
    // Lines need a pen of at least 1; the other shapes accept 0, which means no outline.
    if ((status = OptionInt(parsed, "width", line ? 1 : 0, 16384, s.width)) != kExitOk) return status;
    if ((status = OptionColour(parsed, "outline", false, s.outline)) != kExitOk) return status;
    if ((status = OptionColour(parsed, "fill", false, s.fill)) != kExitOk) return status;
    if ((status = OptionPoint(parsed, "corner", s.corner)) != kExitOk) return status;
    // A rectangle is read as two points: 10,10,60,40 gives (10,10) and (60,40). A missing option
    // leaves the list empty, which the checks further down report.
    if ((status = OptionPoints(parsed, boxed ? "rect" : "points", s.points)) != kExitOk) return status;
    // Presence of the option decides, because s.fill holds a default colour even when no fill was
    // asked for.
    s.filled = parsed.options.count("fill") > 0;
    if (const auto it = parsed.options.find("caps"); it != parsed.options.end()) {
        if (it->second != "round" && it->second != "square")
            return UsageError("--caps must be round or square, not '" + it->second + "'");
        s.round = it->second == "round";
    }
    if (line && s.filled) return UsageError("--fill applies to polygon, ellipse and roundrect");
    if (boxed) {
        if (s.points.size() != 2) return UsageError(s.shape + " needs --rect L,T,R,B");
        s.rect = RECT{s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y};
    } else if (s.points.empty() || (s.shape == "line" && s.points.size() != 2)) {
        return UsageError(s.shape == "line" ? "line needs --points X1,Y1,X2,Y2"
                                            : s.shape + " needs --points");
    }
    // Reached with width 0 only for closed shapes; with neither pen nor fill there would be no
    // pixel to paint.
    if (!line && s.width == 0 && !s.filled)
        return UsageError("nothing to draw: give --width 1 or more, or --fill");
    return kExitOk;
}

// Draws the stroke onto the picture at the position the library returns; false when
// the library gave nothing.
bool DrawStroke(const Stroke& s, CKivObjImage& picture) {
    POINT origin{};
    const int w = static_cast<int>(s.width);
    // A copy, because s is const and the library calls take a pointer to modifiable points.
    std::vector<POINT> pts = s.points;
    if (s.shape == "line" || s.shape == "polyline") {
        const RECT clip{0, 0, picture.Width(), picture.Height()};
        const Block mask(
            PaintLineOnPic2(clip, pts.data(), static_cast<int>(pts.size()), w, s.round, &origin));
        if (!mask) return false;
        // Clear bits are the line's pixels and set bits are background. Mask pixel (0,0) lands on
        // origin, which the call above filled in.
        for (int y = 0; y < mask->biHeight; ++y)
            for (int x = 0; x < mask->biWidth; ++x)
                if (!MaskBit(mask.get(), x, y)) Paint(picture, origin.x + x, origin.y + y, s.outline);
        return true;
    }
    const Block shape(s.shape == "polygon"
                          ? PaintPolygonOnPic(pts.data(), static_cast<int>(pts.size()), w, s.filled, &origin)
                          : PaintShapeOnPic(s.rect, w, s.shape == "ellipse", s.filled, s.corner, &origin));
    if (!shape) return false;
    // Rows hold 4 bits a pixel, padded to 4 bytes: a width of 9 needs 36 bits and takes 8 bytes.
    const int stride = ((shape->biWidth * 4 + 31) / 32) * 4;
    // The pixels follow the 40-byte header and a colour table of 4 bytes an entry.
    const unsigned char* bits = reinterpret_cast<unsigned char*>(shape.get()) + 40 + 4 * shape->biClrUsed;
    for (int y = 0; y < shape->biHeight; ++y) {
        // Rows are stored bottom-up, so y = 0, the top row, is the last one in memory.
        const unsigned char* row = bits + std::size_t(stride) * (shape->biHeight - 1 - y);
        for (int x = 0; x < shape->biWidth; ++x) {
            // Two pixels share a byte, the left one in the high half: x = 4 reads the high half of
            // row[2], x = 5 its low half.
            const int index = x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
            // Index 0 is outline and 1 is fill; any higher index is background and leaves the
            // picture as it was.
            if (index < 2) Paint(picture, origin.x + x, origin.y + y, index == 0 ? s.outline : s.fill);
        }
    }
    return true;
}

int RunDraw(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    int status =
        SplitArgs(args, {"points", "rect", "width", "caps", "outline", "fill", "corner"}, {}, parsed);
    if (status != kExitOk) return status;
    if (parsed.positional.size() != 3) return UsageError("draw needs a shape, an input and an output file");
    Stroke s;
    if ((status = ParseStroke(parsed, s)) != kExitOk) return status;
    const std::string& in = parsed.positional[1];
    const std::string& out = parsed.positional[2];
    // Checked before loading, so an output name that cannot be written costs no decoding or
    // drawing.
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage picture;
    std::string error;
    if (!Load32(in, picture, error)) return FileError(in, error);
    if (!DrawStroke(s, picture))
        return UsageError("the " + s.shape +
                          " draws no pixels, or its drawing area is larger than 8192 x 8192");
    return SaveOutput(out, picture);
}

}  // namespace

KIVIMG_COMMAND(draw) {
    return CommandEntry{
        "draw",
        "draw SHAPE (--points X,Y,... | --rect L,T,R,B) [--width N] [--caps round|square] [--outline RRGGBB] "
        "[--fill RRGGBB] [--corner W,H] IN OUT",
        "Draws a line, polyline, polygon, ellipse or rounded rectangle onto a picture",
        "  SHAPE            line (two points), polyline, polygon, ellipse, roundrect\n"
        "  --points X,Y,... the points of a line, polyline or polygon\n"
        "  --rect L,T,R,B   the half-open rectangle of an ellipse or rounded rectangle\n"
        "  --width N        pen width (default 1; 0 draws no outline around a filled shape)\n"
        "  --caps C         round (default) or square ends of lines\n"
        "  --outline RRGGBB outline colour (default 000000)\n"
        "  --fill RRGGBB    fills a polygon (even-odd), ellipse or rounded rectangle\n"
        "  --corner W,H     corner ellipse of a rounded rectangle (default 0,0)\n",
        RunDraw,
        "kivimg draw ellipse --rect 10,10,60,40 --width 3 --outline FF0000 photo.png ringed.png"};
}

}  // namespace kivimg
