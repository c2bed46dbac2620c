/*
 * Holds the table of processes and the typed parameters they declare. A ProcessRegistrar adds an
 * entry built by a function; the tool then starts from DefaultValues, checks given texts with
 * CheckParamValue, loads pictures with LoadImageParams and makes the process from the values.
 * Values stay as text and are parsed at each access, with the same parsers that the check uses.
 * The accessors do not report bad text but fall back to a neutral value, so checking has to come
 * first.
 */
#include "Registry.h"

#include <filesystem>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ImageFile.h"
#include "PixelRows.h"
#include "Suggest.h"

namespace kivimg {

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The whole trimmed text must be a number that fits a long: "12px" and overflowing digits give
// false. `out` is meaningful only on true.
bool ParseInt(const std::string& text, long& out) {
    const std::string s = Trim(text);
    // from_chars does not accept a leading plus sign, so it is skipped here.
    const char* begin = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(begin, end, out);
    return !s.empty() && ec == std::errc() && ptr == end;
}

bool ParseReal(const std::string& text, double& out) {
    const std::string s = Trim(text);
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // strtod also reads "inf" and "nan" and turns overflow into infinity; isfinite refuses them
    // all. Comparing `end` refuses trailing text.
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// RRGGBB or AARRGGBB, with or without '#', as 0xAARRGGBB.
bool ParseColour(const std::string& text, unsigned long& out) {
    std::string s = Trim(text);
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) return false;
    // strtoul alone would accept a sign or a 0x prefix, so "0x12AB" would pass as six characters.
    // The unsigned char parameter keeps isxdigit within its allowed range.
    if (!std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); })) return false;
    out = std::strtoul(s.c_str(), nullptr, 16);
    return true;
}

// "1,2;3,4" gives two points. Empty text is a valid empty list and one trailing semicolon is
// accepted, but an empty pair in the middle is not. On false, `out` may hold the points read so
// far.
bool ParsePoints(const std::string& text, std::vector<POINT>& out) {
    out.clear();
    std::size_t start = 0;
    const std::string s = Trim(text);
    while (start < s.size()) {
        std::size_t end = s.find(';', start);
        if (end == std::string::npos) end = s.size();
        const std::string pair = s.substr(start, end - start);
        const std::size_t comma = pair.find(',');
        long x = 0, y = 0;
        // Casting to LONG and comparing refuses coordinates that a long can hold but a LONG
        // cannot.
        if (comma == std::string::npos || !ParseInt(pair.substr(0, comma), x) ||
            !ParseInt(pair.substr(comma + 1), y) || x != static_cast<LONG>(x) || y != static_cast<LONG>(y)) {
            return false;
        }
        out.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
        start = end + 1;
    }
    return true;
}

// Exact, case-sensitive match; the index also selects the entry in `choiceValues`.
int EnumIndex(const Param& p, const std::string& value) {
    for (std::size_t i = 0; i < p.choices.size(); ++i) {
        if (p.choices[i] == value) return static_cast<int>(i);
    }
    return -1;
}

// Six significant digits without trailing zeros, so 0.50 becomes "0.5". A Real parameter's default
// is stored in this form and parsed again when read.
std::string FormatNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string RangeText(const Param& p) {
    return p.type == ParamType::Int
               ? std::to_string(static_cast<long>(p.min)) + ".." + std::to_string(static_cast<long>(p.max))
               : FormatNumber(p.min) + ".." + FormatNumber(p.max);
}

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

}  // namespace

// Param constructors.

Param Param::Int(std::string name, long def, long min, long max, std::string help) {
    // The default is kept as text so that it takes the same path as a value from the user. The
    // initialisers are positional here and in the functions below, so they must follow the order
    // of Param's fields.
    Param p{std::move(name),
            ParamType::Int,
            std::to_string(def),
            static_cast<double>(min),
            static_cast<double>(max),
            {},
            {},
            std::move(help)};
    return p;
}

Param Param::Real(std::string name, double def, double min, double max, std::string help) {
    return Param{std::move(name), ParamType::Real, FormatNumber(def), min, max, {}, {}, std::move(help)};
}

Param Param::Colour(std::string name, std::string def, std::string help) {
    return Param{std::move(name), ParamType::Colour, std::move(def), 0, 0, {}, {}, std::move(help)};
}

Param Param::Points(std::string name, std::string def, std::string help) {
    return Param{std::move(name), ParamType::Points, std::move(def), 0, 0, {}, {}, std::move(help)};
}

Param Param::Image(std::string name, std::string help) {
    // An empty default fails CheckParamValue, which is what makes an image parameter required.
    return Param{std::move(name), ParamType::Image, "", 0, 0, {}, {}, std::move(help)};
}

// `values` runs parallel to `choices` and gives the number behind each one; where it is empty or
// too short, the index itself is used.
Param Param::Enum(std::string name, std::vector<std::string> choices, std::string def, std::string help,
                  std::vector<int> values) {
    return Param{std::move(name),    ParamType::Enum,   std::move(def), 0, 0,
                 std::move(choices), std::move(values), std::move(help)};
}

Param Param::Text(std::string name, std::string def, std::string help) {
    return Param{std::move(name), ParamType::Text, std::move(def), 0, 0, {}, {}, std::move(help)};
}

Param Param::Channels() {
    // The numbers are bit sets with red 1, green 2 and blue 4: "red-blue" is 1 + 4 = 5 and "rgb"
    // is 7. ParamValues::Channels casts them to IMAGE_CHANNEL, so they must match that type.
    return Enum("channels", {"rgb", "red", "green", "blue", "red-green", "red-blue", "green-blue"}, "rgb",
                "colour channels to change", {7, 1, 2, 4, 3, 5, 6});
}

Param Param::ClockSeed() {
    return Int("seed", -1, -1, 2147483647, "seed of the random sequence; -1 seeds it from the clock");
}

void SeedFromValues(const ParamValues& values) {
    // A negative seed leaves the generator untouched here. The process should declare "seed",
    // since Int gives 0 for an unknown name and that would count as a seed.
    if (const long seed = values.Int("seed"); seed >= 0) KivSrand(static_cast<unsigned>(seed));
}

// ParamValues accessors: the given value, else the declared default.

namespace {

// A name neither given nor declared yields empty text, which the numeric accessors turn into 0.
std::string RawValue(const ParamValues& v, const std::string& name) {
    if (auto it = v.m_raw.find(name); it != v.m_raw.end()) return it->second;
    if (auto it = v.m_params.find(name); it != v.m_params.end() && it->second) {
        return it->second->defaultValue;
    }
    return "";
}

}  // namespace

// Ranges are not checked again here; only CheckParamValue compares with min and max.
long ParamValues::Int(const std::string& name) const {
    long v = 0;
    return ParseInt(RawValue(*this, name), v) ? v : 0;
}

double ParamValues::Real(const std::string& name) const {
    double v = 0;
    return ParseReal(RawValue(*this, name), v) ? v : 0.0;
}

unsigned long ParamValues::Rgb(const std::string& name) const {
    unsigned long v = 0;
    return ParseColour(RawValue(*this, name), v) ? v : 0;
}

unsigned long ParamValues::ColorRef(const std::string& name) const {
    const unsigned long rgb = Rgb(name);
    // Swaps red and blue and drops any alpha byte: 0x112233 becomes 0x332211.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

std::vector<POINT> ParamValues::Points(const std::string& name) const {
    std::vector<POINT> points;
    return ParsePoints(RawValue(*this, name), points) ? points : std::vector<POINT>{};
}

CKivObjImage& ParamValues::Image(const std::string& name) const {
    // Creates an empty image on first use, so the reference is valid even when nothing was loaded.
    // Later calls with the same name return the same object, which the shared pointer in the map
    // keeps alive.
    auto& slot = m_images[name];
    if (!slot) slot = std::make_shared<CKivObjImage>();
    return *slot;
}

int ParamValues::Enum(const std::string& name) const {
    const auto found = m_params.find(name);
    if (found == m_params.end() || !found->second) return 0;
    const Param& p = *found->second;
    // Text that matches no choice counts as the first one. For "blue" in the channels parameter
    // the index is 3 and the result `choiceValues[3]`, which is 4.
    const int index = std::max(0, EnumIndex(p, RawValue(*this, name)));
    return index < static_cast<int>(p.choiceValues.size()) ? p.choiceValues[static_cast<std::size_t>(index)]
                                                           : index;
}

std::string ParamValues::Text(const std::string& name) const { return RawValue(*this, name); }

IMAGE_CHANNEL ParamValues::Channels() const { return static_cast<IMAGE_CHANNEL>(Enum("channels")); }

// Registration.

void RegisterProcess(ProcessEntry entry) { NamedTable<ProcessEntry>::Add(std::move(entry)); }

ProcessRegistrar::ProcessRegistrar(ProcessEntry (*make)(), const char* file) {
    ProcessEntry entry = make();
    // An entry without a family takes the name of its source file without directory and extension:
    // "src/Blur.cpp" gives "Blur".
    if (entry.family.empty()) entry.family = std::filesystem::path(file).stem().string();
    RegisterProcess(std::move(entry));
}

const std::vector<ProcessEntry>& Processes() { return NamedTable<ProcessEntry>::Entries(); }

const ProcessEntry* FindProcess(const std::string& name) { return NamedTable<ProcessEntry>::Find(name); }

// Tool side.

std::string CheckParamValue(const Param& p, const std::string& value) {
    long i = 0;
    double r = 0;
    unsigned long c = 0;
    std::vector<POINT> points;
    // Empty text means the value is fine; otherwise the result is a message for the user. Each
    // case tests with the parser its accessor uses, so a value that passes here is read back
    // without the fallback.
    switch (p.type) {
        case ParamType::Int:
            if (!ParseInt(value, i)) return "'" + value + "' is not a whole number";
            if (i < p.min || i > p.max) return value + " is out of range " + RangeText(p);
            return "";
        case ParamType::Real:
            if (!ParseReal(value, r)) return "'" + value + "' is not a number";
            if (r < p.min || r > p.max) return value + " is out of range " + RangeText(p);
            return "";
        case ParamType::Colour:
            return ParseColour(value, c) ? "" : "'" + value + "' is not a colour (RRGGBB or #RRGGBB)";
        case ParamType::Points:
            return ParsePoints(value, points) ? "" : "'" + value + "' is not a point list (x,y;x,y;...)";
        case ParamType::Image:
            // Only tests that a name was given; the file is opened later, in LoadImageParams.
            return value.empty() ? "needs an image file" : "";
        case ParamType::Enum:
            if (EnumIndex(p, value) >= 0) return "";
            return "'" + value + "' is not one of " + Join(p.choices, ", ") + DidYouMean(value, p.choices);
        case ParamType::Text:
            return "";
    }
    return "unknown parameter type";
}

const char* ParamTypeName(ParamType type) {
    switch (type) {
        case ParamType::Int:
            return "int";
        case ParamType::Real:
            return "real";
        case ParamType::Colour:
            return "colour";
        case ParamType::Points:
            return "points";
        case ParamType::Image:
            return "image";
        case ParamType::Enum:
            return "enum";
        case ParamType::Text:
            return "text";
    }
    return "?";
}

std::string DescribeParam(const Param& p) {
    switch (p.type) {
        case ParamType::Int:
        case ParamType::Real:
            return std::string(ParamTypeName(p.type)) + " " + RangeText(p);
        case ParamType::Colour:
            return "colour RRGGBB";
        case ParamType::Points:
            return "points x,y;x,y;...";
        case ParamType::Image:
            return "image FILE";
        case ParamType::Enum:
            return Join(p.choices, "|");
        case ParamType::Text:
            return "text";
    }
    return "";
}

ParamValues DefaultValues(const ProcessEntry& entry) {
    ParamValues v;
    // Stores pointers into `entry.params`, so the entry must outlive the values and its list must
    // not be changed meanwhile. With `m_raw` empty, every accessor for text or numbers sees the
    // declared default.
    for (const Param& p : entry.params) v.m_params[p.name] = &p;
    return v;
}

bool LoadImageParams(const ProcessEntry& entry, ParamValues& values, std::string& file, std::string& error) {
    for (const Param& p : entry.params) {
        const auto given = values.m_raw.find(p.name);
        // Image parameters that were not given are skipped, not reported as errors.
        if (p.type != ParamType::Image || given == values.m_raw.end()) continue;
        // Loads into a fresh image that enters the map only on success. The first failure ends the
        // loop with its name in `file` and the reason in `error`.
        auto image = std::make_shared<CKivObjImage>();
        if (!LoadImageFile(given->second, *image, error)) {
            file = given->second;
            return false;
        }
        values.m_images[p.name] = image;
    }
    // The entry's own reader runs last, when the image parameters are already in `values`.
    return !entry.readsFiles || entry.readsFiles(values, file, error);
}

bool ProcessAccepts(const ProcessEntry& entry, const ParamValues& values, CKivInterfacePixelProcess& process,
                    const CKivObjImage& image) {
    // The process judges the depth first; the entry's optional test can then refuse the image on
    // account of the chosen values.
    return process.ValidateColorBits(&image) && (!entry.accepts || entry.accepts(values, image));
}

// Finds the depths by trial: at each one a process is made from default values and asked about a 4
// x 4 picture. Other values may therefore lead to a different answer in ProcessAccepts.
std::vector<int> AcceptedDepths(const ProcessEntry& entry) {
    std::vector<int> depths;
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        CKivObjImage probe;
        // Only palette depths get a colour table, 16 entries at 4 bits for example; a depth at
        // which no image can be created is left out.
        if (!NewImage(probe, 4, 4, bits, bits <= 8 ? 1 << bits : 0)) continue;
        WriteGreyRamp(probe, 1 << std::min(bits, 8));
        ParamValues values = DefaultValues(entry);
        for (const Param& p : entry.params) {
            // Each image parameter gets a copy of the probe, so a process that compares its
            // pictures sees equal size and depth.
            if (p.type == ParamType::Image) values.m_images[p.name] = std::make_shared<CKivObjImage>(probe);
        }
        const auto process = entry.make ? entry.make(values) : nullptr;
        if (process && ProcessAccepts(entry, values, *process, probe)) depths.push_back(bits);
    }
    return depths;
}

std::string DepthList(const std::vector<int>& depths) {
    if (depths.empty()) return "none";
    std::string out;
    for (std::size_t i = 0; i < depths.size(); ++i) {
        // The last separator is a word: {8, 24, 32} becomes "8, 24 or 32" and {8, 24} becomes "8
        // or 24".
        if (i > 0) out += i + 1 == depths.size() ? " or " : ", ";
        out += std::to_string(depths[i]);
    }
    return out;
}

}  // namespace kivimg
