#include "ProcessRun.h"

#include <chrono>

#include "Interrupt.h"
#include "PixelRows.h"
#include "Progress.h"

namespace kivimg {

namespace {

template <class Run>
RunReport TimedRun(const std::string& label, Run run) {
    RunReport report;
    TerminalProgress progress(label);
    const auto start = std::chrono::steady_clock::now();
    const int result = run(progress);
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.Finish();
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
    CKivObjImage probe(5, 4, 32);
    const auto process = entry.make ? entry.make(values) : nullptr;
    if (!process || !probe.IsValidImage() || !ProcessAccepts(entry, values, *process, probe)) return false;
    probe.SinglePixelProcessProc(*process, nullptr);
    return probe.Width() != 5 || probe.Height() != 4;
}

int PrepareDepth(const ProcessEntry& entry, const ParamValues& values, CKivInterfacePixelProcess& process,
                 CKivObjImage& image, const std::vector<int>& depths) {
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

std::string DescribeValues(const ProcessEntry& entry, const ParamValues& values) {
    std::string out;
    for (const Param& p : entry.params) {
        const auto given = values.m_raw.find(p.name);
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
