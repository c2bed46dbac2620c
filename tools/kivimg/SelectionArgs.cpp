/*
 * Turns --select and --feather arguments into one selection over a picture, in two stages.
 * TakeSelectionArgs first pulls the options out of the argument list and checks signs and the
 * feather range, keeping each shape as raw text. BuildSelection later parses that text shape by
 * shape through MakeShape, adds or subtracts each result in the order given, then feathers the
 * whole. The second stage relies on the sign rules enforced by the first. Errors are reported
 * where they are found and travel up as exit statuses, so a caller returns any status other than
 * kExitOk unchanged.
 */
#include "SelectionArgs.h"

#include <cmath>
#include <cstdlib>

#include "Command.h"
#include "ImageFile.h"
#include "PixelRows.h"

namespace kivimg {

using namespace KivImageTransform;

// The limits quoted here are enforced elsewhere: the shape kinds and their value counts in
// MakeShape, the range 0-200 in TakeSelectionArgs. Change them together.
const char* const kSelectionHelp =
    "  --select S   work only inside a selection; repeat it with a leading + to add or - to\n"
    "               take away a shape: rect:X,Y,W,H  ellipse:X,Y,W,H  roundrect:X,Y,W,H,R\n"
    "               polygon:X,Y;X,Y;X,Y...  (each with an optional @ANGLE in degrees),\n"
    "               wand:X,Y[,TOLERANCE] (colours like the pixel at X,Y, connected to it),\n"
    "               mask:FILE (an 8-bit picture whose values are the levels, at 0,0)\n"
    "  --feather N  soften the selection's border over N pixels (0-200)\n";

namespace {

// Bounds every number of a shape, angles and radii included, so the later casts to LONG and int
// cannot overflow.
constexpr double kMaxCoordinate = 1 << 20;

// Numbers separated by `sep`; false unless every one is a finite number within range.
bool Numbers(const std::string& text, char sep, std::vector<double>& out) {
    // Empty items fail, so "1,,2" and a trailing comma as in "1,2," are refused. On false, `out`
    // may hold the numbers read before the bad one.
    out.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(sep, start);
        const std::string item =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        char* stop = nullptr;
        const double v = std::strtod(item.c_str(), &stop);
        // The empty test is needed because strtod stops at the terminator of an empty string,
        // which would otherwise pass as 0. A nonzero *stop catches trailing text such as "12px".
        if (item.empty() || *stop || !std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return false;
        out.push_back(v);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// "BODY@ANGLE" -> BODY and the angle (0 without one); false for a bad angle.
bool SplitAngle(std::string& body, double& angle) {
    angle = 0;
    const std::size_t at = body.rfind('@');
    if (at == std::string::npos) return true;
    std::vector<double> a;
    // Numbers is reused for its range checks; the size test refuses a list such as "@10,20". The
    // body is cut only after the angle has proved good.
    if (!Numbers(body.substr(at + 1), ',', a) || a.size() != 1) return false;
    angle = a[0];
    body.resize(at);
    return true;
}

// Hands back the status of UsageError, so a caller can report and return in one statement.
int BadShape(const std::string& shapeText, const std::string& why) {
    return UsageError("--select '" + shapeText + "': " + why);
}

// One shape into `out`; usage errors for malformed text, file errors for a mask file
// and a shape that selects nothing.
int MakeShape(const std::string& shapeText, const CKivObjImage& picture, const std::string& pictureName,
              CKivObjSelection& out) {
    // Splits at the first colon only, so a mask path that contains a colon of its own stays whole.
    const std::size_t colon = shapeText.find(':');
    if (colon == std::string::npos) return BadShape(shapeText, "expected KIND:VALUES");
    const std::string kind = shapeText.substr(0, colon);
    std::string body = shapeText.substr(colon + 1);
    // Handled before SplitAngle, so an '@' in a file name is not taken for an angle.
    if (kind == "mask") {
        CKivObjImage mask;
        std::string error;
        if (!LoadImageFile(body, mask, error)) return FileError(body, error);
        if (mask.ColorBits() != 8) return FileError(body, "a mask must be an 8-bit picture of levels");
        out.Transfer(mask);
        out.SetSelectionPos(0, 0);
        out.SelectionOptimize();
        return kExitOk;
    }
    std::vector<double> v;
    if (kind == "wand") {
        if (!Numbers(body, ',', v) || (v.size() != 2 && v.size() != 3))
            return BadShape(shapeText, "expected wand:X,Y[,TOLERANCE]");
        // Without a third value the tolerance is 32. Fractions are refused below because the value
        // is passed on as an int.
        const double tolerance = v.size() == 3 ? v[2] : 32;
        if (tolerance < 0 || tolerance > 255 || tolerance != std::floor(tolerance)) {
            return BadShape(shapeText, "the tolerance must be a whole number from 0 to 255");
        }
        // Rounds down rather than toward zero: -0.5 becomes -1 and stays outside the picture,
        // where a plain cast would move it to pixel 0.
        const POINT seed{static_cast<LONG>(std::floor(v[0])), static_cast<LONG>(std::floor(v[1]))};
        if (!out.CreateMagicWandSeleciton(picture.GetImageBits(), POINT{0, 0}, seed,
                                          static_cast<int>(tolerance), 1)) {
            return FileError(pictureName, "the wand's point " + body + " lies outside the picture");
        }
        return kExitOk;
    }
    double angle = 0;
    if (!SplitAngle(body, angle)) return BadShape(shapeText, "the angle after @ must be a number");
    // Set by whichever geometric branch runs; zero after them means the shape selected nothing.
    int made = 0;
    if (kind == "polygon") {
        std::vector<double> points, xy;
        std::size_t start = 0;
        // The test is <= so that an empty body, or the empty piece after a trailing ';', still
        // reaches Numbers and is refused.
        while (start <= body.size()) {
            const std::size_t end = body.find(';', start);
            if (!Numbers(body.substr(start, end == std::string::npos ? std::string::npos : end - start), ',',
                         xy) ||
                xy.size() != 2) {
                return BadShape(shapeText, "expected polygon:X,Y;X,Y;X,Y...");
            }
            points.insert(points.end(), xy.begin(), xy.end());
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // Points are stored flat as x,y,x,y, so three points are 6 values and the count passed on
        // is half the size.
        if (points.size() < 6) return BadShape(shapeText, "a polygon needs at least 3 points");
        made = out.CreatePolygonSelection(points.data(), static_cast<int>(points.size() / 2), angle);
    } else if (kind == "rect" || kind == "ellipse" || kind == "roundrect") {
        const std::size_t count = kind == "roundrect" ? 5 : 4;
        if (!Numbers(body, ',', v) || v.size() != count) {
            return BadShape(shapeText, "expected " + kind + ":X,Y,W,H" + (count == 5 ? ",R" : ""));
        }
        if (v[2] <= 0 || v[3] <= 0) return BadShape(shapeText, "the width and height must be positive");
        if (count == 5 && v[4] < 0) return BadShape(shapeText, "the corner radius must not be negative");
        // The creation calls take opposite corners, not a size: rect:10,20,30,40 becomes 10,20 to
        // 40,60.
        const double x2 = v[0] + v[2], y2 = v[1] + v[3];
        made = kind == "rect"      ? out.CreateRectanleSelection(v[0], v[1], x2, y2, angle)
               : kind == "ellipse" ? out.CreateEllipseSelection(v[0], v[1], x2, y2, angle)
                                   : out.CreateRoundRectSelection(v[0], v[1], x2, y2, angle, v[4]);
    } else {
        return BadShape(shapeText,
                        "unknown kind '" + kind + "' (rect, ellipse, roundrect, polygon, wand, mask)");
    }
    if (!made) return BadShape(shapeText, "the shape covers no pixel");
    return kExitOk;
}

// "--name V" or "--name=V" at args[i]; the value, and how many arguments it took.
int TakeValue(const std::vector<std::string>& args, std::size_t i, const std::string& name,
              std::string& value) {
    // Returns 2 for "--name V", 1 for "--name=V", 0 when the argument is something else and -1
    // when the flag is last and has no value. A longer option that merely begins with the name
    // does not match.
    const std::string flag = "--" + name;
    if (args[i] == flag) {
        if (i + 1 >= args.size()) return -1;
        value = args[i + 1];
        return 2;
    }
    if (args[i].rfind(flag + "=", 0) == 0) {
        value = args[i].substr(flag.size() + 1);
        return 1;
    }
    return 0;
}

}  // namespace

// Arguments that are not taken keep their order in `rest`. `args` is replaced only on success,
// while `out` may already hold shapes when an error is returned.
int TakeSelectionArgs(std::vector<std::string>& args, SelectionArgs& out, bool withFeather) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size();) {
        std::string value;
        int taken = TakeValue(args, i, "select", value);
        if (taken < 0) return UsageError("--select needs a shape");
        if (taken > 0) {
            // There is nothing to take away from yet. A leading '+' is allowed on the first shape
            // and dropped by BuildSelection.
            if (out.shapes.empty() && !value.empty() && value[0] == '-') {
                return UsageError("--select '" + value + "': the first shape cannot take away");
            }
            // An empty value reads as the terminating zero here, so it is refused like any
            // unsigned shape. An empty first shape is stored and refused later by MakeShape.
            if (!out.shapes.empty() && value[0] != '+' && value[0] != '-') {
                return UsageError("--select '" + value +
                                  "': start each further shape with + (add) or - (take away)");
            }
            out.shapes.push_back(value);
            i += taken;
            continue;
        }
        // The test is != 0 so that -1, a missing value, also enters and gets the error below.
        // Without `withFeather` the option stays in the list.
        if (withFeather && (taken = TakeValue(args, i, "feather", value)) != 0) {
            char* end = nullptr;
            const long n = taken > 0 ? std::strtol(value.c_str(), &end, 10) : -1;
            // `taken < 0` must come first, since `end` is still null then. Numbers too large for
            // long come back from strtol at its limit and fail the upper bound.
            if (taken < 0 || value.empty() || *end || n < 0 || n > 200) {
                return UsageError("--feather must be a whole number from 0 to 200");
            }
            out.feather = n;
            i += taken;
            continue;
        }
        rest.push_back(args[i++]);
    }
    // Checked after the loop so that the two options may come in either order. "--feather 0" alone
    // passes, as it asks for nothing.
    if (out.feather && out.shapes.empty()) return UsageError("--feather needs a --select");
    args.swap(rest);
    return kExitOk;
}

int SplitArgsWithSelection(std::vector<std::string> args, const std::vector<std::string>& valueOptions,
                           SelectionArgs& selection, ParsedArgs& parsed, const std::string& context) {
    // `args` is a copy, so the caller's list stays whole. SplitArgs then sees only what the
    // selection options left behind.
    if (const int status = TakeSelectionArgs(args, selection); status != kExitOk) return status;
    return SplitArgs(args, valueOptions, {}, parsed, context);
}

int BuildSelection(const SelectionArgs& args, const CKivObjImage& picture, const std::string& pictureName,
                   CKivObjSelection& out) {
    // Drops whatever the caller's object held, so the result depends on `args` alone.
    out.SetSelectionEmpty();
    for (std::size_t i = 0; i < args.shapes.size(); ++i) {
        std::string shapeText = args.shapes[i];
        const char sign = shapeText.empty() ? 0 : shapeText[0];
        if (sign == '+' || sign == '-') shapeText.erase(0, 1);
        CKivObjSelection shape;
        if (const int status = MakeShape(shapeText, picture, pictureName, shape); status != kExitOk)
            return status;
        // The first shape is added whatever its sign. The else branch stands for '-', because
        // TakeSelectionArgs lets no later shape through unsigned.
        if (i == 0 || sign == '+')
            out.AddSelection(shape);
        else
            out.SubSelection(shape);
    }
    // Feathering follows the combining, so the border of the finished outline is softened and not
    // the seams between added shapes.
    if (args.feather > 0 && !FeatherSelection(out, static_cast<int>(args.feather))) {
        return FileError(pictureName, "out of memory");
    }
    // Only a selection wholly off the picture fails; one that hangs over an edge passes.
    // IntersectRect gives zero when the rectangles share no area.
    const RECT mine = out.GetRect(), all{0, 0, picture.Width(), picture.Height()};
    RECT common{};
    if (!out.HasSelected() || !IntersectRect(&common, &mine, &all)) {
        return FileError(pictureName, "the selection does not cover any pixel of the picture");
    }
    return kExitOk;
}

bool FeatherSelection(CKivObjSelection& selection, int radius) {
    if (!selection.HasSelected() || radius <= 0) return true;
    // The selection is itself the mask image, so edits through this reference change the
    // selection.
    CKivObjImage& mask = selection;
    const int width = mask.Width();
    mask.ExpandFrame(false, radius, radius, radius, radius);
    // Growth is verified by the width: 100 pixels with radius 5 must become 110.
    if (mask.Width() != width + 2 * radius) return false;
    const POINT at = selection.GetSelectionPos();
    // The new margin lies left of and above the old pixels, so the origin moves back by it and
    // they keep their place: 50,40 with radius 5 becomes 45,35.
    selection.SetSelectionPos(at.x - radius, at.y - radius);
    CKivGaussianBlurGrayImg blur(radius);
    if (!mask.SinglePixelProcessProc(blur, nullptr)) return false;
    // These calls come last, when the pixels and the position have their final values.
    selection.SelectionOptimize();
    selection.RecalculateEdge(CKivObjSelection::kNoEdgeZoom, true);
    return true;
}

}  // namespace kivimg
