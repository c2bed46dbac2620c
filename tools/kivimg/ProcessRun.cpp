/*
 * Runs image processes with a timed progress bar and handles the colour depths around a run. A
 * caller picks depths to try with AutomaticDepths, lets PrepareDepth convert the image to one the
 * process accepts, runs it over the whole image or a selection, and passes the result to
 * SettleResultDepth. Both run functions go through TimedRun, so they time, draw and report in the
 * same way.
 */
#include "ProcessRun.h"

#include <chrono>
#include <vector>

#include "Interrupt.h"
#include "PixelRows.h"
#include "Progress.h"

namespace kivimg {

namespace {

// `run` gets the progress object and returns non-zero for success. The clock stops before the bar
// is removed, so drawing the end does not count.
template <class Run>
RunReport TimedRun(const std::string& label, Run run) {
    RunReport report;
    TerminalProgress progress(label);
    const auto start = std::chrono::steady_clock::now();
    const int result = run(progress);
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.Finish();
    // Checked before `result`, so a run that was cancelled counts as interrupted whatever it
    // returned.
    if (Interrupted() || progress.IsCancelled())
        report.result = RunResult::Interrupted;
    else
        report.result = result ? RunResult::Done : RunResult::Failed;
    return report;
}

}  // namespace

RunReport RunProcess(CKivInterfacePixelProcess& process, CKivObjImage& image, const std::string& label) {
    return TimedRun(label, [&](CKivCommonProgress& progress) {
        return image.SinglePixelProcessProc(process, &progress);
    });
}

RunReport RunProcessInSelection(CKivInterfacePixelProcess& process, CKivObjImage& image,
                                const CKivObjSelection& selection, const std::string& label) {
    return TimedRun(label, [&](CKivCommonProgress& progress) {
        return selection.SinglePixelProcessProc(process, image, POINT{0, 0}, &progress);
    });
}

bool ChangesPictureSize(const ProcessEntry& entry, const ParamValues& values) {
    // The sides differ so that a quarter turn shows up too: 5 x 4 would become 4 x 5. A process
    // that cannot be made or refuses this probe gives false.
    CKivObjImage probe(5, 4, 32);
    const auto process = entry.make ? entry.make(values) : nullptr;
    if (!process || !probe.IsValidImage() || !ProcessAccepts(entry, values, *process, probe)) return false;
    probe.SinglePixelProcessProc(*process, nullptr);
    return probe.Width() != 5 || probe.Height() != 4;
}

int PrepareDepth(const ProcessEntry& entry, const ParamValues& values, CKivInterfacePixelProcess& process,
                 CKivObjImage& image, const std::vector<int>& depths) {
    // The order of `depths` is the order of preference. For an 8-bit image, {0, 24, 32} and a
    // process that takes only 32 bits, 0 and 24 are refused and 32 is returned. `image` is
    // replaced only once a converted copy has been accepted, so -1 leaves it as it was.
    for (const int bits : depths) {
        if (bits == 0 || bits == image.ColorBits()) {
            if (ProcessAccepts(entry, values, process, image)) return image.ColorBits();
            continue;
        }
        CKivObjImage converted;
        if (ConvertDepth(image, bits, converted) && ProcessAccepts(entry, values, process, converted)) {
            image.Transfer(converted);
            return bits;
        }
    }
    return -1;
}

bool IsGreyPicture(const CKivObjImage& image, bool opaque) {
    if (!image.IsValidImage()) return false;
    std::vector<unsigned char> bgra(static_cast<std::size_t>(image.Width()) * 4);
    for (int y = 0; y < image.Height(); ++y) {
        DecodeRowBgra(image, y, bgra.data());
        for (std::size_t i = 0; i < bgra.size(); i += 4) {
            if (bgra[i] != bgra[i + 1] || bgra[i] != bgra[i + 2] || (opaque && bgra[i + 3] != 255))
                return false;
        }
    }
    return true;
}

std::vector<int> AutomaticDepths(const CKivObjImage& image) {
    std::vector<int> depths{0, 24, 32};
    // Depth 8 comes last, as a fallback; alpha is ignored in this test.
    if (IsGreyPicture(image, false)) depths.push_back(8);
    return depths;
}

namespace {

bool TableAllZero(const CKivObjImage& image) {
    const RGBQUAD* pal = image.GetPalette();
    const int entries = image.GetPaletteEntryCount();
    // An image without a colour table is not one with a zero table.
    if (!pal || entries <= 0) return false;
    for (int i = 0; i < entries; ++i) {
        if (pal[i].rgbBlue || pal[i].rgbGreen || pal[i].rgbRed) return false;
    }
    return true;
}

}  // namespace

bool SettleResultDepth(CKivObjImage& result, int originalBits, bool grey) {
    const int bits = result.ColorBits();
    // The ramp fills the whole table, for example 1 << 4 = 16 entries at 4 bits.
    if (bits <= 8 && TableAllZero(result)) WriteGreyRamp(result, 1 << bits);
    // Opacity is required because the 8-bit grey result has no alpha to keep. A 1-bit original
    // also comes back as 8 bits, not 1.
    if (!grey || originalBits > 8 || bits <= 8 || !IsGreyPicture(result, true)) return true;
    CKivObjImage narrow;
    if (!ConvertDepth(result, 8, narrow)) return false;
    result.Transfer(narrow);
    return true;
}

std::string DescribeValues(const ProcessEntry& entry, const ParamValues& values) {
    std::string out;
    for (const Param& p : entry.params) {
        const auto given = values.m_raw.find(p.name);
        // The declared default stands in for a parameter that was not given, and an empty value is
        // shown as a pair of quotes.
        const std::string value = given != values.m_raw.end() ? given->second : p.defaultValue;
        out += (out.empty() ? "" : " ") + p.name + "=" + (value.empty() ? "\"\"" : value);
    }
    return out;
}

void PrintProcess(const ProcessEntry& entry, std::FILE* out) {
    std::fprintf(out, "%s - %s\n", entry.name.c_str(), entry.summary.c_str());
    std::fprintf(out, "    accepts %s-bit pictures\n", DepthList(AcceptedDepths(entry)).c_str());
    for (const Param& p : entry.params) {
        const std::string def = p.type == ParamType::Image ? "required"
                                : p.defaultValue.empty()   ? "default \"\""
                                                           : "default " + p.defaultValue;
        std::fprintf(out, "    --%-14s %s (%s)  %s\n", p.name.c_str(), DescribeParam(p).c_str(), def.c_str(),
                     p.help.c_str());
    }
}

}  // namespace kivimg
