// The process registry of kivimg: every process class of the library under a short
// kebab-case name, with typed parameters, their defaults and ranges.
//
// Each family registers its processes from its own file in processes/, e.g.
//
//   KIVIMG_REGISTER(brightness) {
//       return ProcessEntry{"brightness", "Adds a constant to each channel",
//           {Param::Int("amount", 0, -255, 255, "value added"), Param::Channels()},
//           [](const ParamValues& v) {
//               return std::make_unique<CKivPixelBrightness>(v.Int("amount"), v.Channels());
//           }};
//   }
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

#include "NamedTable.h"

namespace kivimg {

using namespace KivImageTransform;

enum class ParamType { Int, Real, Colour, Points, Image, Enum, Text };

struct Param {
    std::string name;
    ParamType type = ParamType::Int;
    std::string defaultValue;  // as typed on the command line
    double min = 0;            // Int and Real only
    double max = 0;
    std::vector<std::string> choices;  // Enum: names; the value is the index unless
    std::vector<int> choiceValues;     // choiceValues gives the number for each name
    std::string help;

    static Param Int(std::string name, long def, long min, long max, std::string help);
    static Param Real(std::string name, double def, double min, double max, std::string help);
    // A colour written as RRGGBB or #RRGGBB (or AARRGGBB); default as text.
    static Param Colour(std::string name, std::string def, std::string help);
    // "x,y;x,y;..." points.
    static Param Points(std::string name, std::string def, std::string help);
    // Path of a second image file; the tool loads it (empty default: required).
    static Param Image(std::string name, std::string help);
    static Param Enum(std::string name, std::vector<std::string> choices, std::string def, std::string help,
                      std::vector<int> values = {});
    // Free text, such as an output path.
    static Param Text(std::string name, std::string def, std::string help);
    // The colour channels a tone filter works on: an enum "channels" with the names
    // rgb, red, green, blue, red-green, red-blue, green-blue (default rgb).
    static Param Channels();
    // "seed" of a process that seeds the library's random sequence from the clock when
    // made: -1 (the default) leaves it so, another value restarts the sequence from it
    // (see SeedFromValues), so that a run can be repeated.
    static Param ClockSeed();
};

// Parsed parameter values of one run. Every accessor takes a declared name.
class ParamValues {
public:
    long Int(const std::string& name) const;
    double Real(const std::string& name) const;
    // Colour as 0x00RRGGBB (red in bits 16-23), alpha in bits 24-31 when given.
    unsigned long Rgb(const std::string& name) const;
    // Colour as a colour reference 0x00BBGGRR (red in the low byte).
    unsigned long ColorRef(const std::string& name) const;
    std::vector<POINT> Points(const std::string& name) const;
    // The loaded image of an Image parameter (empty image when not loaded).
    CKivObjImage& Image(const std::string& name) const;
    int Enum(const std::string& name) const;
    std::string Text(const std::string& name) const;
    // The "channels" parameter of Param::Channels().
    IMAGE_CHANNEL Channels() const;
    bool Has(const std::string& name) const { return m_raw.count(name) != 0; }

    // Filled by the tool: m_raw holds the values given on the command line, the
    // declared default applies to every other parameter.
    std::map<std::string, std::string> m_raw;
    std::map<std::string, const Param*> m_params;
    mutable std::map<std::string, std::shared_ptr<CKivObjImage>> m_images;
};

using ProcessFactory = std::function<std::unique_ptr<CKivInterfacePixelProcess>(const ParamValues&)>;

struct ProcessEntry {
    std::string name;     // kebab-case
    std::string summary;  // one line
    std::vector<Param> params;
    ProcessFactory make;
    // Optional: false when the process cannot run with these values on this image
    // (for checks beyond ValidateColorBits). Null means always.
    std::function<bool(const ParamValues&, const CKivObjImage&)> accepts = nullptr;
    // Why the demo gallery leaves it out ("" to run it there with its defaults).
    std::string notInDemo = {};
    bool measures = false;  // only prints what it measures: 'apply' takes IN alone
    // Optional: why these values cannot run whatever the picture ("" when they can),
    // said to the user as a usage error before any file is read.
    std::function<std::string(const ParamValues&)> refuses = nullptr;
    // Optional: reads the files named by parameters other than pictures (a stored
    // definition, say); false with the file and the message when one cannot be read.
    std::function<bool(const ParamValues&, std::string& file, std::string& error)> readsFiles = nullptr;
    // A Text parameter naming a file the process writes itself (empty: none); a
    // failed run is said about that file.
    std::string writesFile = {};
    // Options the example in its help needs beyond the defaults, e.g. "--text out.txt".
    std::string exampleOptions = {};
    // The family it belongs to: the name of the file in processes/ that registers it.
    std::string family = {};
};

// Restarts the library's random sequence from the "seed" of Param::ClockSeed() when it
// is not -1; called by the factory after making the process.
void SeedFromValues(const ParamValues& values);

void RegisterProcess(ProcessEntry entry);
// Every registered process, sorted by name.
const std::vector<ProcessEntry>& Processes();
const ProcessEntry* FindProcess(const std::string& name);

// Tool side of the registry.

// Why `value` is not acceptable for `param` ("" when it is).
std::string CheckParamValue(const Param& param, const std::string& value);
const char* ParamTypeName(ParamType type);
// "int -255..255", "enum rgb|red|...", as shown by list and help.
std::string DescribeParam(const Param& param);
// Values with every declared parameter at its default.
ParamValues DefaultValues(const ProcessEntry& entry);
// Loads the files of the Image parameters given in `values` and reads the others the
// entry names (`readsFiles`); false with the file and the message when one fails.
bool LoadImageParams(const ProcessEntry& entry, ParamValues& values, std::string& file, std::string& error);
// True when a process built from `values` accepts `image` (ValidateColorBits and
// the entry's own `accepts`).
bool ProcessAccepts(const ProcessEntry& entry, const ParamValues& values, CKivInterfacePixelProcess& process,
                    const CKivObjImage& image);
// The depths (1, 4, 8, 16, 24, 32) the process accepts with its defaults, found by
// offering it a small image of each depth (Image parameters get an image of the
// same depth and size).
std::vector<int> AcceptedDepths(const ProcessEntry& entry);
// "24 or 32", "8, 24 or 32", "none".
std::string DepthList(const std::vector<int>& depths);

// Registers the entry made by `make`, its family taken from `file` (the registering
// source file) unless the entry names one.
struct ProcessRegistrar {
    ProcessRegistrar(ProcessEntry (*make)(), const char* file);
};

#define KIVIMG_REGISTER(id)                                                                          \
    static ::kivimg::ProcessEntry kivimg_make_process_##id();                                        \
    static const ::kivimg::ProcessRegistrar kivimg_process_registrar_##id(&kivimg_make_process_##id, \
                                                                          __FILE__);                 \
    static ::kivimg::ProcessEntry kivimg_make_process_##id()

}  // namespace kivimg
