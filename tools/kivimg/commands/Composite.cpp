// kivimg composite [--member NAME] [--dst-origin X,Y] [--src-origin X,Y] [--t N] DEST SOURCE OUT
#include <cstring>
#include <utility>

#include "Dib32Args.h"
#include "Suggest.h"

namespace kivimg {

namespace {

using namespace dib32cmd;

using Blit = void (*)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char);

void CopyPlain(BITMAPINFOHEADER* d, POINT& dp, BITMAPINFOHEADER* s, POINT& sp, unsigned char) {
    CDIB32::CopyBlock(d, dp, s, sp);
}
void CopyAlpha(BITMAPINFOHEADER* d, POINT& dp, BITMAPINFOHEADER* s, POINT& sp, unsigned char t) {
    CDIB32::CopyBlock(d, dp, s, sp, t);
}
void Transform(BITMAPINFOHEADER* d, POINT& dp, BITMAPINFOHEADER* s, POINT& sp, unsigned char) {
    CDIB32::TransformBlock(d, dp, s, sp);
}
void TransformAlpha(BITMAPINFOHEADER* d, POINT& dp, BITMAPINFOHEADER* s, POINT& sp, unsigned char) {
    CDIB32::TransformAlphaChannelBlock(d, dp, s, sp);
}
void Erase(BITMAPINFOHEADER* d, POINT& dp, BITMAPINFOHEADER* s, POINT& sp, unsigned char t) {
    CDIB32::Erase32BitsBlock(d, dp, s, sp, t);
}

const std::pair<const char*, Blit> kMembers[] = {
    {"BitBlt32DIBMMX", &CDIB32::BitBlt32DIBMMX},
    {"BitBlt32DIB", &CDIB32::BitBlt32DIB},
    {"BitBlt32DIBPlain", &CDIB32::BitBlt32DIBPlain},
    {"BitBltDIBAlphaChannelPlain", &CDIB32::BitBltDIBAlphaChannelPlain},
    {"CombineBlock", &CDIB32::CombineBlock},
    {"CopyBlock", CopyPlain},
    {"CopyBlockAlpha", CopyAlpha},
    {"TransformBlock", Transform},
    {"TransformAlphaChannelBlock", TransformAlpha},
    {"Erase32BitsBlock", Erase},
    {"Mix32BitsDIBMMX", &CDIB32::Mix32BitsDIBMMX},
};

int RunComposite(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    int status = SplitArgs(args, {"member", "dst-origin", "src-origin", "t"}, {}, parsed);
    if (status != kExitOk) return status;
    if (parsed.positional.size() != 3) return UsageError("composite needs DEST, SOURCE and OUT files");
    std::string member = "CombineBlock";
    if (const auto it = parsed.options.find("member"); it != parsed.options.end()) member = it->second;
    Blit blit = nullptr;
    std::vector<std::string> names;
    for (const auto& [name, fn] : kMembers) {
        names.push_back(name);
        if (member == name) blit = fn;
    }
    if (!blit) return UsageError("unknown member '" + member + "'" + DidYouMean(member, names));
    POINT dOrg{0, 0}, sOrg{0, 0};
    long t = 0;
    if ((status = OptionPoint(parsed, "dst-origin", dOrg)) != kExitOk) return status;
    if ((status = OptionPoint(parsed, "src-origin", sOrg)) != kExitOk) return status;
    if ((status = OptionInt(parsed, "t", 0, 255, t)) != kExitOk) return status;
    const std::string& out = parsed.positional[2];
    if (!IsWritableImagePath(out)) return UsageError(out + ": unsupported output format (use .png or .bmp)");
    CKivObjImage dst, src;
    std::string error;
    if (!Load32(parsed.positional[0], dst, error)) return FileError(parsed.positional[0], error);
    if (!Load32(parsed.positional[1], src, error)) return FileError(parsed.positional[1], error);
    blit(dst.GetImageBits(), dOrg, src.GetImageBits(), sOrg, static_cast<unsigned char>(t));
    return Save(out, dst);
}

}  // namespace

KIVIMG_COMMAND(composite) {
    return CommandEntry{
        "composite", "composite [--member NAME] [--dst-origin X,Y] [--src-origin X,Y] [--t N] DEST SOURCE OUT",
        "Puts a 32-bit source onto a destination with one of the blits or blends",
        "  --member NAME     BitBlt32DIBMMX, BitBlt32DIB, BitBlt32DIBPlain,\n"
        "                    BitBltDIBAlphaChannelPlain, CombineBlock (default), CopyBlock,\n"
        "                    CopyBlockAlpha (copy with alpha As - t), TransformBlock,\n"
        "                    TransformAlphaChannelBlock, Erase32BitsBlock, Mix32BitsDIBMMX\n"
        "  --dst-origin X,Y  where the destination's top-left pixel lies (default 0,0)\n"
        "  --src-origin X,Y  where the source's top-left pixel lies (default 0,0)\n"
        "  --t N             transparency byte 0-255 (erasing strength for Erase32BitsBlock)\n"
        "  Both pictures are read as 32 bits; OUT is the changed destination.\n",
        RunComposite};
}

}  // namespace kivimg
