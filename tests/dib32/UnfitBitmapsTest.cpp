// Every member that takes bitmaps, called with a bitmap that is not of the format
// its position needs (another depth, top-down, empty, compressed, a short header, a
// mask too narrow for its source, or none). Blocks are allocated to their exact size,
// so a member that walked such a bitmap as if it had the needed format would read or
// write past it, which the sanitizer build reports.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "Dib32Support.h"

using namespace kivtest;

namespace {

constexpr int kW = 40, kH = 3;  // 40 columns: a 1-bit row of 8 bytes, longer than the narrow mask's

// A bitmap block and its size.
struct Block {
    // Owns the bitmap; null stands for a position with no bitmap. The size is kept here and not
    // worked out from the header, because some blocks have header fields that are false on
    // purpose.
    BITMAPINFOHEADER* dib = nullptr;
    std::size_t size = 0;
    Block() = default;
    // A copy would release the same block twice.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { ReleaseBitmapBlock(dib); }
    // A snapshot for comparing before and after. An absent bitmap gives an empty one, so it
    // compares equal to itself.
    std::vector<unsigned char> Bytes() const {
        const auto* p = reinterpret_cast<const unsigned char*>(dib);
        return p ? std::vector<unsigned char>(p, p + size) : std::vector<unsigned char>{};
    }
};

// A bitmap of exactly its header, table (or bit-field masks) and rows, the bytes
// after the header patterned.
void Build(Block& b, int w, int h, int bits, unsigned compression, std::uint32_t seed) {
    // Depths up to 8 bits carry a full colour table, and compression 3 (BI_BITFIELDS) carries
    // three colour masks. An 8-bit bitmap of 40 by 3 thus takes 40 + 1024 + 120 = 1184 bytes, and
    // the 16-bit one with masks 40 + 12 + 240 = 292.
    const int entries = bits <= 8 ? 1 << bits : compression == 3 ? 3 : 0;
    b.size = 40 + 4 * static_cast<std::size_t>(entries) + static_cast<std::size_t>(Stride(w, bits)) * h;
    b.dib = static_cast<BITMAPINFOHEADER*>(AllocateBitmapBlock(b.size));
    *b.dib = BITMAPINFOHEADER{40, w, h, 1, static_cast<WORD>(bits), compression, 0, 0, 0, 0, 0};
    unsigned char* p = reinterpret_cast<unsigned char*>(b.dib);
    // Fills the table and rows alike, so that reads of either give varied values which repeat for
    // the same seed.
    FillPattern(p + 40, b.size - 40, seed);
    if (bits == 16 && compression == 3) {
        // The usual 5-6-5 layout. It has to replace the pattern, which would otherwise be read as
        // meaningless masks.
        const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(p + 40, masks, 12);
    }
    // Other depths have no alpha byte to set. Opaque, half opaque and transparent pixels must all
    // be present, so that the opacity queries and the fills of transparent areas have something to
    // find in a fit bitmap.
    if (bits != 32) return;
    // Alternately half and fully opaque columns (in an order the seed picks) above a
    // transparent bottom row.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Row(b.dib, y, entries * 4)[4 * x + 3] = y == h - 1 ? 0 : (x + seed) % 2 ? 255 : 128;
}

enum class Role {
    Required,   // an unfit bitmap leaves the call with nothing done
    Optional,   // an unfit bitmap counts as none (null)
    Reference,  // as Required, but null means "everywhere", so it is not an unfit case
};

// What one bitmap position of a member needs, and what to put there to break it.
struct Slot {
    int bits;
    // A depth the member does not accept in this position.
    int wrongBits;
    Role role = Role::Required;
    // The biCompression value of a fit bitmap; 3 makes the builder add the colour masks.
    unsigned compression = 0;
};
// The positions shared by most members: a 32-bit picture, an 8-bit source or mask, a 1-bit mask
// that may be left out, a layer of a union that may be left out, and the reference picture of a
// brush fill.
const Slot k32{32, 24}, k8{8, 4}, kMask1{1, 4, Role::Optional}, kLayer{32, 24, Role::Optional},
    kRef{32, 24, Role::Reference};

enum class Unfit { Null, WrongDepth, TopDown, NoColumns, NoRows, ShortHeader, Compressed, NarrowMask };
const Unfit kUnfits[] = {Unfit::Null,   Unfit::WrongDepth,  Unfit::TopDown,    Unfit::NoColumns,
                         Unfit::NoRows, Unfit::ShortHeader, Unfit::Compressed, Unfit::NarrowMask};
// Indexed by the value of the enum, so the order must match its declaration.
const char* const kUnfitNames[] = {"null",    "wrong depth",  "top-down",   "no columns",
                                   "no rows", "short header", "compressed", "narrow mask"};

// Makes the bitmap for one way of being unfit. For the null case the block is left without a
// bitmap.
void BuildUnfit(Block& b, const Slot& s, Unfit u, std::uint32_t seed) {
    switch (u) {
        case Unfit::Null:
            return;
        case Unfit::WrongDepth:
            return Build(b, kW, kH, s.wrongBits, 0, seed);
        case Unfit::NoColumns:
            // With no columns the stride is 0, so the block ends right after the header and table
            // and any pixel access falls outside it.
            return Build(b, 0, kH, s.bits, s.compression, seed);
        case Unfit::NoRows:
            return Build(b, kW, 0, s.bits, s.compression, seed);
        case Unfit::NarrowMask:
            // Eight columns need 4 bytes per row against 8 for the 40 columns of the source, so
            // reading this mask at the source's width runs past its end.
            return Build(b, 8, kH, 1, 0, seed);
        default:
            break;
    }
    // The last three cases start as a fit bitmap and then have one header field changed. The
    // memory stays complete, and the header alone makes the bitmap unfit.
    Build(b, kW, kH, s.bits, s.compression, seed);
    // A negative height is how a DIB header marks rows stored from the top down.
    if (u == Unfit::TopDown) b.dib->biHeight = -kH;
    // 12 is the size of the older BITMAPCOREHEADER, which has a different layout.
    if (u == Unfit::ShortHeader) b.dib->biSize = 12;
    // 1 is BI_RLE8, run-length coding, where rows have no fixed stride.
    if (u == Unfit::Compressed) b.dib->biCompression = 1;
}

bool Applies(const Slot& s, Unfit u) {
    // Narrowness is tested for 1-bit masks alone.
    if (u == Unfit::NarrowMask) return s.bits == 1;
    // Null is a fault just for required positions. For an optional one it is the baseline the
    // other cases are compared with, and for a reference it has a meaning of its own.
    return !(u == Unfit::Null && s.role != Role::Required);
}

using Result = std::vector<long long>;
using Dibs = BITMAPINFOHEADER* const*;

// Turns a returned bitmap into comparable numbers and takes ownership of it: the local block frees
// it on return, so the pointer must not be used afterwards. Null gives an empty result, which
// equals the idle result of the converting members.
Result Of(BITMAPINFOHEADER* out) {
    if (!out) return {};
    Block b;
    b.dib = out;
    // A biClrUsed of 0 means a full table, so 2 entries for a 1-bit bitmap and 256 for an 8-bit
    // one.
    const int bits = out->biBitCount, entries = bits <= 8 ? (out->biClrUsed ? out->biClrUsed : 1 << bits) : 0;
    b.size = 40 + 4 * static_cast<std::size_t>(entries) +
             static_cast<std::size_t>(Stride(out->biWidth, bits)) * out->biHeight;
    const std::vector<unsigned char> bytes = b.Bytes();
    return Result(bytes.begin(), bytes.end());
}
// Reduces a region to its bounding box and deletes it, so the handle is dead once this returns.
Result Of(HRGN r) {
    if (!r) return {};
    RECT box{};
    GetRgnBox(r, &box);
    DeleteObject(r);
    return {box.left, box.top, box.right, box.bottom};
}
// Puts the return value and origin in front of the bitmap's bytes. A call that makes no bitmap
// still yields three numbers, so a change in either of them is noticed.
Result Union(int ret, BITMAPINFOHEADER* out, POINT org) {
    Result r = Of(out);
    r.insert(r.begin(), {ret, org.x, org.y});
    return r;
}

// One library call under test, in a form the single test below can run without knowing its
// signature.
struct Member {
    std::string name;
    // In the order in which the call indexes its bitmaps; the roles decide what is expected of an
    // unfit one.
    std::vector<Slot> slots;
    // Returns what the library returned or wrote through pointers. Changes made to the bitmaps
    // themselves are found by comparing their bytes.
    std::function<Result(Dibs)> call;
    Result idle;  // the result when nothing is done
};

// Shared by the calls below. The blits take origins by non-const reference, so literals would not
// bind, and a value altered by one call would carry over into the next.
POINT o{0, 0}, o2{0, 0};
CPoint mo{0, 0};

// The call with one blit-like signature (destination, origin, source, origin, t).
template <class Fn>
Member Blit(const char* name, Fn fn) {
    // The comma runs the void call and then yields an empty result, so for these members the
    // effect shows in the destination's bytes alone.
    return {name, {k32, k32}, [fn](Dibs b) { return fn(b[0], o, b[1], o2, 0), Result{}; }, {}};
}

// The call of a union of two layers placed apart, with an out bitmap and origin.
template <class Fn>
Member Union2(const char* name, Fn fn) {
    // Both layers are optional: if one is unfit, the union must equal the one made from the other
    // layer alone.
    return {name,
            {kLayer, kLayer},
            [fn](Dibs b) {
                BITMAPINFOHEADER* out = nullptr;
                // The origin starts at a value that no union of these layers gives, so one left
                // unwritten can be told apart. The first layer sits at (5, 1) and the second at
                // (0, 0), so they overlap only in part.
                POINT at{-9, -9}, o1{5, 1};
                const int r = fn(b[0], o1, b[1], o2, &out, &at);
                return Union(r, out, at);
            },
            {}};
}

std::vector<Member> Members() {
    // The second number must be a depth the position refuses. The general converter also takes
    // 8-bit sources, as the colour table test at the end shows, so 2 stands in for the wrong depth
    // there.
    const Slot bf16{16, 16, Role::Required, 3}, any{24, 2}, bytePixels{24, 4};
    // Lies inside the 40 by 3 bitmaps. The lambdas that use it capture a copy, as they outlive
    // this function.
    const RECT rc{2, 1, 30, 3};
    std::vector<Member> m = {
        Blit("BitBlt32DIBMMX", &CDIB32::BitBlt32DIBMMX),
        Blit("BitBlt32DIB", &CDIB32::BitBlt32DIB),
        Blit("BitBlt32DIBPlain", &CDIB32::BitBlt32DIBPlain),
        Blit("CombineBlock", &CDIB32::CombineBlock),
        Blit("CopyBlock5",
             static_cast<void (*)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, unsigned char)>(
                 &CDIB32::CopyBlock)),
        Blit("Mix32BitsDIBMMX", &CDIB32::Mix32BitsDIBMMX),
        {"BitBltDIBAlphaChannelPlain",
         {bytePixels, k32},
         [](Dibs b) { return CDIB32::BitBltDIBAlphaChannelPlain(b[0], o, b[1], o2, 0), Result{}; },
         {}},
        {"BitBlt8BitsDIB",
         {k32, k8, kMask1},
         [](Dibs b) { return CDIB32::BitBlt8BitsDIB(b[0], o, b[1], b[2], o2), Result{}; },
         {}},
        {"CopyBlock4", {k32, k32}, [](Dibs b) { return CDIB32::CopyBlock(b[0], o, b[1], o2), Result{}; }, {}},
        {"TransformBlock",
         {k32, k32},
         [](Dibs b) { return CDIB32::TransformBlock(b[0], o, b[1], o2), Result{}; },
         {}},
        {"TransformAlphaChannelBlock",
         {k32, k32},
         [](Dibs b) { return CDIB32::TransformAlphaChannelBlock(b[0], o, b[1], o2), Result{}; },
         {}},
        {"Erase32BitsBlock5",
         {k32, k32},
         [](Dibs b) { return CDIB32::Erase32BitsBlock(b[0], o, b[1], o2, 200), Result{}; },
         {}},
        {"Erase32BitsBlock7",
         {k32, k32, k8},
         [](Dibs b) { return CDIB32::Erase32BitsBlock(b[0], o, b[1], o2, 200, b[2], mo), Result{}; },
         {}},
        {"Mix32BitsDIBMMX_Mask",
         {k32, k32, k8},
         [](Dibs b) { return CDIB32::Mix32BitsDIBMMX_Mask(b[0], o, b[1], o2, 0, b[2], mo), Result{}; },
         {}},
        {"Reduce32BitsDIBOpacity",
         {k32},
         [](Dibs b) { return CDIB32::Reduce32BitsDIBOpacity(b[0], 100), Result{}; },
         {}},
        {"MakeAllPixelsSameOpacity",
         {k32},
         [](Dibs b) { return CDIB32::MakeAllPixelsSameOpacity(b[0], 7), Result{}; },
         {}},
        {"ZoomIn32DIB",
         {k32, k32},
         [](Dibs b) { return CDIB32::ZoomIn32DIB(b[0], o, b[1], o2, 2, 0), Result{}; },
         {}},
        {"ZoomIn32DIBMMX",
         {k32, k32},
         [](Dibs b) { return CDIB32::ZoomIn32DIBMMX(b[0], o, b[1], o2, 2, 0), Result{}; },
         {}},
        {"ZoomOut32DIB",
         {k32, k32},
         [](Dibs b) { return CDIB32::ZoomOut32DIB(b[0], o, b[1], o2, 2, 0), Result{}; },
         {}},
        {"ZoomOut32DIBMMX",
         {k32, k32},
         [](Dibs b) { return CDIB32::ZoomOut32DIBMMX(b[0], o, b[1], o2, 2, 0), Result{}; },
         {}},
        {"ZoomIn8BitsDIB",
         {k32, k8, kMask1},
         [](Dibs b) { return CDIB32::ZoomIn8BitsDIB(b[0], o, b[1], b[2], o2, 2), Result{}; },
         {}},
        {"ZoomOut8BitsDIB",
         {k32, k8, kMask1},
         [](Dibs b) { return CDIB32::ZoomOut8BitsDIB(b[0], o, b[1], b[2], o2, 2), Result{}; },
         {}},
        {"Stretch32DIB4",
         {k32, k32},
         [](Dibs b) { return CDIB32::Stretch32DIB(b[0], b[1], o2, 65536), Result{}; },
         {}},
        {"Stretch32DIB5",
         {k32, k32},
         [](Dibs b) { return CDIB32::Stretch32DIB(b[0], b[1], o2, 65536, 0), Result{}; },
         {}},
        {"Stretch32DIBMMX4",
         {k32, k32},
         [](Dibs b) { return CDIB32::Stretch32DIBMMX(b[0], b[1], o2, 65536), Result{}; },
         {}},
        {"Stretch32DIBMMX5",
         {k32, k32},
         [](Dibs b) { return CDIB32::Stretch32DIBMMX(b[0], b[1], o2, 65536, 0), Result{}; },
         {}},
        {"ExtFill32BitsDIB",
         {k32},
         [](Dibs b) { return Result{CDIB32::ExtFill32BitsDIB(b[0], 0x80000000, 0xFF, 200, 255)}; },
         {1}},
        {"ExtFill32BitsDIB_Mask",
         {k32, k8},
         [](Dibs b) {
             return Result{CDIB32::ExtFill32BitsDIB_Mask(b[0], 0x80000000, 0xFF, 200, 255, b[1], mo)};
         },
         {1}},
        {"ExtFillConnectedPixels",
         {k32},
         [](Dibs b) {
             POINT seed{3, 1};
             // The sides start at -1, so the idle result, 1 followed by four times -1, also proves
             // that the rectangle was not written.
             RECT bound{-1, -1, -1, -1};
             const int r = CDIB32::ExtFillConnectedPixels(b[0], 0x80000000, 0xFF, 0, 200, 255, seed, &bound);
             return Result{r, bound.left, bound.top, bound.right, bound.bottom};
         },
         {1, -1, -1, -1, -1}},
        {"ExtFillConnectedPixels_Mask",
         {k32, k8},
         [](Dibs b) {
             POINT seed{3, 1};
             return Result{
                 CDIB32::ExtFillConnectedPixels_Mask(b[0], 0x80000000, 0xFF, 200, 255, seed, b[1], mo)};
         },
         {1}},
        {"ExtFillTransBlock",
         {k32},
         [](Dibs b) { return Result{CDIB32::ExtFillTransBlock(b[0], 0xFF, 200)}; },
         {1}},
        {"ExtFillTransBlock_Mask",
         {k32, k8},
         [](Dibs b) { return Result{CDIB32::ExtFillTransBlock_Mask(b[0], 0xFF, 200, b[1], mo)}; },
         {1}},
        {"ExtFillConnectedTransPixels",
         {k32},
         [](Dibs b) {
             // Row 2 is the bottom row, which the builder makes transparent, so the seed lies on a
             // pixel of the kind this member fills.
             POINT seed{3, 2};
             return Result{CDIB32::ExtFillConnectedTransPixels(b[0], 0xFF, 200, seed)};
         },
         {1}},
        {"ExtFillConnectedTransPixels_Mask",
         {k32, k8},
         [](Dibs b) {
             POINT seed{3, 2};
             return Result{CDIB32::ExtFillConnectedTransPixels_Mask(b[0], 0xFF, 200, seed, b[1], mo)};
         },
         {1}},
        {"MagicWandRegion",
         {k32},
         [](Dibs b) {
             return Of(CDIB32::MagicWandRegion(b[0], POINT{0, 1}, 10));
         },
         {}},
        {"MagicWandRegion2",
         {k32},
         [](Dibs b) {
             return Of(CDIB32::MagicWandRegion2(b[0], POINT{0, 1}, 10));
         },
         {}},
        {"Fill32DIBOpacityArea(rect)",
         {k32},
         [rc](Dibs b) { return CDIB32::Fill32DIBOpacityArea(b[0], rc, 9), Result{}; },
         {}},
        {"Fill32DIBOpacityArea(region)",
         {k32},
         [](Dibs b) {
             // The region stays the caller's, so it is made and deleted around the call.
             HRGN r = CreateRectRgn(2, 1, 30, 3);
             CDIB32::Fill32DIBOpacityArea(b[0], r, 9);
             DeleteObject(r);
             return Result{};
         },
         {}},
        {"Fill32DIBBackground",
         {k32},
         [](Dibs b) { return CDIB32::Fill32DIBBackground(b[0], 1, 2, 3), Result{}; },
         {}},
        {"Init32DIBBackground",
         {k32},
         [](Dibs b) { return CDIB32::Init32DIBBackground(b[0], 1, 2, 3, 4, 5, 6, 0, 0), Result{}; },
         {}},
        {"Init32DIBWithHatedLines",
         {k32},
         [](Dibs b) {
             CPoint phase(0, 0);
             return CDIB32::Init32DIBWithHatedLines(b[0], phase, 0xFF), Result{};
         },
         {}},
        // A line inside the bitmap; one outside returns (counter - 1) mod 6.
        {"DrawTopHatchedLine",
         {k32},
         [](Dibs b) {
             // The last argument is the counter. With 4, a call that draws nothing returns (4 - 1)
             // mod 6 = 3, the idle result below, just as for a line outside the bitmap.
             return Result{CDIB32::DrawTopHatchedLine(b[0], o, 0, 20, 1, 0, 0, 0, 255, 255, 255, 4)};
         },
         {3}},
        {"DrawRightHatchedLine",
         {k32},
         [](Dibs b) {
             // The side lines run along the height, so their span is 0 to 2 to fit the three rows.
             return Result{CDIB32::DrawRightHatchedLine(b[0], o, 0, 2, 5, 0, 0, 0, 255, 255, 255, 4)};
         },
         {3}},
        {"DrawBottomHatchedLine",
         {k32},
         [](Dibs b) {
             return Result{CDIB32::DrawBottomHatchedLine(b[0], o, 0, 20, 1, 0, 0, 0, 255, 255, 255, 4)};
         },
         {3}},
        {"DrawLeftHatchedLine",
         {k32},
         [](Dibs b) {
             return Result{CDIB32::DrawLeftHatchedLine(b[0], o, 0, 2, 5, 0, 0, 0, 255, 255, 255, 4)};
         },
         {3}},
        {"DrawSelectedFlag",
         {k32},
         [rc](Dibs b) { return CDIB32::DrawSelectedFlag(b[0], o, rc, 0), Result{}; },
         {}},
        {"SmoothBlock",
         {k32, k8},
         [](Dibs b) { return CDIB32::SmoothBlock(b[0], b[1], o, 100, 3, nullptr), Result{}; },
         {}},
        {"SmoothFillBlock7",
         {k32, k8, kRef},
         [](Dibs b) { return CDIB32::SmoothFillBlock(b[0], b[1], b[2], o, 0, 3, nullptr), Result{}; },
         {}},
        {"SmoothFillBlock6",
         {k32, k8},
         [](Dibs b) { return CDIB32::SmoothFillBlock(b[0], b[1], o, 0, 3, nullptr), Result{}; },
         {}},
        {"MedianFilter32BitsImage",
         {k32},
         [](Dibs b) { return CDIB32::MedianFilter32BitsImage(b[0], 3), Result{}; },
         {}},
        {"Sharpen32BitsImage",
         {k32},
         [](Dibs b) { return CDIB32::Sharpen32BitsImage(b[0], 2), Result{}; },
         {}},
        {"CombineDIBs",
         {kLayer, kLayer},
         [](Dibs b) {
             // Written out because this member takes an extra value after each layer's origin,
             // which the union helper has no room for.
             BITMAPINFOHEADER* out = nullptr;
             POINT at{-9, -9}, o1{5, 1};
             const int r = CDIB32::CombineDIBs(b[0], o1, 0, b[1], o2, 0, &out, &at);
             return Union(r, out, at);
         },
         {}},
        Union2("Merge32BitsDIB(two)",
               static_cast<int (*)(BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER*, POINT&, BITMAPINFOHEADER**,
                                   POINT*)>(&CDIB32::Merge32BitsDIB)),
        {"Merge32BitsDIB(rect)",
         {kLayer},
         [rc](Dibs b) {
             // Unites the one layer with a rectangle, so an unfit layer must give what the
             // rectangle gives alone.
             BITMAPINFOHEADER* out = nullptr;
             POINT at{-9, -9};
             const int r = CDIB32::Merge32BitsDIB(b[0], o, rc, &out, &at);
             return Union(r, out, at);
         },
         {}},
        {"Merge32BitsDIB(colour)",
         {kLayer},
         [](Dibs b) {
             BITMAPINFOHEADER* out = nullptr;
             POINT at{-9, -9};
             // The rectangle reaches past the bitmap's right edge at 40 and its bottom edge at 3,
             // so the union has to grow beyond the layer.
             const int r = CDIB32::Merge32BitsDIB(b[0], o, 0xFF, RECT{30, 1, 50, 5}, &out, &at);
             return Union(r, out, at);
         },
         {}},
        Union2("Merge32DIBs", &CDIB32::Merge32DIBs),
        {"Convert32To24BitsBitmap",
         {k32},
         [](Dibs b) { return Of(CDIB32::Convert32To24BitsBitmap(b[0])); },
         {}},
        {"ConvertBitField16BitsDIBTo32BitsDIB",
         {bf16, kMask1},
         [](Dibs b) { return Of(CDIB32::ConvertBitField16BitsDIBTo32BitsDIB(b[0], b[1])); },
         {}},
        {"ConvertTo32BitsDIB",
         {any, kMask1},
         [](Dibs b) { return Of(CDIB32::ConvertTo32BitsDIB(b[0], b[1], 10, 20)); },
         {}},
        {"Make32BitsSimpleColorDIB",
         {k32},
         [](Dibs b) { return CDIB32::Make32BitsSimpleColorDIB(b[0], 0xFF), Result{}; },
         {}},
        {"CreateIconMaskFromAlphaChannel",
         {k32},
         [](Dibs b) { return Of(CDIB32::CreateIconMaskFromAlphaChannel(b[0])); },
         {}},
        {"IsFullOpacity32BitsImage",
         {k32},
         [](Dibs b) { return Result{CDIB32::IsFullOpacity32BitsImage(b[0])}; },
         {1}},
        {"IsTranslucence32BitsImage",
         {k32},
         [](Dibs b) { return Result{CDIB32::IsTranslucence32BitsImage(b[0])}; },
         {0}},
        {"IsIn32BitsDIB",
         {k32},
         [](Dibs b) {
             // In the first bitmap, built with seed 11, column 0 is fully opaque in row 1, so a
             // fit bitmap gives an answer other than the idle 0.
             POINT pt{0, 1};
             return Result{CDIB32::IsIn32BitsDIB(b[0], pt)};
         },
         {0}},
        {"Trim32BitsDIB", {k32}, [](Dibs b) { return Of(CDIB32::Trim32BitsDIB(b[0], 1, 0, 1, 0)); }, {}},
        {"CheckBlankBorder",
         {k32},
         [](Dibs b) {
             // The starting -1 differs from the idle zeros, so the test demands that all four
             // values are written even when the bitmap is unfit.
             int l = -1, t = -1, r = -1, btm = -1;
             CDIB32::CheckBlankBorder(b[0], &l, &t, &r, &btm);
             return Result{l, t, r, btm};
         },
         {0, 0, 0, 0}},
        {"CDIB32::CreateParaShadowDIB",
         {k32},
         [](Dibs b) { return Of(CDIB32::CreateParaShadowDIB(b[0], 0xFF)); },
         {}},
        {"CShadowBuilder::CreateParaShadowDIB",
         {k32},
         [](Dibs b) { return Of(CShadowBuilder::CreateParaShadowDIB(b[0], 0xFF)); },
         {}},
        {"BuildParaShadowDIB",
         {k32},
         [](Dibs b) { return Of(CShadowBuilder::BuildParaShadowDIB(b[0], 0xFF, 1.0, 2)); },
         {}},
        {"BuildPerspectiveShadowDIB",
         {k32},
         [](Dibs b) { return Of(CShadowBuilder::BuildPerspectiveShadowDIB(b[0], 0, 0xFF, 1.0, 1, 45, 50)); },
         {}},
    };
    return m;
}

// The bitmaps of one call: fit ones everywhere, or an unfit one (or none) in slot `at`.
struct Call {
    // Sized once in the constructor and never grown, since a block cannot be copied.
    std::vector<Block> blocks;
    // The same bitmaps as plain pointers, in slot order, ready to be passed to the member. They
    // are owned by the blocks above.
    std::vector<BITMAPINFOHEADER*> dibs;
    Result result;
    // With `at` set to -1 every slot gets a fit bitmap. With a real slot and no unfit kind, that
    // slot stays null.
    Call(const Member& m, int at, const Unfit* unfit) : blocks(m.slots.size()) {
        for (std::size_t i = 0; i < m.slots.size(); ++i) {
            const Slot& s = m.slots[i];
            // The seed depends on the position alone. Two bitmaps of one call therefore differ,
            // while the same position holds the same bytes in every call, which is what makes two
            // separate calls comparable.
            const std::uint32_t seed = 11 + static_cast<std::uint32_t>(i);
            if (static_cast<int>(i) == at) {
                if (unfit) BuildUnfit(blocks[i], s, *unfit, seed);
            } else {
                Build(blocks[i], kW, kH, s.bits, s.compression, seed);
            }
            dibs.push_back(blocks[i].dib);
        }
    }
    std::vector<std::vector<unsigned char>> Bytes() const {
        std::vector<std::vector<unsigned char>> out;
        for (const Block& b : blocks) out.push_back(b.Bytes());
        return out;
    }
    // Members that paint change the blocks in place, so a snapshot of the bytes before the call
    // must be taken first.
    void Make(const Member& m) { result = m.call(dibs.data()); }
};

TEST(UnfitBitmaps, CountAsEmptyLayersInEveryPosition) {
    for (const Member& m : Members()) {
        // Fit bitmaps: the call does something, so that "nothing done" below means something.
        Call fit(m, -1, nullptr);
        const auto fitBefore = fit.Bytes();
        fit.Make(m);
        // Either sign will do: painting members change bytes, while queries and converters change
        // the result.
        EXPECT_TRUE(fit.result != m.idle || fit.Bytes() != fitBefore)
            << m.name << " does nothing with fit bitmaps";

        for (int at = 0; at < static_cast<int>(m.slots.size()); ++at)
            for (const Unfit u : kUnfits) {
                const Slot& s = m.slots[at];
                if (!Applies(s, u)) continue;
                // Adds the member, position and kind to the messages of failures inside this pass
                // of the loop.
                SCOPED_TRACE(m.name + ", bitmap " + std::to_string(at) + ": " +
                             kUnfitNames[static_cast<int>(u)]);
                Call run(m, at, &u);
                // Taken after the header has been made unfit, so the later comparison covers the
                // altered header too.
                const auto before = run.Bytes();
                run.Make(m);
                if (s.role == Role::Optional) {
                    // The same call with null in this position, its other bitmaps identical, gives
                    // the expected outcome.
                    Call none(m, at, nullptr);
                    none.Make(m);
                    EXPECT_EQ(run.result, none.result);
                    auto after = run.Bytes(), want = none.Bytes();
                    // The baseline has no bytes in this position. Putting in the earlier snapshot
                    // makes the comparison cover the unfit bitmap as well.
                    want[at] = before[at];  // the unfit bitmap itself is left as it was
                    EXPECT_EQ(after, want);
                } else {
                    // Reference positions come here too: an unfit reference must stop the call and
                    // not be taken for the null that means "everywhere".
                    EXPECT_EQ(run.result, m.idle);
                    EXPECT_EQ(run.Bytes(), before);
                }
            }
    }
}

// A colour table shorter than the pixel values: values past it paint black instead
// of reading past the table.
TEST(ShortColourTables, ValuesPastTheTablePaintBlack) {
    // Three routes from an 8-bit source to 32-bit pixels. Each returns a new bitmap that the loop
    // below takes ownership of.
    const std::function<BITMAPINFOHEADER*(BITMAPINFOHEADER*)> paints[] = {
        [](BITMAPINFOHEADER* src) {
            BITMAPINFOHEADER* d = NewDib(3, 1, 32);
            CDIB32::BitBlt8BitsDIB(d, o, src, nullptr, o2);
            return d;
        },
        [](BITMAPINFOHEADER* src) {
            BITMAPINFOHEADER* d = NewDib(3, 1, 32);
            // Factor 1 keeps one output pixel for each source pixel, so all three routes share the
            // same expected values.
            CDIB32::ZoomIn8BitsDIB(d, o, src, nullptr, o2, 1);
            return d;
        },
        [](BITMAPINFOHEADER* src) { return CDIB32::ConvertTo32BitsDIB(src, nullptr, 0, 0); },
    };
    for (std::size_t i = 0; i < std::size(paints); ++i) {
        DibPtr src(NewDib(3, 1, 8, 2));  // two entries: exactly 40 + 8 + 4 bytes
        RGBQUAD* table = reinterpret_cast<RGBQUAD*>(kivtest::Bytes(src.get()) + 40);
        table[0] = RGBQUAD{1, 2, 3, 0}, table[1] = RGBQUAD{4, 5, 6, 0};
        unsigned char* row = Row(src.get(), 0, 8);
        // The index past the table stands between two valid ones, so a wrong value cannot spoil
        // its neighbours unseen. Entry 255 would start at byte 40 + 4 * 255 = 1060, far beyond the
        // 52 bytes of the block.
        row[0] = 1, row[1] = 255, row[2] = 0;
        DibPtr out(paints[i](src.get()));
        ASSERT_TRUE(out) << i;
        EXPECT_EQ(Get(out.get(), 0, 0), (Px{4, 5, 6, 0})) << i;
        // Black here has alpha 0, like the pixels painted from the two real entries.
        EXPECT_EQ(Get(out.get(), 1, 0), (Px{0, 0, 0, 0})) << i;
        EXPECT_EQ(Get(out.get(), 2, 0), (Px{1, 2, 3, 0})) << i;
    }
}

}  // namespace
