// Gradients in kivimg: multi-stop definitions written on the command line or read
// from a stored definition file, and the eleven gradient processes built from one
// set of settings. Used by the process registry and by 'kivimg gradient'.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

#include "Registry.h"

namespace kivimg {

using namespace KivImageTransform;

// Parses "LOC:RRGGBB[:MID];..." colour stops. LOC is 0 ... 4096 along the gradient
// (or N% of it), MID the percent of the segment before the stop where the two
// colours mix half and half (default 50). Stops must not go backwards.
bool ParseColorStops(const std::string& text, std::vector<KivGradientColorStop>& out, std::string& error);
// Parses "LOC:PERCENT[:MID];..." transparency stops, PERCENT 0 (clear) ... 100.
bool ParseTransparencyStops(const std::string& text, std::vector<KivGradientTransparencyStop>& out,
                            std::string& error);

// A definition from stop lists (at least two colour stops; no transparency stops
// means opaque throughout).
bool DefinitionFromStops(const std::string& colors, const std::string& opacity, CKivGradientColorsDefine& out,
                         std::string& error);
// Reads a stored definition; it must hold at least two colour stops.
bool LoadDefinition(const std::string& path, CKivGradientColorsDefine& out, std::string& error);
// Writes the stored form of `define` to `path`.
bool SaveDefinition(const std::string& path, CKivGradientColorsDefine& define, std::string& error);
// The stored definition file when `file` is not empty, else the stop lists.
bool ResolveDefinition(const std::string& file, const std::string& colors, const std::string& opacity,
                       CKivGradientColorsDefine& out, std::string& error);

// Where a gradient takes its shape from.
enum class GradientGeometry {
    Line,     // from, to
    Box,      // a rectangle: left, top, right, bottom
    Radius,   // centre and radius
    Angle,    // centre and start angle
    Diamond,  // centre, size and angle
};

struct GradientKind {
    const char* name;  // as typed after 'kivimg gradient'; the process is "gradient-NAME"
    const char* summary;
    bool multiStop;  // a stop definition (else two colours and a repeat mode)
    GradientGeometry geometry;
};

const std::vector<GradientKind>& GradientKinds();
const GradientKind* FindGradientKind(const std::string& name);

struct GradientSettings {
    POINT from{0, 0}, to{0, 0};
    RECT box{0, 0, 0, 0};
    POINT centre{0, 0};
    int size = 0;   // radius of the radial gradient, size of the diamond
    int angle = 0;  // degrees
    RGBQUAD first{0, 0, 0, 255}, second{255, 255, 255, 255};
    REPEAT_MODE repeat = REPEAT_CLAMP;
    bool reverse = false;
    CKivGradientColorsDefine define;
};

// The process of `kind`. A multi-stop process keeps its own copy of the definition
// for as long as it lives.
std::unique_ptr<CKivInterfacePixelProcess> MakeGradient(const GradientKind& kind,
                                                        const GradientSettings& settings);

// Shape parameters fitted to a width x height picture ("from", "to", "box",
// "centre", "radius"), as command-line text. The diamond's size is its "radius".
std::map<std::string, std::string> GeometryDefaults(int width, int height);
// The parameters of the process of `kind`, with defaults for the sample picture.
std::vector<Param> GradientParams(const GradientKind& kind);
// Settings from parameter values; false with a message when a value does not fit.
bool GradientSettingsFrom(const GradientKind& kind, const ParamValues& values, GradientSettings& out,
                          std::string& error);

}  // namespace kivimg
