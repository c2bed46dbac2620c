/*
 * Turns gradient parameters given as text into processes that paint them. The table of kinds
 * steers the rest: its geometry and multi-stop flag decide which parameters a kind has and how
 * GradientSettingsFrom reads them into a GradientSettings, and its name decides which class
 * MakeGradient builds. Multi-stop kinds take their definition from stop lists or from a stored
 * file through ResolveDefinition, and the others carry two colours and a repeat mode. Parsers and
 * loaders return false with a message in `error`, and a finished definition is handed out only
 * when all of it was accepted.
 */
#include "commands/GradientDefinition.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "ImageFile.h"
#include "SamplePicture.h"

namespace kivimg {

namespace {

// Locations count from 0 to this value along the gradient, so 100% and 4096 are the same place.
constexpr int kLength = 4096;

// Strips spaces and tabs from both ends: for "  0:FF " the first kept index is 2 and the last is
// 5, which gives four characters. A blank text must return early, as substr would throw when
// started at npos.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Empty parts are kept and the result has at least one element, so "a;;b" gives three parts and ""
// gives one empty part. ParseStops relies on this: a trailing ';' yields an empty item with a
// single field, which it refuses.
std::vector<std::string> Split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find(separator, start);
        // Passing npos as the count takes the rest of the text, which is how the last part is
        // picked up.
        parts.push_back(Trim(s.substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Accepts a text only when all of it is a number in the given range: "12a" stops before the end
// and a number too big for long sets the error code. `out` may be written even when the result is
// false, for instance by 101 with a maximum of 100, so it counts only after true.
bool WholeNumber(const std::string& s, long min, long max, long& out) {
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && ptr == end && out >= min && out <= max;
}

// 0 ... 4096, or N% of 4096.
bool Location(const std::string& s, long& out) {
    // The sign is cut off before the number is read, so a lone "%" becomes an empty text and
    // fails.
    if (!s.empty() && s.back() == '%') {
        long percent = 0;
        if (!WholeNumber(s.substr(0, s.size() - 1), 0, 100, percent)) return false;
        // Multiplying first matters, because 33 / 100 would already be 0. As written, 33% is
        // 135168 / 100 = 1351 with the fraction dropped, and 50% is exactly 2048.
        out = percent * kLength / 100;
        return true;
    }
    return WholeNumber(s, 0, kLength, out);
}

// The text is taken by value so that an optional leading '#' can be erased without touching the
// caller's string.
bool Colour(std::string s, std::uint32_t& out) {
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    // Checking for exactly six hex digits keeps stoul from throwing and from accepting signs,
    // blanks or a "0x" prefix. The lambda takes unsigned char because isxdigit is undefined for
    // negative values.
    if (s.size() != 6 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    // RRGGBB read as a number has red in bits 16-23: the stop's own layout.
    out = static_cast<std::uint32_t>(std::stoul(s, nullptr, 16));
    return true;
}

// Splits "LOC:VALUE[:MID]" stops; `value` checks and stores the middle field.
template <class Stop, class Value>
bool ParseStops(const std::string& text, const char* what, const char* valueForm, std::vector<Stop>& out,
                std::string& error, Value value) {
    // Stops left from an earlier call are dropped first. On failure `out` may hold the stops
    // accepted before the bad one, so callers must not use it then.
    out.clear();
    // A blank list is valid here and gives no stops. Whether that is acceptable is decided in
    // DefinitionFromStops, which allows it for opacity but not for colours.
    if (Trim(text).empty()) return true;
    long previous = 0;
    for (const std::string& item : Split(text, ';')) {
        const std::vector<std::string> f = Split(item, ':');
        // Both are declared inside the loop, so a midpoint given for one stop does not carry over
        // to the next, which starts again at 50.
        long location = 0, midpoint = 50;
        Stop stop;
        const std::string where = std::string(what) + " '" + item + "'";
        if (f.size() < 2 || f.size() > 3)
            return Fail(error, where + ": expected LOC:" + valueForm + "[:MID]");
        if (!Location(f[0], location)) return Fail(error, where + ": location must be 0..4096 or 0%..100%");
        if (!value(f[1], stop)) return Fail(error, where + ": " + valueForm + " is not valid");
        if (f.size() == 3 && !WholeNumber(f[2], 0, 100, midpoint))
            return Fail(error, where + ": midpoint must be 0..100");
        // Equal locations pass, so two stops may share one place. After "50%", which is 2048, a
        // stop at 2000 is refused, because percentages are compared after conversion.
        if (location < previous) return Fail(error, where + ": stops must be in order of location");
        previous = location;
        stop.location = static_cast<std::int32_t>(location);
        stop.midpoint = static_cast<std::int32_t>(midpoint);
        out.push_back(stop);
    }
    return true;
}

}  // namespace

bool ParseColorStops(const std::string& text, std::vector<KivGradientColorStop>& out, std::string& error) {
    return ParseStops(text, "colour stop", "RRGGBB", out, error,
                      [](const std::string& s, KivGradientColorStop& stop) { return Colour(s, stop.color); });
}

bool ParseTransparencyStops(const std::string& text, std::vector<KivGradientTransparencyStop>& out,
                            std::string& error) {
    return ParseStops(text, "opacity stop", "PERCENT", out, error,
                      [](const std::string& s, KivGradientTransparencyStop& stop) {
                          // The value is parsed as long and checked against 0 to 100 before it is
                          // narrowed, so it fits the 16-bit field.
                          long percent = 0;
                          if (!WholeNumber(s, 0, 100, percent)) return false;
                          stop.opacity = static_cast<std::int16_t>(percent);
                          return true;
                      });
}

bool DefinitionFromStops(const std::string& colors, const std::string& opacity, CKivGradientColorsDefine& out,
                         std::string& error) {
    // Everything is collected in locals and assigned at the end, so a failure leaves the caller's
    // definition as it was.
    std::vector<KivGradientColorStop> c;
    std::vector<KivGradientTransparencyStop> t;
    if (!ParseColorStops(colors, c, error) || !ParseTransparencyStops(opacity, t, error)) return false;
    if (c.size() < 2) return Fail(error, "a gradient needs at least two colour stops");
    // The limit also keeps both counts within the range of short, to which they are cast for
    // SetSize.
    if (c.size() > 1000 || t.size() > 1000) return Fail(error, "at most 1000 stops of each kind");
    CKivGradientColorsDefine d;
    if (!d.SetSize(static_cast<short>(c.size()), static_cast<short>(t.size())))
        return Fail(error, "out of memory");
    // The stops go in as typed, and ParseStops has already made sure that their locations do not
    // go backwards.
    for (const auto& s : c) d.AddColorStop(s);
    for (const auto& s : t) d.AddTransparencyStop(s);
    out = d;
    return true;
}

// The messages do not name the file. ResolveDefinition adds the path in front, and a caller that
// goes through it gets the full text.
bool LoadDefinition(const std::string& path, CKivGradientColorsDefine& out, std::string& error) {
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead)) return Fail(error, "cannot open the file");
    CKivGradientColorsDefine d;
    if (!d.Loading3000(file)) return Fail(error, "not a gradient definition, or a damaged one");
    // A file can load and still hold too few stops, which gets its own message so that it is not
    // mistaken for damage.
    if (!d.IsValid()) return Fail(error, "the definition has fewer than two colour stops");
    out = d;
    return true;
}

bool SaveDefinition(const std::string& path, CKivGradientColorsDefine& define, std::string& error) {
    // The stored form is built in memory first, and the target is only touched once all the bytes
    // are ready.
    CMemFile stored;
    define.Saving3000(stored);
    const std::vector<unsigned char> bytes(stored.GetData(), stored.GetData() + stored.GetLength());
    return WriteFileAtomically(path, bytes, error);
}

bool ResolveDefinition(const std::string& file, const std::string& colors, const std::string& opacity,
                       CKivGradientColorsDefine& out, std::string& error) {
    // A file name takes precedence, and the stop lists are then not even parsed, so a mistake in
    // them goes unreported.
    if (!file.empty()) {
        if (LoadDefinition(file, out, error)) return true;
        // RunGradient recognises a file error by exactly this "path: " prefix and strips it, so
        // the two places must keep the same separator.
        error = file + ": " + error;
        return false;
    }
    return DefinitionFromStops(colors, opacity, out, error);
}

const std::vector<GradientKind>& GradientKinds() {
    using G = GradientGeometry;
    // Built once on the first call and constant afterwards, so the pointers FindGradientKind
    // returns stay good. Each name must also be handled in MakeGradient, and "gradient-" plus the
    // name must be a registered process.
    static const std::vector<GradientKind> kinds = {
        {"line", "Two colours along a line, the first colour before its start", false, G::Line},
        {"bi-line", "Two colours along a line, mirrored about its start", false, G::Line},
        {"conical-sym", "Two colours by the angle to a direction, the same on both sides", false, G::Line},
        {"conical-asym", "Two colours swept once around a point from a direction", false, G::Line},
        {"ellipse", "Two colours from the centre to the ellipse inscribed in a box", false, G::Box},
        {"rect", "Two colours from the centre to the border of a box", false, G::Box},
        {"linear", "Stop colours along a line", true, G::Line},
        {"reflected", "Stop colours from the middle of a line out to both ends", true, G::Line},
        {"radial", "Stop colours from a centre out to a radius", true, G::Radius},
        {"angle", "Stop colours swept around a centre from a start angle", true, G::Angle},
        {"diamond", "Stop colours in turned squares around a centre", true, G::Diamond},
    };
    return kinds;
}

// The match is exact and case-sensitive, and null means there is no such kind.
const GradientKind* FindGradientKind(const std::string& name) {
    for (const GradientKind& k : GradientKinds())
        if (name == k.name) return &k;
    return nullptr;
}

namespace {

// The definition lives in a base constructed before the gradient that refers to it.
struct DefinitionHolder {
    CKivGradientColorsDefine m_held;
};

// Listing DefinitionHolder first fixes the order: `m_held` is ready when G's constructor receives
// it, and it is destroyed only after G. Swapping the two bases would hand G an object that does
// not exist yet.
template <class G>
class OwningGradient : private DefinitionHolder, public G {
public:
    template <class... A>
    explicit OwningGradient(const CKivGradientColorsDefine& define, bool reverse, A... shape)
        : DefinitionHolder{define}, G(m_held, reverse, shape...) {}
    // A copied object's G would still refer to the definition inside the original, so copying is
    // ruled out.
    OwningGradient(const OwningGradient&) = delete;
    OwningGradient& operator=(const OwningGradient&) = delete;
};

// The class is named by the caller and the shape types are deduced. The shape arguments must come
// in the order of G's constructor, after the definition and the reverse flag.
template <class G, class... A>
std::unique_ptr<CKivInterfacePixelProcess> Owning(const GradientSettings& s, A... shape) {
    return std::make_unique<OwningGradient<G>>(s.define, s.reverse, shape...);
}

// Here the shape comes first, followed by both colours and the repeat mode, the reverse of the
// order used for the multi-stop classes.
template <class G, class... A>
std::unique_ptr<CKivInterfacePixelProcess> TwoColour(const GradientSettings& s, A... shape) {
    return std::make_unique<G>(shape..., s.first, s.second, s.repeat);
}

}  // namespace

// Links the names of the table to their classes. A name missing from this chain gives null, which
// RunGradient reports as a gradient that cannot paint the picture.
std::unique_ptr<CKivInterfacePixelProcess> MakeGradient(const GradientKind& kind, const GradientSettings& s) {
    const std::string name = kind.name;
    if (name == "line") return TwoColour<CKivPixelGradientLine>(s, s.from, s.to);
    if (name == "bi-line") return TwoColour<CKivPixelGradientBiLine>(s, s.from, s.to);
    if (name == "conical-sym") return TwoColour<CKivPixelGradientConicalSym>(s, s.from, s.to);
    if (name == "conical-asym") return TwoColour<CKivPixelGradientConicalASym>(s, s.from, s.to);
    // Easily confused with "radial" below: this two-colour class takes a box, while the multi-stop
    // radial takes a centre and a radius.
    if (name == "ellipse") return TwoColour<CKivPixelGradientRadial>(s, s.box);
    if (name == "rect") return TwoColour<CKivPixelGradientRect>(s, s.box);
    if (name == "linear") return Owning<CKivLinearGradient>(s, s.from, s.to);
    if (name == "reflected") return Owning<CKivReflectedGradient>(s, s.from, s.to);
    if (name == "radial") return Owning<CKivRadialGradient>(s, s.centre, s.size);
    if (name == "angle") return Owning<CKivAngleGradient>(s, s.centre, s.angle);
    if (name == "diamond") return Owning<CKivDiamondGradient>(s, s.centre, s.size, s.angle);
    return nullptr;
}

// For 800x600 the results are from 100,150, to 700,450, box 100,75;700,525, centre 400,300 and
// radius 270. The values are text because they go in where typed parameters would and are parsed
// like them.
std::map<std::string, std::string> GeometryDefaults(int w, int h) {
    const auto point = [](long x, long y) { return std::to_string(x) + "," + std::to_string(y); };
    // The radius is 45 percent of this side, so the circle stays inside the picture. For a side of
    // 2 that rounds down to 0, hence the minimum of 1, which is also the lowest radius the
    // parameter allows.
    const long shorter = std::min(w, h);
    return {
        {"from", point(w / 8, h / 4)},
        {"to", point(7L * w / 8, 3L * h / 4)},
        {"box", point(w / 8, h / 8) + ";" + point(7L * w / 8, 7L * h / 8)},
        {"centre", point(w / 2, h / 2)},
        {"radius", std::to_string(std::max(1L, shorter * 45 / 100))},
    };
}

std::vector<Param> GradientParams(const GradientKind& kind) {
    using G = GradientGeometry;
    // These defaults fit the sample picture only; RunGradient replaces them with ones fitted to
    // the actual picture.
    auto d = GeometryDefaults(kSampleWidth, kSampleHeight);
    std::vector<Param> p;
    switch (kind.geometry) {
        case G::Line:
            p.push_back(Param::Points("from", d["from"], "start point x,y in pixels from the top-left"));
            p.push_back(Param::Points("to", d["to"], "end point x,y in pixels"));
            break;
        case G::Box:
            p.push_back(Param::Points("box", d["box"], "rectangle left,top;right,bottom in pixels"));
            break;
        case G::Radius:
            p.push_back(Param::Points("centre", d["centre"], "centre x,y in pixels"));
            p.push_back(Param::Int("radius", std::stol(d["radius"]), 1, 1 << 24, "radius in pixels"));
            break;
        case G::Angle:
            p.push_back(Param::Points("centre", d["centre"], "centre x,y in pixels"));
            p.push_back(
                Param::Int("angle", 0, 0, 359, "start angle, degrees counter-clockwise from the right"));
            break;
        case G::Diamond:
            p.push_back(Param::Points("centre", d["centre"], "centre x,y in pixels"));
            p.push_back(
                Param::Int("radius", std::stol(d["radius"]), 1, 1 << 24, "centre to a corner in pixels"));
            p.push_back(Param::Int("angle", 0, -3600, 3600, "turn in degrees; the squares repeat every 90"));
            break;
    }
    if (kind.multiStop) {
        p.push_back(Param::Text(
            "stops", "0:000000;4096:FFFFFF",
            "colour stops LOC:RRGGBB[:MID];... with LOC 0 ... 4096 or 0% ... 100% along the gradient"));
        p.push_back(Param::Text(
            "opacity", "", "opacity stops LOC:PERCENT[:MID];..., PERCENT 0 (clear) ... 100 (none: opaque)"));
        p.push_back(Param::Text("define", "", "stored definition file, used instead of the stops"));
        // The order of the choices matters, since GradientSettingsFrom takes index 1 as "yes".
        p.push_back(Param::Enum("reverse", {"no", "yes"}, "no", "run the definition end to start"));
    } else {
        p.push_back(Param::Colour("first", "000000", "colour at the start"));
        p.push_back(Param::Colour("second", "FFFFFF", "colour at the end"));
        // The index of the choice is cast straight to REPEAT_MODE, so this list must stay in the
        // order of that enumeration.
        p.push_back(Param::Enum("repeat", {"clamp", "repeat", "mirror"}, "clamp", "beyond the end"));
    }
    return p;
}

namespace {

// Points values can hold several points, so "10,20;30,40" is refused here. `out` is only written
// on success.
bool OnePoint(const ParamValues& v, const char* name, POINT& out, std::string& error) {
    const std::vector<POINT> points = v.Points(name);
    if (points.size() != 1) return Fail(error, std::string("--") + name + " needs one point x,y");
    out = points[0];
    return true;
}

// Splits the number from the low byte up into blue, green and red, the member order of RGBQUAD.
// 0xFF8000 gives blue 0, green 128 and red 255, and the alpha is set to opaque.
RGBQUAD Quad(unsigned long rgb) {
    return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 255};
}

}  // namespace

// Fills only the fields this kind uses and leaves the others at their previous values. After
// false, `s` may be partly filled.
bool GradientSettingsFrom(const GradientKind& kind, const ParamValues& v, GradientSettings& s,
                          std::string& error) {
    using G = GradientGeometry;
    switch (kind.geometry) {
        case G::Line:
            if (!OnePoint(v, "from", s.from, error) || !OnePoint(v, "to", s.to, error)) return false;
            break;
        case G::Box: {
            const std::vector<POINT> corners = v.Points("box");
            if (corners.size() != 2) return Fail(error, "--box needs two corners left,top;right,bottom");
            // The corners are used in the order typed, the first as left and top, the second as
            // right and bottom.
            s.box = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            break;
        }
        case G::Radius:
        case G::Angle:
        case G::Diamond:
            if (!OnePoint(v, "centre", s.centre, error)) return false;
            // The three centred geometries share this branch. MakeGradient then passes on only
            // what the class needs: size for radial, angle for angle, and both for diamond.
            s.size = static_cast<int>(v.Int("radius"));
            s.angle = static_cast<int>(v.Int("angle"));
            break;
    }
    if (kind.multiStop) {
        s.reverse = v.Enum("reverse") == 1;
        // The result is returned as it is, so a bad stop list or definition file ends the call
        // with its message already in `error`.
        return ResolveDefinition(v.Text("define"), v.Text("stops"), v.Text("opacity"), s.define, error);
    }
    s.first = Quad(v.Rgb("first"));
    s.second = Quad(v.Rgb("second"));
    s.repeat = static_cast<REPEAT_MODE>(v.Enum("repeat"));
    return true;
}

}  // namespace kivimg
