// kivimg gradient KIND [--param value ...] [--size WxH] [--save FILE] [IN] OUT
// kivimg gradient --save FILE [--stops ...] [--opacity ...] [--define FILE]
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "Command.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "PixelRows.h"
#include "ProcessRun.h"
#include "SamplePicture.h"
#include "Suggest.h"
#include "commands/GradientDefinition.h"

namespace kivimg {

namespace {

// "WxH" with both sides 1 ... kMaxSide.
bool ParseSize(const std::string& text, int& width, int& height) {
    // The split is at the first 'x', so "10x20x30" leaves "20x30" for the height. Parsing then
    // stops at the second 'x', short of the end, and the text is refused.
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, and it can stop early. Comparing `ptr`
    // with the end of each side is what turns "12ax5" away; an empty side, as in "x5", already
    // fails with an error code.
    const auto w = std::from_chars(text.data(), text.data() + x, width);
    const auto h = std::from_chars(text.data() + x + 1, end, height);
    // A minus sign does get through from_chars, so "-5x3" is only stopped by the lower bound. On
    // failure `width` or `height` may already be overwritten, so callers must not use them after
    // false.
    return w.ec == std::errc() && w.ptr == text.data() + x && h.ec == std::errc() && h.ptr == end &&
           width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

// Only writing the stored form of a definition.
int SaveOnly(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    // Only the options that shape a definition are accepted, because nothing is painted on this
    // path.
    int status = SplitArgs(args, {"save", "stops", "opacity", "define"}, {}, parsed);
    if (status != kExitOk) return status;
    // RunGradient comes here whenever the first argument starts with "--", so "--save a.def radial
    // out.png" ends up here with the kind as a stray positional. The message tells the user to put
    // the kind first.
    if (!parsed.positional.empty())
        return UsageError("to paint, give the gradient kind first: kivimg gradient KIND ... OUT");
    // The default stands in only for an absent option. One given as an empty text stays empty, so
    // --stops "" reaches the parser with no stops and is refused there.
    const auto option = [&](const char* name, const char* def) {
        const auto it = parsed.options.find(name);
        return it == parsed.options.end() ? std::string(def) : it->second;
    };
    // An absent --save and an empty file name look the same from here on and get the same message.
    const std::string path = option("save", "");
    if (path.empty()) return UsageError("gradient needs a kind, or --save FILE");
    CKivGradientColorsDefine define;
    std::string error;
    // With --define the stop lists are not looked at. The black to white default repeats the one
    // in GradientParams, so both have to change together for the two forms of the command to
    // agree.
    if (!ResolveDefinition(option("define", ""), option("stops", "0:000000;4096:FFFFFF"),
                           option("opacity", ""), define, error))
        return UsageError(error);
    return SaveDefinition(path, define, error) ? kExitOk : FileError(path, error);
}

int UnknownKind(const std::string& name) {
    std::vector<std::string> names;
    // The suggestions come from the same table that FindGradientKind searches, so a new kind is
    // offered without a change here.
    for (const GradientKind& k : GradientKinds()) names.push_back(k.name);
    return UsageError("unknown gradient '" + name + "'" + DidYouMean(name, names) +
                      "; run 'kivimg help gradient'");
}

// The picture to paint on: a new opaque black one, or with an input file (read into
// `base`) one of its size that is laid over it afterwards.
int Canvas(const ParsedArgs& parsed, CKivObjImage& image, CKivObjImage& base) {
    std::string error;
    const auto size = parsed.options.find("size");
    // Two positionals mean IN OUT. With only OUT the picture is new and `base` stays empty, which
    // RunGradient later uses to tell whether anything has to be laid over.
    if (parsed.positional.size() == 2) {
        if (size != parsed.options.end())
            return UsageError("--size is for a new picture, not with an input file");
        const std::string& in = parsed.positional[0];
        if (!LoadImageFile(in, base, error)) return FileError(in, error);
        // The canvas is 32-bit whatever the input's depth, because LayOver needs the alpha the
        // gradient writes. Its size must equal the base's, since the two are combined from corner
        // to corner.
        if (!NewImage(image, base.Width(), base.Height(), 32, 0)) return FileError(in, "out of memory");
        image.SetAlphaChannelValue(255);  // the stop gradients write their opacity; the others are opaque
        return kExitOk;
    }
    // These stay in force when --size is absent, and ParseSize overwrites them otherwise.
    int width = kSampleWidth, height = kSampleHeight;
    if (size != parsed.options.end() && !ParseSize(size->second, width, height))
        return UsageError("--size must be WIDTHxHEIGHT, each 1.." + std::to_string(kMaxSide));
    if (!NewImage(image, width, height, 32, 0)) return UsageError("--size: the picture is too large");
    image.SetAlphaChannelValue(255);
    return kExitOk;
}

// The painted gradient laid over `base` by its opacity; the result keeps the base's
// depth when that is 24 or 32 bits (palette pictures become 24-bit).
bool LayOver(const CKivObjImage& base, CKivObjImage& painted) {
    // `base` is const and may have any depth, so the blending happens in a 32-bit copy.
    CKivObjImage under;
    if (!ConvertDepth(base, 32, under)) return false;
    // Both blocks start at the top-left corner, which fits because Canvas made the two pictures
    // the same size.
    POINT origin{0, 0}, same{0, 0};
    // The result lands in `under`, the first argument, and `painted` is only the source here. Both
    // ways out below therefore have to bring `under` back into `painted`, the picture the caller
    // saves.
    CDIB32::CombineBlock(under.GetImageBits(), origin, painted.GetImageBits(), same, 0);
    if (base.ColorBits() == 32) {
        painted.Transfer(under);
        return true;
    }
    return ConvertDepth(under, 24, painted);
}

// Writes the definition (when asked for) and then the picture. A failure leaves
// neither behind: a definition this run created is removed again when the picture
// cannot be written.
int SaveOutputs(const std::string& out, const CKivObjImage& image, const std::string& definitionPath,
                CKivGradientColorsDefine& define) {
    std::string error;
    bool created = false;
    // An empty path means that --save was not given.
    if (!definitionPath.empty()) {
        std::error_code ec;
        // This must be asked before SaveDefinition, since afterwards the file exists in either
        // case and the cleanup could not tell a new file from an older one.
        created = !std::filesystem::exists(definitionPath, ec);
        // The interrupt is tested first, so that stopping the program in the middle of a write is
        // reported as an interruption and not as a file error.
        if (!SaveDefinition(definitionPath, define, error))
            return Interrupted() ? InterruptedExit() : FileError(definitionPath, error);
    }
    if (SaveImageFile(out, image, error)) return kExitOk;
    // A definition that was there before this run is not deleted; it keeps the contents just
    // written.
    if (created) {
        std::error_code ec;
        // The error_code form does not throw, and its result is ignored, so the user still sees
        // why the picture could not be written.
        std::filesystem::remove(definitionPath, ec);
    }
    return Interrupted() ? InterruptedExit() : FileError(out, error);
}

// Arguments, the output format and the parameter values are all checked before anything is
// painted, and files are written last. A mistake in the command line thus leaves no output behind.
int RunGradient(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("gradient needs a kind; run 'kivimg help gradient'");
    if (args[0].rfind("--", 0) == 0) return SaveOnly(args);
    const GradientKind* kind = FindGradientKind(args[0]);
    if (!kind) return UnknownKind(args[0]);
    // The registry entry supplies the parameter list and the defaults, while `kind` supplies the
    // geometry and the class to build. The two are tied together only by the "gradient-" prefix.
    const ProcessEntry* entry = FindProcess(std::string("gradient-") + kind->name);
    if (!entry) return UnknownKind(args[0]);

    // Apart from --size and --save the accepted options are the parameters of this kind, so each
    // kind has its own set.
    std::vector<std::string> options{"size", "save"};
    for (const Param& p : entry->params) options.push_back(p.name);
    ParsedArgs parsed;
    // The kind in args[0] has been dealt with, so splitting starts after it and the positionals
    // are just [IN] OUT.
    int status = SplitArgs({args.begin() + 1, args.end()}, options, {}, parsed,
                           std::string(" for '") + kind->name + "'");
    if (status != kExitOk) return status;
    if (parsed.positional.empty() || parsed.positional.size() > 2)
        return UsageError("gradient needs an output file, optionally after an input file");
    // The last positional is the output in both forms; the first one is an input only when there
    // are two.
    const std::string& out = parsed.positional.back();
    // A nonzero result is already the exit status, with zero meaning the format is accepted.
    if (const int refused = OutputFormatError(out)) return refused;
    const auto save = parsed.options.find("save");
    // Only multi-stop kinds fill `settings.define`, so for the others there would be no stops to
    // store.
    if (save != parsed.options.end() && !kind->multiStop)
        return UsageError("--save writes a stop definition; '" + std::string(kind->name) +
                          "' has two colours");
    if (save != parsed.options.end() && save->second.empty()) return UsageError("--save needs a file name");

    CKivObjImage image, base;
    if ((status = Canvas(parsed, image, base)) != kExitOk) return status;

    // Shapes fit the picture unless given; given values are checked like apply does.
    ParamValues values = DefaultValues(*entry);
    // Values are layered: first the registry defaults, then shapes fitted to the real picture,
    // then what the user typed. On an 800x600 picture "from" becomes 100,150 here. The count test
    // skips shapes this kind does not have.
    for (const auto& [name, value] : GeometryDefaults(image.Width(), image.Height()))
        if (values.m_params.count(name)) values.m_raw[name] = value;
    // --size and --save are in the parsed options but are not process parameters, so they are
    // passed over.
    for (const auto& [name, value] : parsed.options) {
        if (!values.m_params.count(name)) continue;
        const std::string why = CheckParamValue(*values.m_params.at(name), value);
        if (!why.empty()) return UsageError("--" + name + ": " + why);
        values.m_raw[name] = value;
    }
    GradientSettings settings;
    std::string error;
    if (!GradientSettingsFrom(*kind, values, settings, error)) {
        // A stored definition that cannot be read is the file's error, not a usage one.
        const std::string define = values.Text("define");
        if (!define.empty() && error.rfind(define + ": ", 0) == 0)
            return FileError(define, error.substr(define.size() + 2));
        return UsageError(error);
    }
    const auto process = MakeGradient(*kind, settings);
    if (!process || PrepareDepth(*entry, values, *process, image, {0, 32}) < 0)
        return UsageError(std::string("'") + kind->name + "' cannot paint this picture");

    // An interrupted run returns before any file is written.
    const RunReport report = RunProcess(*process, image, entry->name);
    if (report.result == RunResult::Interrupted) return InterruptedExit();
    if (report.result == RunResult::Failed)
        return UsageError(std::string("'") + kind->name +
                          "' painted nothing: the line has no length, the radius or size is 0, "
                          "or the shape is too large");
    // `base` is valid only when two positionals were given, so positional[0] is the input here.
    // The overlay has to come after the painting, which fills `image`.
    if (base.IsValidImage() && !LayOver(base, image)) return FileError(parsed.positional[0], "out of memory");
    return SaveOutputs(out, image, save == parsed.options.end() ? std::string() : save->second,
                       settings.define);
}

}  // namespace

// The help text repeats by hand what is set elsewhere: the kinds of GradientKinds(), the options
// of GradientParams() and the default size used by Canvas. A change to any of those needs a change
// here.
KIVIMG_COMMAND(gradient) {
    return CommandEntry{
        "gradient",
        "gradient KIND [--param value ...] [--size WxH] [--save FILE] [IN] OUT",
        "Paints a gradient on a new picture or over an input picture",
        "  KIND          line, bi-line, conical-sym, conical-asym, ellipse, rect (two colours:\n"
        "                --first, --second, --repeat clamp|repeat|mirror), or linear, reflected,\n"
        "                radial, angle, diamond (stops); 'kivimg help gradient-KIND' lists the\n"
        "                parameters of each\n"
        "  --from, --to  line ends x,y; --box l,t;r,b; --centre x,y; --radius, --angle\n"
        "                (shapes default to fit the picture)\n"
        "  --stops S     colour stops LOC:RRGGBB[:MID];... with LOC 0..4096 or 0%..100% and\n"
        "                MID the percent of the segment where the colours mix half and half\n"
        "  --opacity S   opacity stops LOC:PERCENT[:MID];... (none: opaque)\n"
        "  --define FILE a stored definition instead of --stops and --opacity\n"
        "  --reverse yes run the stops end to start\n"
        "  IN            a picture the gradient is laid over by its opacity\n"
        "  --size WxH    size of the new picture when there is no IN (default 512x384)\n"
        "  --save FILE   also write the stop definition in its stored form;\n"
        "                'kivimg gradient --save FILE [--stops S] [--opacity S]' writes only it\n",
        RunGradient,
        "kivimg gradient radial --stops \"0:FF0000;4096:0000FF\" --opacity \"0:60;4096:0\" photo.png "
        "out.png"};
}

}  // namespace kivimg
