// kivimg composite [--op NAME | --member NAME] [--at X,Y] [--dst-origin X,Y] [--src-origin X,Y]
//                  [--t N] [--mask FILE] [--mask-origin X,Y] [--factor N] [--scale S] DEST SOURCE OUT
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Dib32Args.h"
#include "Suggest.h"

namespace kivimg {

namespace {

using namespace dib32cmd;

// Everything a member may take; each member picks what it needs.
struct Inputs {
    BITMAPINFOHEADER* dst;
    BITMAPINFOHEADER* src;
    BITMAPINFOHEADER* mask;  // 8-bit grey, or null
    // Where the top-left pixel of each picture lies. With dOrg at 0,0, an sOrg of 40,30 puts the
    // source 40 pixels right and 30 down on the destination. The zooms and stretches count sOrg in
    // source pixels instead.
    POINT dOrg, sOrg;
    CPoint mOrg;
    unsigned char t;
    // Tells "--t 0" from no --t at all, as both leave t at 0. CopyBlock and the stretches choose
    // their form by it.
    bool hasT;
    int factor;
    // Magnification in units of 1/32768, so 65536 means twice the size.
    unsigned long scale;
};

// How the source file is loaded before the member runs: Bits32 through Load32, Bits8 through
// Load8. The destination is loaded as 32 bits in both cases.
enum class Source { Bits32, Bits8 };

// One selectable blit. run is a plain function pointer, so a lambda put there can capture nothing
// and must find all it needs in Inputs.
struct Member {
    const char* name;
    Source source;
    void (*run)(Inputs& in);
};

// --member is compared with these names exactly, case included, and kOperations refers to them by
// the same text, so a renamed row must be renamed there too. The source kind has to suit the
// function called, since it decides the depth of the bits that i.src points to.
const Member kMembers[] = {
    {"BitBlt32DIBMMX", Source::Bits32,
     [](Inputs& i) { CDIB32::BitBlt32DIBMMX(i.dst, i.dOrg, i.src, i.sOrg, i.t); }},
    {"BitBlt32DIB", Source::Bits32,
     [](Inputs& i) { CDIB32::BitBlt32DIB(i.dst, i.dOrg, i.src, i.sOrg, i.t); }},
    {"BitBlt32DIBPlain", Source::Bits32,
     [](Inputs& i) { CDIB32::BitBlt32DIBPlain(i.dst, i.dOrg, i.src, i.sOrg, i.t); }},
    {"BitBltDIBAlphaChannelPlain", Source::Bits32,
     [](Inputs& i) { CDIB32::BitBltDIBAlphaChannelPlain(i.dst, i.dOrg, i.src, i.sOrg, i.t); }},
    {"BitBlt8BitsDIB", Source::Bits8,
     [](Inputs& i) { CDIB32::BitBlt8BitsDIB(i.dst, i.dOrg, i.src, nullptr, i.sOrg); }},
    {"CombineBlock", Source::Bits32,
     [](Inputs& i) { CDIB32::CombineBlock(i.dst, i.dOrg, i.src, i.sOrg, i.t); }},
    {"CopyBlock", Source::Bits32,
     [](Inputs& i) {
         // The two overloads are different forms of the copy, so a missing --t must not be passed
         // on as a t of 0.
         if (i.hasT)
             CDIB32::CopyBlock(i.dst, i.dOrg, i.src, i.sOrg, i.t);
         else
             CDIB32::CopyBlock(i.dst, i.dOrg, i.src, i.sOrg);
     }},
    {"TransformBlock", Source::Bits32,
     [](Inputs& i) { CDIB32::TransformBlock(i.dst, i.dOrg, i.src, i.sOrg); }},
    {"TransformAlphaChannelBlock", Source::Bits32,
     [](Inputs& i) { CDIB32::TransformAlphaChannelBlock(i.dst, i.dOrg, i.src, i.sOrg); }},
    {"Erase32BitsBlock", Source::Bits32,
     [](Inputs& i) {
         // The mask is optional here; without one the shorter overload runs and --mask-origin has
         // no effect.
         if (i.mask)
             CDIB32::Erase32BitsBlock(i.dst, i.dOrg, i.src, i.sOrg, i.t, i.mask, i.mOrg);
         else
             CDIB32::Erase32BitsBlock(i.dst, i.dOrg, i.src, i.sOrg, i.t);
     }},
    {"Mix32BitsDIBMMX", Source::Bits32,
     [](Inputs& i) {
         // The masked mix is a function with a name of its own, reached by giving --mask and not
         // by a separate --member name.
         if (i.mask)
             CDIB32::Mix32BitsDIBMMX_Mask(i.dst, i.dOrg, i.src, i.sOrg, i.t, i.mask, i.mOrg);
         else
             CDIB32::Mix32BitsDIBMMX(i.dst, i.dOrg, i.src, i.sOrg, i.t);
     }},
    {"ZoomIn32DIB", Source::Bits32,
     [](Inputs& i) { CDIB32::ZoomIn32DIB(i.dst, i.dOrg, i.src, i.sOrg, i.factor, i.t); }},
    {"ZoomIn32DIBMMX", Source::Bits32,
     [](Inputs& i) { CDIB32::ZoomIn32DIBMMX(i.dst, i.dOrg, i.src, i.sOrg, i.factor, i.t); }},
    {"ZoomOut32DIB", Source::Bits32,
     [](Inputs& i) { CDIB32::ZoomOut32DIB(i.dst, i.dOrg, i.src, i.sOrg, i.factor, i.t); }},
    {"ZoomOut32DIBMMX", Source::Bits32,
     [](Inputs& i) { CDIB32::ZoomOut32DIBMMX(i.dst, i.dOrg, i.src, i.sOrg, i.factor, i.t); }},
    {"ZoomIn8BitsDIB", Source::Bits8,
     [](Inputs& i) { CDIB32::ZoomIn8BitsDIB(i.dst, i.dOrg, i.src, nullptr, i.sOrg, i.factor); }},
    {"ZoomOut8BitsDIB", Source::Bits8,
     [](Inputs& i) { CDIB32::ZoomOut8BitsDIB(i.dst, i.dOrg, i.src, nullptr, i.sOrg, i.factor); }},
    {"Stretch32DIB", Source::Bits32,
     [](Inputs& i) {
         // As with CopyBlock, the form that takes a transparency runs only when --t was given.
         // dOrg is not passed, so --dst-origin does nothing for the stretches.
         if (i.hasT)
             CDIB32::Stretch32DIB(i.dst, i.src, i.sOrg, i.scale, i.t);
         else
             CDIB32::Stretch32DIB(i.dst, i.src, i.sOrg, i.scale);
     }},
    {"Stretch32DIBMMX", Source::Bits32,
     [](Inputs& i) {
         if (i.hasT)
             CDIB32::Stretch32DIBMMX(i.dst, i.src, i.sOrg, i.scale, i.t);
         else
             CDIB32::Stretch32DIBMMX(i.dst, i.src, i.sOrg, i.scale);
     }},
};

// Plain names of the common operations and the member each runs.
struct Operation {
    const char* name;
    // Must equal a name in kMembers. A mismatch still compiles and shows only when the operation
    // is used, as an unknown member.
    const char* member;
};

// The names must be lowercase, because OperationMember lowers the user's text but not these.
const Operation kOperations[] = {
    {"over", "CombineBlock"},      {"blend", "BitBlt32DIB"},   {"copy", "CopyBlock"},
    {"erase", "Erase32BitsBlock"}, {"mix", "Mix32BitsDIBMMX"}, {"zoom", "ZoomIn32DIB"},
    {"stretch", "Stretch32DIB"},
};

std::string Lower(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char above 127 may become.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The member of an operation name (any case); null with the list shown when unknown.
const char* OperationMember(const std::string& name) {
    std::string list;
    for (const Operation& op : kOperations) {
        // The list grows while the search goes on, so it is complete by the time the error below
        // uses it. "OVER" is lowered to "over" and returns CombineBlock.
        if (Lower(name) == op.name) return op.member;
        if (!list.empty()) list += ", ";
        list += op.name;
    }
    UsageError("unknown operation '" + name + "'; the operations are " + list);
    return nullptr;
}

// True when the source lands with its own pixels rather than placed by origins.
bool ScalesTheSource(const std::string& member) {
    // Goes by the member's name, so a new scaling row needs "Zoom" or "Stretch" in its name,
    // spelled with the capital, for --at to be refused with it.
    return member.find("Zoom") != std::string::npos || member.find("Stretch") != std::string::npos;
}

// Compares whole rows at 4 bytes a pixel and stops at the first difference. Only a's size is read,
// so b must be at least as large and both must be 32 bits. RunComposite meets this by passing a
// picture and its own earlier copy.
bool SamePixels(const CKivObjImage& a, const CKivObjImage& b) {
    const std::size_t bytes = static_cast<std::size_t>(a.Width()) * 4;
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.GetBits(y), b.GetBits(y), bytes) != 0) return false;
    }
    return true;
}

// The loop goes on after a match, so that names ends up with every member for the spelling
// suggestion. The returned pointer is into the static table and needs no release.
const Member* FindMember(const std::string& name, std::vector<std::string>& names) {
    const Member* found = nullptr;
    for (const Member& m : kMembers) {
        names.push_back(m.name);
        if (name == m.name) found = &m;
    }
    return found;
}

int RunComposite(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    int status = SplitArgs(
        args,
        {"op", "member", "at", "dst-origin", "src-origin", "t", "mask", "mask-origin", "factor", "scale"}, {},
        parsed);
    if (status != kExitOk) return status;
    if (parsed.positional.size() != 3) return UsageError("composite needs DEST, SOURCE and OUT files");
    const auto has = [&parsed](const char* option) { return parsed.options.count(option) != 0; };
    if (has("op") && has("member")) return UsageError("give --op or --member, not both");
    // The default is the same member that "--op over" selects.
    std::string name = "CombineBlock";
    if (has("member")) name = parsed.options["member"];
    if (has("op")) {
        const char* member = OperationMember(parsed.options["op"]);
        // OperationMember has already printed the error, so only the exit code is returned.
        if (!member) return kExitUsage;
        name = member;
    }
    // --at is stored in the source origin and counts from a destination at 0,0, so either origin
    // option would conflict with it. In the scaling members that origin means source pixels, not a
    // place on the destination.
    if (has("at") && (has("dst-origin") || has("src-origin") || ScalesTheSource(name))) {
        return UsageError(
            "--at places the source's top-left corner on the destination; it goes with "
            "neither --dst-origin, --src-origin nor a zoom or stretch");
    }
    std::vector<std::string> names;
    const Member* member = FindMember(name, names);
    if (!member) return UsageError("unknown member '" + name + "'" + DidYouMean(name, names));
    // The braces zero the structure, which gives both origins their default of 0,0.
    Inputs in{};
    POINT mOrg{0, 0};
    long t = 0, factor = 2;
    double scale = 2.0;
    if ((status = OptionPoint(parsed, "dst-origin", in.dOrg)) != kExitOk) return status;
    if ((status = OptionPoint(parsed, "src-origin", in.sOrg)) != kExitOk) return status;
    // Writes the same field as --src-origin. The check above ensures that at most one of the two
    // was given, and an absent option must leave the point as it is.
    if ((status = OptionPoint(parsed, "at", in.sOrg)) != kExitOk) return status;
    if ((status = OptionPoint(parsed, "mask-origin", mOrg)) != kExitOk) return status;
    if ((status = OptionInt(parsed, "t", 0, 255, t)) != kExitOk) return status;
    if ((status = OptionInt(parsed, "factor", 1, 64, factor)) != kExitOk) return status;
    if ((status = OptionReal(parsed, "scale", 1.0 / 64, 64.0, scale)) != kExitOk) return status;
    in.mOrg = CPoint(mOrg);
    in.t = static_cast<unsigned char>(t);
    in.hasT = parsed.options.count("t") != 0;
    in.factor = static_cast<int>(factor);
    // Turns the scale into 1/32768 units, rounded to the nearest: 2.0 becomes 65536. The limits
    // 1/64 and 64 give 512 and 2097152, which fit a 32-bit long.
    in.scale = static_cast<unsigned long>(std::lround(scale * 32768));
    const std::string& out = parsed.positional[2];
    // An output name that cannot be written is refused before any picture is read.
    if (const int refused = OutputFormatError(out)) return refused;
    CKivObjImage dst, src, mask;
    std::string error;
    const std::string& dstFile = parsed.positional[0];
    const std::string& srcFile = parsed.positional[1];
    if (!Load32(dstFile, dst, error)) return FileError(dstFile, error);
    const bool eightBit = member->source == Source::Bits8;
    // The depth must match what the chosen member expects, as the member gets only a bare header
    // pointer.
    if (!(eightBit ? Load8(srcFile, src, error) : Load32(srcFile, src, error)))
        return FileError(srcFile, error);
    if (const auto it = parsed.options.find("mask"); it != parsed.options.end()) {
        if (!Load8(it->second, mask, error)) return FileError(it->second, error);
    }
    // These pointers belong to dst, src and mask, which therefore have to stay alive and unchanged
    // in size until the member has run. The members that can take a mask test in.mask for null to
    // see whether one was given.
    in.dst = dst.GetImageBits();
    in.src = src.GetImageBits();
    in.mask = mask.GetImageBits();
    // The member changes dst in place, so the copy for the later comparison has to be taken before
    // it runs.
    const CKivObjImage before(dst);
    // Without a valid copy SamePixels would have nothing to compare with, so the run stops before
    // the blit.
    if (!before.IsValidImage()) return FileError(dstFile, "out of memory");
    member->run(in);
    // The note follows a successful save, so that a failure stays the one line said.
    const bool unchanged = SamePixels(before, dst);
    const int saved = SaveOutput(out, dst);
    // An unchanged picture is still saved and still counts as success; the note goes to stderr and
    // leaves the exit code alone.
    if (saved == kExitOk && unchanged) {
        std::fputs(
            "kivimg: the composite changed nothing (the source misses the destination or adds "
            "nothing there)\n",
            stderr);
    }
    return saved;
}

}  // namespace

// The member names in this help are typed by hand, so a row added to kMembers has to be added here
// too. The completion command finds the options in this text, so each one must appear in it with
// its two dashes.
KIVIMG_COMMAND(composite) {
    return CommandEntry{
        "composite",
        "composite [--op over|blend|copy|erase|mix|zoom|stretch] [--at X,Y] [--t N] [--mask FILE] DEST "
        "SOURCE OUT",
        "Puts a source onto a 32-bit destination with one of the blits, blends, zooms or stretches",
        "  --op NAME          over: the source over the destination by its alpha (default)\n"
        "                     blend: colours blended by the source's alpha, destination alpha kept\n"
        "                     copy: the source's pixels, alpha and all; erase: the destination's\n"
        "                     alpha taken away under the source; mix: the two mixed by --t\n"
        "                     (and --mask); zoom: the source --factor times larger; stretch:\n"
        "                     the source --scale times larger over the whole destination\n"
        "  --at X,Y           where the source's top-left corner goes on the destination\n"
        "  --member NAME      the operation by its member's name: BitBlt32DIBMMX, BitBlt32DIB, "
        "BitBlt32DIBPlain,\n"
        "                     BitBltDIBAlphaChannelPlain, BitBlt8BitsDIB, CombineBlock (default),\n"
        "                     CopyBlock, TransformBlock, TransformAlphaChannelBlock,\n"
        "                     Erase32BitsBlock, Mix32BitsDIBMMX, ZoomIn32DIB, ZoomIn32DIBMMX,\n"
        "                     ZoomOut32DIB, ZoomOut32DIBMMX, ZoomIn8BitsDIB, ZoomOut8BitsDIB,\n"
        "                     Stretch32DIB, Stretch32DIBMMX\n"
        "  --dst-origin X,Y   where the destination's top-left pixel lies (default 0,0)\n"
        "  --src-origin X,Y   where the source's top-left pixel lies (default 0,0; source\n"
        "                     pixels for the zooms and stretches)\n"
        "  --t N              transparency byte 0-255 (erasing strength for Erase32BitsBlock);\n"
        "                     CopyBlock and the stretches take their transparency forms with it\n"
        "  --mask FILE        8-bit mask (grey levels) for Mix32BitsDIBMMX and Erase32BitsBlock\n"
        "  --mask-origin X,Y  where the mask's top-left pixel lies (default 0,0)\n"
        "  --factor N         zoom factor 1-64 (default 2)\n"
        "  --scale S          stretch magnification (default 2)\n"
        "  The destination is read as 32 bits, the source as 32 bits (8-bit members: as an\n"
        "  8-bit picture, other depths as grey); OUT is the changed destination.\n",
        RunComposite,
        "kivimg composite --op over --at 40,30 photo.png logo.png out.png"};
}

}  // namespace kivimg
