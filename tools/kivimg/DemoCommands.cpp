/*
 * Builds the gallery's command items as ready argument lists that run on original.png or on the
 * results of items before them. DemoCommandItems puts the picture's size into a Layout, and three
 * functions append their groups to one vector, turning the Layout's fractions into pixel
 * coordinates where a command needs places. The order of the vector matters: layer reads
 * threshold-average.png, shadow reads layer.png, and the composites read resize-half.png and
 * gradient-linear-new.png. A file name changed in one item must therefore be changed in the items
 * that read it too.
 */
#include "DemoCommands.h"

#include <algorithm>
#include <string>

namespace kivimg {

namespace {

// Joined without a space, so that the pair stays a single argument on the command line.
std::string Pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }

// Places on the picture, in proportion to its size.
struct Layout {
    // The size of original.png in pixels; the places below are fractions of it, so the same items
    // suit a picture of another size.
    int w, h;
    // Multiplies before dividing to keep the fraction, then clamps to a real column: with w = 640,
    // X(7, 8) is 560, while X(1, 1) would be 640 and becomes 639. The inner max keeps the upper
    // bound at 0 for an empty width, because std::clamp needs low <= high.
    int X(int num, int den) const { return std::clamp(w * num / den, 0, std::max(0, w - 1)); }
    int Y(int num, int den) const { return std::clamp(h * num / den, 0, std::max(0, h - 1)); }
    // One denominator serves both axes: on 640 x 480, Point(5, 7, 8) gives "400,420".
    std::string Point(int xNum, int yNum, int den) const { return Pair(X(xNum, den), Y(yNum, den)); }
    // The ellipse over the middle two thirds.
    std::string Ellipse() const {
        // A corner at one sixth and then a size, not a second corner: 640 x 480 gives
        // "ellipse:106,80,426,320". The size is at least 1, so a tiny picture still gets a shape
        // that is not empty.
        return "ellipse:" + Point(1, 1, 6) + "," + Pair(std::max(1, 2 * w / 3), std::max(1, 2 * h / 3));
    }
    // A sixteenth of the shorter side, at least 1: 30 for 640 x 480.
    std::string Feather() const { return std::to_string(std::max(1, std::min(w, h) / 16)); }
};

constexpr const char* kResize = "Commands: resize and convert";
constexpr const char* kPaint = "Commands: paint and fill";
constexpr const char* kSelect = "Commands: selections and layers";

// Takes no Layout, since its arguments are percentages and fixed numbers that do not depend on the
// picture's size.
void ResizeAndConvert(std::vector<GalleryItem>& items) {
    // The composite over item reads resize-half.png again, so this one has to come before it.
    items.push_back(CommandItem(kResize, "resize", "Half the size, Lanczos 3 (the automatic mode)",
                                {"resize", "50%", "original.png", "resize-half.png"}));
    items.push_back(CommandItem(kResize, "resize --mode area",
                                "A quarter of the size, each pixel the mean of its area",
                                {"resize", "--mode", "area", "25%", "original.png", "resize-area.png"}));
    items.push_back(
        CommandItem(kResize, "resize --mode nearest", "A third of the size, nearest pixel",
                    {"resize", "--mode", "nearest", "33%", "original.png", "resize-nearest.png"}));
    items.push_back(CommandItem(
        kResize, "convert --colors", "16 colours chosen by an octree, Floyd-Steinberg dither",
        {"convert", "--colors", "16", "--dither", "floyd", "original.png", "convert-16-colours.png"}));
    items.push_back(CommandItem(kResize, "convert --depth 8", "The fixed 6 x 6 x 6 cube with greys, as a GIF",
                                {"convert", "--depth", "8", "original.png", "convert-cube.gif"}));
    items.push_back(
        CommandItem(kResize, "convert --grey --depth 1", "Black and white at the automatic threshold",
                    {"convert", "--grey", "--depth", "1", "original.png", "convert-black-white.png"}));
    // The layer item lays threshold-average.png over the original, so this name is used twice.
    items.push_back(CommandItem(kResize, "threshold", "Black and white at the average level",
                                {"threshold", "original.png", "threshold-average.png"}));
    items.push_back(CommandItem(kResize, "threshold --method otsu", "Black and white at Otsu's threshold",
                                {"threshold", "--method", "otsu", "original.png", "threshold-otsu.png"}));
    items.push_back(CommandItem(kResize, "threshold --box", "One threshold per 32 x 32 tile",
                                {"threshold", "--box", "32", "original.png", "threshold-adaptive.png"}));
    items.push_back(CommandItem(kResize, "denoise", "The median of each 3 x 3 window",
                                {"denoise", "original.png", "denoise.png"}));
    items.push_back(CommandItem(kResize, "run", "A chain of processes with one load and one save",
                                {"run", "original.png", "chain.png", "blur-gauss", "--horizontal", "2", ":",
                                 "posterize", "--levels", "5"}));
    // The output is the second argument after "run" here, with the chain of processes behind it,
    // so the last argument is no file name and the result is named explicitly.
    items.back().file = "chain.png";
}

void PaintAndFill(const Layout& at, std::vector<GalleryItem>& items) {
    // The radius is half the longer side, at least 1: 320 for 640 x 480, so the circle from the
    // centre reaches the nearer edges and passes them.
    items.push_back(
        CommandItem(kPaint, "gradient radial", "Colour and opacity stops laid over the picture",
                    {"gradient", "radial", "--centre", at.Point(1, 1, 2), "--radius",
                     std::to_string(std::max(1, std::max(at.w, at.h) / 2)), "--stops", "0:FFD000;4096:2060C0",
                     "--opacity", "0:70;4096:20", "original.png", "gradient-radial-stops.png"}));
    // Reads no input: --size gives it the original's width and height, which suits the later
    // composite mix with original.png. Point(1, 1, 1) is clamped to the last pixel, so the line
    // runs from 0,0 to 639,479 at 640 x 480.
    items.push_back(
        CommandItem(kPaint, "gradient linear", "A new picture of three colour stops",
                    {"gradient", "linear", "--from", at.Point(0, 0, 1), "--to", at.Point(1, 1, 1), "--stops",
                     "0:1F2933;50%:9FD3FF;4096:F4F4F1", "--size",
                     std::to_string(at.w) + "x" + std::to_string(at.h), "gradient-linear-new.png"}));
    items.push_back(CommandItem(kPaint, "fill", "A flood fill from the centre, tolerance 40",
                                {"fill", "--seed", at.Point(1, 1, 2), "--colour", "FF8000", "--tolerance",
                                 "40", "original.png", "fill-flood.png"}));
    items.push_back(
        CommandItem(kPaint, "fill --mode global", "Every pixel near the centre's colour, half opaque",
                    {"fill", "--mode", "global", "--seed", at.Point(1, 1, 2), "--colour", "00A0FF", "--alpha",
                     "128", "--tolerance", "40", "original.png", "fill-global.png"}));
    items.push_back(CommandItem(kPaint, "bucket", "The paint bucket from the centre at 60 % opacity",
                                {"bucket", "--seed", at.Point(1, 1, 2), "--tolerance", "40", "--colour",
                                 "00C040", "--opacity", "60", "original.png", "bucket.png"}));
    // Four corners in eighths of the picture, joined into one argument: 640 x 480 gives
    // 80,60,560,120,400,420,160,360.
    items.push_back(CommandItem(
        kPaint, "draw polygon", "A filled polygon with a thick outline",
        {"draw", "polygon", "--points",
         at.Point(1, 1, 8) + "," + at.Point(7, 2, 8) + "," + at.Point(5, 7, 8) + "," + at.Point(2, 6, 8),
         "--width", "4", "--outline", "FFD000", "--fill", "2060C0", "original.png", "draw-polygon.png"}));
    // The rectangle is written as two points, at one and seven eighths, whereas the shapes given
    // to --select are written as a point and a size.
    items.push_back(CommandItem(kPaint, "draw roundrect", "A rounded rectangle's outline",
                                {"draw", "roundrect", "--rect", at.Point(1, 1, 8) + "," + at.Point(7, 7, 8),
                                 "--corner", Pair(std::max(1, at.w / 8), std::max(1, at.h / 8)), "--width",
                                 "3", "--outline", "FFFFFF", "original.png", "draw-roundrect.png"}));
    items.push_back(CommandItem(
        kPaint, "draw polyline", "A wide line with round caps",
        {"draw", "polyline", "--points",
         at.Point(1, 6, 8) + "," + at.Point(3, 2, 8) + "," + at.Point(5, 6, 8) + "," + at.Point(7, 2, 8),
         "--width", "8", "--outline", "E03030", "original.png", "draw-polyline.png"}));
}

void SelectionsAndLayers(const Layout& at, std::vector<GalleryItem>& items) {
    items.push_back(CommandItem(kSelect, "invert inside a feathered ellipse",
                                "A process blended by the selection's levels",
                                {"apply", "invert", "--select", at.Ellipse(), "--feather", at.Feather(),
                                 "original.png", "invert-in-feathered-ellipse.png"}));
    items.push_back(CommandItem(kSelect, "select-wand",
                                "The magic wand's area from the centre as a 1-bit picture",
                                {"select-wand", "--seed", at.Point(1, 1, 2), "--tolerance", "40",
                                 "original.png", "select-wand.png"}));
    // The second shape, marked by a leading minus, starts at three eighths and is a quarter of the
    // picture wide and high, so it ends at five eighths and lies centred in the ellipse:
    // 240,180,160,120 on 640 x 480.
    items.push_back(
        CommandItem(kSelect, "outline", "The marching outline of a selection, as an animation",
                    {"outline", "--select", at.Ellipse(), "--select",
                     "-rect:" + at.Point(3, 3, 8) + "," + Pair(std::max(1, at.w / 4), std::max(1, at.h / 4)),
                     "--frames", "8", "original.png", "outline.gif"}));
    // Must follow the threshold item, whose picture it reads, and come before shadow, which reads
    // the layer.png written here.
    items.push_back(CommandItem(kSelect, "layer",
                                "The black and white picture over the original inside a feathered ellipse",
                                {"layer", "--select", at.Ellipse(), "--feather", at.Feather(), "--opacity",
                                 "80", "original.png", "threshold-average.png", "layer.png"}));
    // Works on layer.png instead of the original, because it needs the alpha that the layer item
    // leaves.
    items.push_back(CommandItem(kSelect, "shadow", "The drop shadow of the layer's alpha",
                                {"shadow", "--blur", "8", "--colour", "203040", "layer.png", "shadow.png"}));
    // At a quarter from the left and top, the half-size picture sits in the middle: a quarter, a
    // half and a quarter make up the side. On 640 x 480 that is 160,120.
    items.push_back(CommandItem(kSelect, "composite --op over", "The half-size picture put over the original",
                                {"composite", "--op", "over", "--at", at.Point(1, 1, 4), "original.png",
                                 "resize-half.png", "composite-over.png"}));
    items.push_back(CommandItem(kSelect, "composite --op mix",
                                "The original and the gradient mixed half and half",
                                {"composite", "--op", "mix", "--t", "128", "original.png",
                                 "gradient-linear-new.png", "composite-mix.png"}));
}

}  // namespace

std::vector<GalleryItem> DemoCommandItems(int width, int height) {
    const Layout at{width, height};
    std::vector<GalleryItem> items;
    // SelectionsAndLayers comes last because it reads pictures that both other groups write.
    ResizeAndConvert(items);
    PaintAndFill(at, items);
    SelectionsAndLayers(at, items);
    return items;
}

}  // namespace kivimg
