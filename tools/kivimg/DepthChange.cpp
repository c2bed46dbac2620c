/*
 * Converts a picture to another bit depth, losing as little colour as the target allows.
 * ChangeDepth settles the depth and sends the picture down the grey, palette or true-colour path.
 * The palette path first translates the existing palette, then collects the colours in use, and
 * chooses a new palette only when neither fits. Converter results arrive as raw bitmap headers
 * that Take moves into the output image, and Failed turns a failure into its message. Palette
 * handles are created and deleted within single calls; between functions, palettes travel as
 * 0xRRGGBB lists.
 */
#include "DepthChange.h"

#include <algorithm>

#include "PixelRows.h"

namespace kivimg {

using namespace KivImageTransform;

namespace {

// Takes a converter's result into `out`; false when there is none.
bool Take(BITMAPINFOHEADER* result, CKivObjImage& out) {
    // Leaves `out` as it was when there is no result, so ToPaletteDepth can try its next way with
    // the same image.
    if (!result) return false;
    CKivObjImage owned(result, 0);
    out.Transfer(owned);
    return true;
}

// Returns false in both cases, so callers can write "step || Failed(...)". Without a progress
// object, or with one not cancelled, the failure is reported as lack of memory.
bool Failed(CKivCommonProgress* progress, std::string& error) {
    error = progress && progress->IsCancelled() ? "interrupted" : "out of memory";
    return false;
}

// The picture as 8-bit grey (alpha dropped).
bool ToGrey(const CKivObjImage& picture, CKivCommonProgress* progress, CKivObjImage& out) {
    return Take(CBitmapConverter::ConvertDIBTo256Grays(picture.GetImageBits(), progress), out);
}

// Spreads the levels evenly from 0 to 255; the multiplication copies a level into the red, green
// and blue bytes. With 16 levels the step is 17, so level 1 is 0x111111 and level 15 is 0xFFFFFF.
// `levels` must be at least 2, because it divides by levels - 1.
PaletteColours GreyLevels(int levels) {
    PaletteColours colours;
    for (int i = 0; i < levels; ++i) colours.push_back((i * 255 / (levels - 1)) * 0x010101u);
    return colours;
}

// 8-bit grey to 1 bit at its automatic threshold, or to 4 bits at the nearest of 16
// levels; 8 bits stay.
bool GreyToDepth(const CKivObjImage& grey, int depth, CKivCommonProgress* progress, CKivObjImage& out) {
    const BITMAPINFOHEADER* bits = grey.GetImageBits();
    if (depth == 1) {
        const int threshold = CPaletteFuns::GetThreshValueForm8BitsGrayDib(bits);
        return Take(CBitmapConverter::Convert8BitsGrayDibTo1BitsDib(bits, threshold, progress), out);
    }
    // The palette's 16 entries are multiples of 17, so a grey of 100 goes to 102, the nearest. The
    // source is 8-bit here, while ChooseAndMap passes a 24-bit picture.
    if (depth == 4) return MapOntoPalette(grey, 4, GreyLevels(16), out);
    return Take(CBitmapCreator::Clone(bits), out);
}

// A palette picture at another palette depth, keeping its colours; false when its
// table holds more distinct colours than the depth indexes.
bool TranslatePalette(const CKivObjImage& picture, int depth, CKivCommonProgress* progress,
                      CKivObjImage& out) {
    const BITMAPINFOHEADER* bits = picture.GetImageBits();
    const int from = picture.ColorBits();
    // Nothing to translate at the same depth; this return also lets the choice below take the
    // remaining depth for granted.
    if (from == depth) return Take(CBitmapCreator::Clone(bits), out);
    using Member = BITMAPINFOHEADER* (*)(const BITMAPINFOHEADER*, ColorIndexMap*, CKivCommonProgress*);
    // Both depths must be 1, 4 or 8. As they differ here, a source depth leaves two targets: from
    // 4 bits, a depth other than 8 can only be 1.
    const Member member = from == 1   ? (depth == 4 ? CBitmapConverter::Convert1BitsDibTo4BitsDib
                                                    : CBitmapConverter::Convert1BitsDibTo8BitsDib)
                          : from == 4 ? (depth == 8 ? CBitmapConverter::Convert4BitsDibTo8BitsDib
                                                    : CBitmapConverter::Convert4BitsDibTo1BitsDib)
                                      : (depth == 4 ? CBitmapConverter::Convert8BitsDibTo4BitsDib
                                                    : CBitmapConverter::Convert8BitsDibTo1BitsDib);
    return Take(member(bits, nullptr, progress), out);
}

// A 24-bit picture holding at most `limit` (<= 2^depth) colours, as a palette picture of them.
bool CollectColours(const CKivObjImage& wide, int depth, int limit, CKivCommonProgress* progress,
                    CKivObjImage& out) {
    const BITMAPINFOHEADER* bits = wide.GetImageBits();
    const int colours = CPaletteFuns::GetColorsNumFrom24BitsDib(bits);
    // A count below 1 is treated like too many colours, and the caller goes on to choose a
    // palette. With a limit of 16, a picture of 16 colours is kept exactly and one of 17 is
    // refused.
    if (colours < 1 || colours > limit) return false;
    const auto member = depth == 1   ? CBitmapConverter::ConvertTrueDibTo1BitsDib
                        : depth == 4 ? CBitmapConverter::ConvertTrueDibTo4BitsDib
                                     : CBitmapConverter::ConvertTrueDibTo8BitsDib;
    // Passes the number of colours found, not the limit, so the converter is told how many the
    // picture really has.
    return Take(member(bits, colours, progress), out);
}

// The palette for a picture whose colours do not fit, and the picture mapped onto it.
bool ChooseAndMap(const CKivObjImage& wide, const DepthOptions& options, int depth,
                  CKivCommonProgress* progress, CKivObjImage& out) {
    // With neither a colour count nor dithering asked for, the fixed palette and the nearest
    // colour are enough; this way reports no progress.
    if (!options.colours && options.dither < 0)
        return MapOntoPalette(wide, depth, PickPalette(wide, depth), out);
    PaletteColours colours;
    // Picking and mapping take half of the progress each. EndStep comes before the result is
    // looked at, so the steps stay paired when picking fails.
    if (progress) progress->BeginStep(0.5f);
    // The comma expression assigns the fixed palette and yields true, since PickPalette cannot
    // report a failure as OctreePalette does.
    const bool picked = !options.colours ? (colours = PickPalette(wide, depth), true)
                                         : OctreePalette(wide, options.colours, progress, colours);
    if (progress) progress->EndStep();
    if (!picked) return false;
    if (progress) progress->BeginStep(0.5f);
    // Also reached with dither -1 when --colors is given; the dithering class then maps to the
    // exact nearest colour instead of diffusing errors.
    const bool mapped = DitherOntoPalette(wide, depth, colours, options.dither, progress, out);
    if (progress) progress->EndStep();
    return mapped;
}

// Tries the ways that keep the colours before the one that changes them. Colours that already fit
// are therefore kept even when --dither is given, and no dithering takes place.
bool ToPaletteDepth(const CKivObjImage& picture, const DepthOptions& options, int depth,
                    CKivCommonProgress* progress, CKivObjImage& out, std::string& error) {
    // The smaller of the request and what the depth can index: 10 colours at 4 bits give 10, no
    // request gives 16.
    const int limit = options.colours ? std::min(options.colours, 1 << depth) : 1 << depth;
    // Counts table entries, not colours in use: an 8-bit picture with 256 entries that uses 10 of
    // them fails this test at 4 bits, but CollectColours can still keep it exact.
    if (picture.ColorBits() <= 8 && picture.GetPaletteEntryCount() <= limit &&
        TranslatePalette(picture, depth, progress, out))
        return true;
    // A false from the translation may mean colours that do not fit or a cancel; without this
    // check a cancelled conversion would start on the next way. The check after CollectColours is
    // there for the same reason.
    if (progress && progress->IsCancelled()) return Failed(progress, error);
    CKivObjImage wide;
    if (!Take(CBitmapConverter::ConvertDIBTo24Bits(picture.GetImageBits(), progress), wide))
        return Failed(progress, error);
    if (CollectColours(wide, depth, limit, progress, out)) return true;
    if (progress && progress->IsCancelled()) return Failed(progress, error);
    return ChooseAndMap(wide, options, depth, progress, out) || Failed(progress, error);
}

bool ToTrueColour(const CKivObjImage& picture, int depth, CKivCommonProgress* progress, CKivObjImage& out,
                  std::string& error) {
    const BITMAPINFOHEADER* bits = picture.GetImageBits();
    bool ok;
    if (depth == 16)
        ok = Take(CBitmapConverter::ConvertDIBTo16Bits(bits, progress), out);
    else if (depth == 24)
        ok = Take(CBitmapConverter::ConvertDIBTo24Bits(bits, progress), out);
    else
        ok = ConvertDepth(picture, 32, out);  // opaque unless the picture has alpha
    return ok || Failed(progress, error);
}

}  // namespace

const char* const kDitherNames = "none, floyd, burkes, stucki, sierra or jarvis";

// A name's position in the table is the method number, so "stucki" gives 2. The order must stay in
// step with the numbers the dithering takes, and the names with kDitherNames. `method` is
// untouched for an unknown name.
bool DitherMethodNamed(const std::string& name, int& method) {
    static const char* const methods[] = {"floyd", "burkes", "stucki", "sierra", "jarvis"};
    if (name == "none") {
        method = -1;
        return true;
    }
    const auto it = std::find(std::begin(methods), std::end(methods), name);
    if (it == std::end(methods)) return false;
    method = static_cast<int>(it - std::begin(methods));
    return true;
}

PaletteColours PickPalette(const CKivObjImage&, int depth) {
    if (depth == 1) return {0x000000, 0xFFFFFF};
    if (depth == 4) {
        return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    }
    PaletteColours colours;
    // Six steps of 51 per channel, from 0 to 255, make 216 colours.
    for (unsigned r = 0; r < 6; ++r)
        for (unsigned g = 0; g < 6; ++g)
            for (unsigned b = 0; b < 6; ++b) colours.push_back((r * 51) << 16 | (g * 51) << 8 | b * 51);
    // Greys between the cube's grey steps.
    for (unsigned i = 1; i <= 40; ++i) colours.push_back((i * 255 / 41) * 0x010101u);
    // The cube's 216 colours and the 40 greys fill the 256 entries exactly. The added greys run
    // from 6 to 248, and none repeats a grey of the cube.
    return colours;
}

namespace {

// Lays each colour out as red, green and blue bytes: 0xFF8000 becomes 255, 128, 0. The caller owns
// the handle and must delete it.
HPALETTE PaletteHandle(const PaletteColours& colours) {
    std::vector<unsigned char> triples;
    for (const unsigned c : colours) {
        triples.push_back(static_cast<unsigned char>(c >> 16));
        triples.push_back(static_cast<unsigned char>(c >> 8));
        triples.push_back(static_cast<unsigned char>(c));
    }
    return CPaletteFuns::BulidPalette(triples.data(), static_cast<unsigned>(colours.size()));
}

}  // namespace

bool OctreePalette(const CKivObjImage& wide, int count, CKivCommonProgress* progress,
                   PaletteColours& colours) {
    CKivQColorQuantizer quantizer(static_cast<unsigned>(count));
    if (!quantizer.PickColorBitmap(wide, CKivObjImage(), progress)) return false;
    HPALETTE palette = quantizer.FillPalette();
    if (!palette) return false;
    WORD entries = 0;
    // For a palette handle GetObject writes a 16-bit entry count. The loop below follows that
    // count, as the quantizer may have found fewer colours than asked for.
    GetObjectW(palette, sizeof entries, &entries);
    // Cleared only once a palette exists, so a failure leaves the caller's list as it was.
    colours.clear();
    for (UINT i = 0; i < entries; ++i) {
        PALETTEENTRY e{};
        GetPaletteEntries(palette, i, 1, &e);
        colours.push_back(unsigned{e.peRed} << 16 | unsigned{e.peGreen} << 8 | e.peBlue);
    }
    DeleteObject(palette);
    return true;
}

bool DitherOntoPalette(const CKivObjImage& wide, int depth, const PaletteColours& colours, int method,
                       CKivCommonProgress* progress, CKivObjImage& out) {
    HPALETTE palette = PaletteHandle(colours);
    if (!palette) return false;
    CKivObjImage indices;
    const int ok =
        CDitherMaskedBitmap(palette).DitherBitmap(wide, CKivObjImage(), indices, method, 100, progress);
    // The dithering object was a temporary that is gone by now, so nothing holds the handle;
    // deleting before the check frees it on failure too.
    DeleteObject(palette);
    if (!ok) return false;
    if (depth == 8) return out.Transfer(indices);
    // The table has at most 2^depth entries, so the indices carry over.
    const auto member = depth == 4 ? CBitmapConverter::Convert8BitsDibTo4BitsDib
                                   : CBitmapConverter::Convert8BitsDibTo1BitsDib;
    return Take(member(indices.GetImageBits(), nullptr, nullptr), out);
}

// Takes no progress object, so the mapping runs to its end once started.
bool MapOntoPalette(const CKivObjImage& wide, int depth, const PaletteColours& colours, CKivObjImage& out) {
    HPALETTE palette = PaletteHandle(colours);
    if (!palette) return false;
    const bool ok = Take(ConvertDIBFormat(wide.GetImageBits(), static_cast<unsigned>(depth), palette), out);
    DeleteObject(palette);
    return ok;
}

bool ChangeDepth(const CKivObjImage& picture, const DepthOptions& options, CKivCommonProgress* progress,
                 CKivObjImage& out, std::string& error) {
    const bool palette = options.grey || options.colours || options.dither >= 0;
    // An explicit depth wins; otherwise a palette option means 8 bits and no option keeps the
    // depth. A 24-bit picture with just --colors 16 thus becomes 8-bit.
    const int depth = options.depth ? options.depth : (palette ? 8 : picture.ColorBits());
    // Grey is settled in this block: the colour count and the dithering are not looked at once it
    // is set. Above 8 bits the grey picture is widened again, so its pixels stay grey.
    if (options.grey) {
        CKivObjImage grey;
        if (!ToGrey(picture, progress, grey)) return Failed(progress, error);
        if (depth <= 8) return GreyToDepth(grey, depth, progress, out) || Failed(progress, error);
        return ToTrueColour(grey, depth, progress, out, error);
    }
    // A plain copy will do only if no new colours are wanted; --colors or --dither at the same
    // depth still has to go through the palette path.
    if (depth == picture.ColorBits() && !options.colours && options.dither < 0)
        return Take(CBitmapCreator::Clone(picture.GetImageBits()), out);
    if (depth <= 8) return ToPaletteDepth(picture, options, depth, progress, out, error);
    return ToTrueColour(picture, depth, progress, out, error);
}

}  // namespace kivimg
