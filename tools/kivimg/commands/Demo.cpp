// kivimg demo [--out DIR] [--to PICTURE] [IN]: every registered process over one
// picture, with an HTML gallery of the results, and a page of every transition.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Command.h"
#include "DemoAnimation.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "ProcessRun.h"
#include "PixelRows.h"
#include "SamplePicture.h"
#include "SelectionArgs.h"
#include "Transitions.h"

namespace kivimg {

namespace {

namespace fs = std::filesystem;

struct GalleryRow {
    std::string name, summary, params, file, note;
    double seconds = 0;
};

std::string Html(const std::string& s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Page(const std::string& source, const std::string& animation,
                 const std::vector<GalleryRow>& rows) {
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kivimg demo</title>\n"
        "<style>body{font-family:sans-serif;margin:2em}td,th{padding:6px;border-bottom:1px solid "
        "#ccc;vertical-align:top;text-align:left}img{background:repeating-conic-gradient(#ddd 0 "
        "25%,#fff 0 50%) 0 0/16px 16px}code{font-size:90%}</style></head><body>\n"
        "<h1>kivimg demo</h1>\n<p>Picture: " +
        Html(source) +
        "</p>\n"
        "<p><a href=\"transitions.html\">Transitions</a> between this picture and another</p>\n"
        "<p><img src=\"original.png\" width=\"512\" alt=\"original\"></p>\n";
    if (!animation.empty())
        html += "<h2>Animation</h2>\n<p>A pan with a fade, made by <code>kivimg gif animation/frame-*.png " +
                Html(animation) +
                "</code>: each frame cut to what changed, one octree palette.</p>\n<p><img src=\"" +
                Html(animation) + "\" alt=\"animation\"></p>\n";
    if (rows.empty())
        html += "<p>No processes are registered yet.</p>\n";
    else
        html +=
            "<table>\n<tr><th>process</th><th>parameters</th><th>before</th><th>after</th><th>time</th></"
            "tr>\n";
    for (const GalleryRow& r : rows) {
        html += "<tr><td><b>" + Html(r.name) + "</b><br>" + Html(r.summary) + "</td><td><code>" +
                Html(r.params) +
                "</code></td><td><img src=\"original.png\" width=\"256\" alt=\"before\"></td><td>";
        html += r.file.empty() ? "" : "<img src=\"" + Html(r.file) + "\" width=\"256\" alt=\"after\">";
        if (!r.note.empty()) html += (r.file.empty() ? "" : "<br>") + Html(r.note);
        char time[32];
        std::snprintf(time, sizeof time, "%.1f ms", r.seconds * 1000.0);
        html += std::string("</td><td>") + (r.file.empty() ? "" : time) + "</td></tr>\n";
    }
    if (!rows.empty()) html += "</table>\n";
    return html + "</body></html>\n";
}

// Runs one entry with its defaults on a copy of `picture`; Image parameters get the
// picture itself. Returns false when interrupted.
bool RunOne(const ProcessEntry& entry, const CKivObjImage& picture, const fs::path& dir, GalleryRow& row) {
    ParamValues values = DefaultValues(entry);
    for (const Param& p : entry.params) {
        if (p.type == ParamType::Image) values.m_images[p.name] = std::make_shared<CKivObjImage>(picture);
    }
    row = GalleryRow{entry.name, entry.summary, DescribeValues(entry, values), "", "", 0};
    CKivObjImage image(picture);
    const auto process = entry.make ? entry.make(values) : nullptr;
    const int bits = process ? PrepareDepth(entry, values, *process, image, {0, 32, 24, 8}) : -1;
    if (bits < 0) {
        row.note = "skipped: accepts " + DepthList(AcceptedDepths(entry)) + "-bit pictures only";
        return true;
    }
    if (bits != picture.ColorBits()) row.note = "run on a " + std::to_string(bits) + "-bit copy";
    const RunReport report = RunProcess(*process, image, entry.name);
    row.seconds = report.seconds;
    if (report.result == RunResult::Interrupted) return false;
    if (report.result == RunResult::Failed) {
        row.note = "the process reported failure";
        return true;
    }
    std::string error;
    const std::string file = entry.name + ".png";
    if (!SaveImageFile((dir / file).string(), image, error)) {
        if (Interrupted()) return false;
        row.note = "not saved: " + error;
        return true;
    }
    row.file = file;
    return true;
}

// One process run inside a soft selection: an ellipse over the middle of the picture
// with its border feathered. Returns false when interrupted.
bool RunInFeatheredEllipse(const CKivObjImage& picture, const fs::path& dir, std::vector<GalleryRow>& rows) {
    const ProcessEntry* entry = FindProcess("invert");
    if (!entry) return true;
    const int w = picture.Width(), h = picture.Height();
    SelectionArgs args;
    args.shapes.push_back("ellipse:" + std::to_string(w / 6) + "," + std::to_string(h / 6) + "," +
                          std::to_string(std::max(1, 2 * w / 3)) + "," +
                          std::to_string(std::max(1, 2 * h / 3)));
    args.feather = std::max(1, std::min(w, h) / 16);
    const ParamValues values = DefaultValues(*entry);
    GalleryRow row{entry->name + " inside a feathered ellipse",
                   entry->summary + ", blended by the selection's levels",
                   "--select " + args.shapes[0] + " --feather " + std::to_string(args.feather),
                   "",
                   "",
                   0};
    CKivObjImage image;
    CKivObjSelection selection;
    const auto process = entry->make(values);
    if (!process || !ConvertDepth(picture, 32, image) ||
        BuildSelection(args, image, "picture", selection) != kExitOk) {
        row.note = "skipped: the selection could not be made";
        rows.push_back(row);
        return true;
    }
    const RunReport report = RunProcessInSelection(*process, image, selection, row.name);
    row.seconds = report.seconds;
    if (report.result == RunResult::Interrupted) return false;
    std::string error;
    const std::string file = "invert-in-feathered-ellipse.png";
    if (report.result == RunResult::Failed) {
        row.note = "the process reported failure";
    } else if (!SaveImageFile((dir / file).string(), image, error)) {
        if (Interrupted()) return false;
        row.note = "not saved: " + error;
    } else {
        row.file = file;
    }
    rows.push_back(row);
    return true;
}

// A fresh folder beside the gallery that it is built in and that Publish moves into
// place once complete; it is removed in the end, so Ctrl-C or a failure never
// leaves a partial gallery.
class GalleryBuild {
public:
    explicit GalleryBuild(const fs::path& target) : m_target(target) {
        const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::error_code ec;
        fs::create_directories(parent, ec);
        std::string name = target.filename().string();
        name.insert(0, 1, '.');
        name += ".tmp-XXXXXX";
        std::string pattern = (parent / name).string();
        if (mkdtemp(pattern.data())) m_temp = pattern;
    }
    GalleryBuild(const GalleryBuild&) = delete;
    GalleryBuild& operator=(const GalleryBuild&) = delete;
    ~GalleryBuild() {
        std::error_code ec;
        if (!m_temp.empty()) fs::remove_all(m_temp, ec);
    }
    const fs::path& Dir() const { return m_temp; }
    // Puts the built gallery in place: the folder renamed onto the target when there
    // is none yet, else each file renamed into it (other files there are left alone).
    bool Publish(std::string& error) {
        std::error_code ec;
        if (!fs::exists(m_target, ec)) {
            fs::rename(m_temp, m_target, ec);
            if (ec) return Fail(error, ec.message());
            m_temp.clear();
            return true;
        }
        return MoveInto(m_temp, m_target, ec) || Fail(error, ec.message());
    }

private:
    // Renames each entry of `from` into `to`; a folder that `to` already has (the
    // frames of an earlier gallery's animation) is filled the same way.
    static bool MoveInto(const fs::path& from, const fs::path& to, std::error_code& ec) {
        for (const auto& entry : fs::directory_iterator(from, ec)) {
            const fs::path there = to / entry.path().filename();
            if (entry.is_directory(ec) && fs::is_directory(there, ec)) {
                if (!MoveInto(entry.path(), there, ec)) return false;
                continue;
            }
            fs::rename(entry.path(), there, ec);
            if (ec) return false;
        }
        return !ec;
    }

    fs::path m_target, m_temp;
};

int RunDemo(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {"out", "to"}, {}, parsed); status != kExitOk) return status;
    if (parsed.positional.size() > 1) return UsageError("demo takes at most one input picture");
    const fs::path target = parsed.options.count("out") ? parsed.options["out"] : "kivimg-demo";
    CKivObjImage picture;
    std::string source = "built-in sample picture", error;
    if (!parsed.positional.empty()) {
        source = parsed.positional[0];
        if (!LoadImageFile(source, picture, error)) return FileError(source, error);
    } else {
        picture = MakeSamplePicture();
    }
    std::error_code ec;
    if (fs::exists(target, ec) && !fs::is_directory(target, ec))
        return FileError(target.string(), "is not a directory");
    GalleryBuild build(target);
    if (build.Dir().empty()) return FileError(target.string(), "cannot make a folder beside it");
    const fs::path& dir = build.Dir();
    if (!SaveImageFile((dir / "original.png").string(), picture, error)) {
        return Interrupted() ? InterruptedExit() : FileError((dir / "original.png").string(), error);
    }
    CKivObjImage second;
    if (parsed.options.count("to") && !LoadImageFile(parsed.options["to"], second, error))
        return FileError(parsed.options["to"], error);
    if (!WriteTransitionGallery(picture, second, dir.string(), error))
        return Interrupted() ? InterruptedExit() : FileError((dir / "transitions.html").string(), error);
    std::vector<GalleryRow> rows;
    for (const ProcessEntry& entry : Processes()) {
        if (!entry.inDemo) continue;
        rows.emplace_back();
        if (!RunOne(entry, picture, dir, rows.back())) return InterruptedExit();
    }
    if (!RunInFeatheredEllipse(picture, dir, rows)) return InterruptedExit();
    const std::string animation = MakeDemoAnimation(picture, dir, error);
    if (Interrupted()) return InterruptedExit();
    if (animation.empty())
        std::fprintf(stderr, "kivimg: the demo animation was not made: %s\n", error.c_str());
    const std::string page = Page(source, animation, rows);
    const fs::path index = dir / "index.html";
    if (!WriteFileAtomically(index.string(), {page.begin(), page.end()}, error)) {
        return Interrupted() ? InterruptedExit() : FileError(index.string(), error);
    }
    if (Interrupted()) return InterruptedExit();
    if (!build.Publish(error)) return FileError(target.string(), error);
    std::printf("%s\n", fs::absolute(target / "index.html", ec).lexically_normal().string().c_str());
    return kExitOk;
}

}  // namespace

KIVIMG_COMMAND(demo) {
    return CommandEntry{"demo",
                        "demo [--out DIR] [--to PICTURE] [IN]",
                        "Runs every process over a picture and writes an HTML gallery of the results",
                        "  --out DIR   where the gallery goes (default kivimg-demo)\n"
                        "  IN          a PNG, BMP or GIF picture (default: the built-in 512 x 384 sample)\n"
                        "  --to PICTURE  the picture the transitions page turns IN into, stretched to\n"
                        "              IN's size (default: IN upside down in negative)\n"
                        "Prints the path of the gallery's index.html.\n",
                        RunDemo,
                        "kivimg demo --out gallery photo.png"};
}

}  // namespace kivimg
