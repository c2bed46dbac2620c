// Gradient processes: six two-colour gradients painted pixel by pixel and five
// multi-stop gradients painted as a whole. The multi-stop ones need 32 bits.
#include "Registry.h"
#include "commands/GradientDefinition.h"

namespace {

using namespace kivimg;

ProcessEntry Entry(const char* name) {
    const GradientKind& kind = *FindGradientKind(name);
    ProcessEntry entry{std::string("gradient-") + kind.name, kind.summary, GradientParams(kind),
                       [&kind](const ParamValues& values) -> std::unique_ptr<CKivInterfacePixelProcess> {
                           GradientSettings settings;
                           std::string error;
                           if (!GradientSettingsFrom(kind, values, settings, error)) return nullptr;
                           return MakeGradient(kind, settings);
                       }};
    // Stops and shapes that do not parse are usage errors; a stored definition that
    // cannot be read is the file's.
    entry.refuses = [&kind](const ParamValues& values) {
        if (!values.Text("define").empty()) return std::string();
        GradientSettings settings;
        std::string error;
        return GradientSettingsFrom(kind, values, settings, error) ? std::string() : error;
    };
    entry.readsFiles = [](const ParamValues& values, std::string& file, std::string& error) {
        file = values.Text("define");
        CKivGradientColorsDefine define;
        return file.empty() || LoadDefinition(file, define, error);
    };
    return entry;
}

}  // namespace

KIVIMG_REGISTER(gradient_line) { return Entry("line"); }
// The macro argument is an identifier and takes an underscore; the lookup name has a hyphen, and
// the process is called gradient-bi-line.
KIVIMG_REGISTER(gradient_bi_line) { return Entry("bi-line"); }
KIVIMG_REGISTER(gradient_conical_sym) { return Entry("conical-sym"); }
KIVIMG_REGISTER(gradient_conical_asym) { return Entry("conical-asym"); }
KIVIMG_REGISTER(gradient_ellipse) { return Entry("ellipse"); }
KIVIMG_REGISTER(gradient_rect) { return Entry("rect"); }
KIVIMG_REGISTER(gradient_linear) { return Entry("linear"); }
KIVIMG_REGISTER(gradient_reflected) { return Entry("reflected"); }
KIVIMG_REGISTER(gradient_radial) { return Entry("radial"); }
KIVIMG_REGISTER(gradient_angle) { return Entry("angle"); }
KIVIMG_REGISTER(gradient_diamond) { return Entry("diamond"); }
