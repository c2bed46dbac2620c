// The frame functions (frames: a picture, an optional 1-bit mask, a canvas offset)
// on two small frames from the input, sometimes with a fault (top-down or
// compressed picture, a mask of the wrong size or depth). Every frame handed back
// fits the model; merging and blending with a colour give the pixels the rules say;
// a call that fails writes no out parameter; no call changes its inputs.
#include <algorithm>
#include <vector>

#include "FuzzBlocks.h"

namespace {

using namespace KivImageTransform;
using kivfuzz::Block;
using kivfuzz::Layout;

// One picture with its optional mask and its place on the canvas. The layouts are saved before
// ReadFrame spoils a header, so the sizes of the allocated blocks stay known even for a faulty
// frame.
struct Frame {
    Block image, mask;
    Layout imageLayout, maskLayout;
    POINT offset{0, 0};
    bool faulty = false;  // top-down, compressed, or a mask unfit for its picture
    bool fit = false;     // a frame the functions must take, whose indices all have an entry
    int Width() const { return image->biWidth; }
    // A top-down fault negates biHeight after the block is built, so the sign is dropped to get
    // the number of rows.
    int Height() const { return std::abs(image->biHeight); }
    bool Transparent(int x, int y) const {
        return mask &&
               kivfuzz::PixelOf(reinterpret_cast<const unsigned char*>(mask.get()), *mask, maskLayout, x, y);
    }
    // Needs a positive biHeight and an index inside the table, because ColourOf locates the row
    // and the palette entry from them. CheckMerge and CheckBlendByColour call it on frames with
    // `fit` set.
    std::uint32_t Colour(int x, int y) const { return kivfuzz::ColourOf(image.get(), imageLayout, x, y); }
};

// Takes the frame from the input in a fixed byte order, so moving a read changes what an existing
// input means. False means a block could not be built, and the run then ends without a call.
bool ReadFrame(kivfuzz::ByteReader& in, Frame& f) {
    const int bits = kivfuzz::DepthOf(in.U8());
    const int width = 1 + in.U8() % 12, height = 1 + in.U8() % 12;
    const std::uint8_t flags = in.U8();
    // With bit 2 of the flags set, a palette picture gets a shorter table: at 4 bits a byte of 20
    // gives 1 + 20 % 16 = 5 entries, so pixels of 5 to 15 have none.
    const int entries = bits <= 8 ? ((flags & 2) ? 1 + in.U8() % (1 << bits) : 1 << bits) : 0;
    // Dividing a signed byte by 8 gives offsets from -16 to 15, so pictures of at most 12 by 12
    // may overlap, touch or lie apart.
    f.offset = POINT{static_cast<std::int8_t>(in.U8()) / 8, static_cast<std::int8_t>(in.U8()) / 8};
    f.image = kivfuzz::ReadPicture(in, width, height, bits, entries);
    if (!f.image || !kivfuzz::LayoutOf(*f.image, f.imageLayout)) return false;
    // Flags of 0x34 have bit 4 set and 3 in the high half, which gives fault 4: a 4-bit mask.
    // Faults 3 and 4 need a mask to spoil, so they make one even when bit 1 is clear.
    const int fault = flags & 4 ? 1 + (flags >> 4) % 4 : 0;
    if (flags & 1 || fault >= 3) {
        f.mask = fault == 3   ? kivfuzz::ReadMask(in, width + 1, height)
                 : fault == 4 ? kivfuzz::ReadPicture(in, width, height, 4, 16)
                              : kivfuzz::ReadMask(in, width, height);
        if (!f.mask || !kivfuzz::LayoutOf(*f.mask, f.maskLayout)) return false;
    }
    f.faulty = fault != 0;
    // Must come before the header is spoiled: IndicesFit loops up to biHeight and would look at no
    // pixel once that is negative.
    f.fit = fault == 0 && kivfuzz::IndicesFit(f.image.get(), f.imageLayout);
    // Faults 1 and 2 change one header field and leave the block's size alone, so the saved layout
    // still covers all of its bytes.
    if (fault == 1) f.image->biHeight = -f.image->biHeight;
    if (fault == 2) f.image->biCompression = 1;
    return true;
}

// The bytes of every input block, to show that no call changes them.
std::vector<unsigned char> Bytes(const Frame& a, const Frame& b) {
    // Lengths come from the saved layouts, since LayoutOf refuses the negative height of a
    // top-down picture. A frame without a mask adds nothing for it.
    std::vector<unsigned char> all;
    const auto add = [&](const BITMAPINFOHEADER* h, const Layout& l) {
        if (h)
            all.insert(all.end(), reinterpret_cast<const unsigned char*>(h),
                       reinterpret_cast<const unsigned char*>(h) + l.size);
    };
    add(a.image.get(), a.imageLayout);
    add(a.mask.get(), a.maskLayout);
    add(b.image.get(), b.imageLayout);
    add(b.mask.get(), b.maskLayout);
    return all;
}

// Out parameters start as these, and must still be these after a failure.
BITMAPINFOHEADER* const kUnset = reinterpret_cast<BITMAPINFOHEADER*>(alignof(BITMAPINFOHEADER) * 0x1000);
// Lies far outside the offsets of -16 to 15 that ReadFrame produces, so a written offset of that
// size cannot pass for an untouched one.
constexpr POINT kUnsetPoint{-77777, 99999};

// Receives what a frame function writes. The pointers stay raw until Image() and Mask() wrap them,
// so a failed call can still be compared with the markers.
struct Out {
    BITMAPINFOHEADER* image = kUnset;
    BITMAPINFOHEADER* mask = kUnset;
    POINT offset = kUnsetPoint;
    // Hands ownership to the caller, so call it once per result: a second Block would release the
    // same memory again. The marker becomes null because it is no real block and must not reach
    // the release function.
    Block Image() { return Block(image == kUnset ? nullptr : image); }
    Block Mask() { return Block(mask == kUnset ? nullptr : mask); }
    void CheckUnwritten() const {
        KIV_FUZZ_CHECK(image == kUnset && mask == kUnset);
        KIV_FUZZ_CHECK(offset.x == kUnsetPoint.x && offset.y == kUnsetPoint.y);
    }
};

// Palette pictures with indices past their tables are not refused by every function;
// what comes back from them is only required to be readable.
bool g_inputsFit = true;

// A frame handed back: both blocks fit the model and the mask is its picture's size.
Layout CheckFrameModel(const BITMAPINFOHEADER* image, const BITMAPINFOHEADER* mask) {
    // Indices are held to the table only when both input pictures kept to theirs.
    const Layout l = kivfuzz::CheckBlockModel(image, g_inputsFit);
    if (mask) {
        kivfuzz::CheckBlockModel(mask, g_inputsFit);
        KIV_FUZZ_CHECK(mask->biBitCount == 1 && mask->biWidth == image->biWidth &&
                       mask->biHeight == image->biHeight);
    }
    return l;
}

// No mask means that every pixel is opaque. A result carries no saved layout, so it is computed
// from the header here.
bool MaskBit(const BITMAPINFOHEADER* mask, int x, int y) {
    if (!mask) return false;
    Layout l;
    KIV_FUZZ_CHECK(kivfuzz::LayoutOf(*mask, l, std::int64_t{1} << 24));
    return kivfuzz::PixelOf(reinterpret_cast<const unsigned char*>(mask), *mask, l, x, y) != 0;
}

// Frame 1 over frame 2 on the union of their rectangles.
void CheckMerge(const Frame& a, const Frame& b) {
    // Works out the expected merge pixel by pixel from the two inputs and compares it with the
    // result.
    Out out;
    const int done = MergeFrames(a.image.get(), a.mask.get(), a.offset, b.image.get(), b.mask.get(), b.offset,
                                 &out.image, &out.mask, &out.offset);
    if (!done) return out.CheckUnwritten();
    // Success is allowed only for two frames without a fault.
    KIV_FUZZ_CHECK(!a.faulty && !b.faulty);
    // Ownership is taken before the early return below, so the blocks are released on that path
    // too.
    Block image = out.Image(), mask = out.Mask();
    if (!a.fit || !b.fit) return;
    const Layout l = CheckFrameModel(image.get(), mask.get());
    // Frames 5 wide at x = -3 and 4 wide at x = 1 span from -3 to max(2, 5) = 5, so the result is
    // 8 wide with its offset at -3.
    const int left = std::min(a.offset.x, b.offset.x), top = std::min(a.offset.y, b.offset.y);
    const int right = std::max(a.offset.x + a.Width(), b.offset.x + b.Width());
    const int bottom = std::max(a.offset.y + a.Height(), b.offset.y + b.Height());
    KIV_FUZZ_CHECK(out.offset.x == left && out.offset.y == top);
    KIV_FUZZ_CHECK(image->biWidth == right - left && image->biHeight == bottom - top);
    for (int y = 0; y < image->biHeight; ++y) {
        for (int x = 0; x < image->biWidth; ++x) {
            const auto opaqueIn = [&](const Frame& f, std::uint32_t& colour) {
                // From result to canvas to frame: with left = -3, result column 5 is canvas column
                // 2, which is column 1 of a frame placed at x = 1.
                const int fx = x + left - f.offset.x, fy = y + top - f.offset.y;
                if (fx < 0 || fy < 0 || fx >= f.Width() || fy >= f.Height() || f.Transparent(fx, fy))
                    return false;
                colour = f.Colour(fx, fy);
                return true;
            };
            std::uint32_t want = 0;
            // The order gives frame 1 priority: frame 2 is asked only where frame 1 is absent or
            // transparent, and `want` is set only by an opaque pixel.
            const bool opaque = opaqueIn(a, want) || opaqueIn(b, want);
            KIV_FUZZ_CHECK(MaskBit(mask.get(), x, y) == !opaque);
            // Transparent pixels are black before the reduction to a palette, which
            // leaves black out of the table unless an opaque pixel shows it.
            if (opaque) KIV_FUZZ_CHECK(kivfuzz::ColourOf(image.get(), l, x, y) == want);
        }
    }
}

void CheckBlendByColour(const Frame& a, std::uint32_t colour, unsigned char alpha) {
    Out out;
    if (!AlphaBlendByColor(a.image.get(), a.mask.get(), colour, alpha, &out.image, &out.mask)) {
        out.offset = kUnsetPoint;
        return out.CheckUnwritten();
    }
    KIV_FUZZ_CHECK(!a.faulty);
    Block image = out.Image(), mask = out.Mask();
    const Layout l = CheckFrameModel(image.get(), mask.get());
    if (!a.fit) return;
    KIV_FUZZ_CHECK(image->biWidth == a.Width() && image->biHeight == a.Height());
    // The blend keeps the frame's shape: a mask comes back exactly when one went in, with the same
    // bits.
    KIV_FUZZ_CHECK((mask != nullptr) == (a.mask != nullptr));
    // Colour references hold red in the low byte; pixels hold blue there.
    const std::uint32_t bgr = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            KIV_FUZZ_CHECK(MaskBit(mask.get(), x, y) == a.Transparent(x, y));
            if (a.Transparent(x, y)) continue;
            const std::uint32_t pixel = a.Colour(x, y), got = kivfuzz::ColourOf(image.get(), l, x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                const unsigned c = (bgr >> shift) & 0xFF, p = (pixel >> shift) & 0xFF;
                // Alpha is the weight of the picture: 255 keeps the pixel, 0 gives the plain
                // colour. With c = 200, p = 100 and alpha = 51 the result is (40800 + 5100) / 255
                // = 180; fractions are cut off, not rounded.
                KIV_FUZZ_CHECK(((got >> shift) & 0xFF) == (c * (255u - alpha) + p * alpha) / 255u);
            }
        }
    }
}

// A call that hands back a frame: on failure nothing is written, on success the
// frame fits the model.
template <typename Call>
void CheckFrameCall(Call call, bool withOffset = false) {
    Out out;
    if (!call(out)) {
        // Without `withOffset` the call has no offset to write, so the failure check rests on the
        // two pointers.
        if (!withOffset) out.offset = kUnsetPoint;
        return out.CheckUnwritten();
    }
    Block image = out.Image(), mask = out.Mask();
    CheckFrameModel(image.get(), mask.get());
}

// A picture handed back, or null.
void CheckPicture(BITMAPINFOHEADER* result, const BITMAPINFOHEADER* argument = nullptr) {
    // A function may hand back its own argument, which still belongs to the frame; wrapping it in
    // a Block would release it twice.
    if (!result || result == argument) return;
    Block owned(result);
    kivfuzz::CheckBlockModel(owned.get(), g_inputsFit);
}

// Owns the region that the three calls of case 4 share and deletes it when that case ends.
struct Region {
    HRGN handle;
    ~Region() {
        if (handle) DeleteObject(handle);
    }
};

void CheckOpaqueBoundary(const Frame& a) {
    if (!a.fit) return;
    int left = -1, top = -1, right = -1, bottom = -1;
    CaclOpaqueBoundary(a.mask.get(), &left, &top, &right, &bottom);
    // The far ends are exclusive. An opaque pixel always pulls x0 below the width, so x0 still at
    // the width means there was none.
    int x0 = a.Width(), y0 = a.Height(), x1 = 0, y1 = 0;  // the opaque pixels' box
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (!a.Transparent(x, y))
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1),
                y1 = std::max(y1, y + 1);
    if (x0 == a.Width()) {
        KIV_FUZZ_CHECK(left == a.Width() && top == a.Height() && right == a.Width() && bottom == a.Height());
    } else {
        // Right and bottom are margins from the far edges, not coordinates: in a picture 10 wide
        // with opaque columns 2 to 6, left is 2 and right is 10 - 7 = 3.
        KIV_FUZZ_CHECK(left == x0 && top == y0 && right == a.Width() - x1 && bottom == a.Height() - y1);
    }
}

void CheckSplit(const Frame& a, const Frame& b, int mode, bool ex) {
    CSpiltEmbededDIB plain;
    CSpiltEmbededDIBEx wide;
    CSpiltEmbededDIB& split = ex ? wide : plain;
    split.Reset(a.image.get(), a.mask.get(), a.offset, b.image.get(), b.mask.get(), b.offset);
    // The answers of these two queries are not compared with anything; they are called so that
    // they run on this input too.
    split.IsCanSpilt();
    split.IsEqual();
    int equal = -5;
    CheckFrameCall(
        [&](Out& out) { return split.CropEmbededDIB(&out.image, &out.mask, &out.offset, mode, &equal); },
        true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivfuzz::ByteReader in(data, size);
    const std::uint8_t op = in.U8();
    const std::uint32_t colour = in.U32();
    const std::uint8_t alpha = in.U8();
    const std::int8_t m[4] = {static_cast<std::int8_t>(in.U8()), static_cast<std::int8_t>(in.U8()),
                              static_cast<std::int8_t>(in.U8()), static_cast<std::int8_t>(in.U8())};
    Frame a, b;
    if (!ReadFrame(in, a) || !ReadFrame(in, b)) return 0;
    // Taken after ReadFrame has applied the faults, so the comparison at the end covers the
    // headers as the calls saw them.
    const std::vector<unsigned char> before = Bytes(a, b);
    // Set anew for each input, since the global outlives a run. `fit` would not do here, because
    // it is also false for faults that have nothing to do with indices.
    g_inputsFit = kivfuzz::IndicesFit(a.image.get(), a.imageLayout) &&
                  kivfuzz::IndicesFit(b.image.get(), b.imageLayout);
    BITMAPINFOHEADER *i1 = a.image.get(), *m1 = a.mask.get(), *i2 = b.image.get(), *m2 = b.mask.get();

    switch (op % 12) {
        case 0:
            // The order of the frames must not matter, even for faulty ones; equality with itself
            // is asked only of a fit frame.
            KIV_FUZZ_CHECK(CompareFrame(i1, m1, i2, m2) == CompareFrame(i2, m2, i1, m1));
            if (a.fit) KIV_FUZZ_CHECK(CompareFrame(i1, m1, i1, m1) == 1);
            CheckMerge(a, b);
            break;
        case 1:
            CheckBlendByColour(a, colour, alpha);
            break;
        case 2:
            CheckFrameCall([&](Out& o) {
                return AlphaBlendByFrame(i1, m1, a.offset, i2, m2, b.offset, colour, alpha, &o.image,
                                         &o.mask);
            });
            break;
        case 3: {
            // Masking gives sides from 0 to 31, also for negative bytes (-1 becomes 31), so empty
            // canvases are tried as well.
            const SIZE canvas{m[0] & 0x1F, m[1] & 0x1F};
            CheckFrameCall(
                [&](Out& o) {
                    return AlphaBlendByFrame2(i1, m1, a.offset, i2, m2, b.offset, colour,
                                              static_cast<unsigned short>(alpha * 2), canvas, &o.image,
                                              &o.mask, &o.offset);
                },
                true);
            break;
        }
        case 4: {
            // Corners run from -16 to 15, so the region may reach past the picture or miss it.
            Region region{CreateRectRgn(m[0] / 8, m[1] / 8, m[2] / 8, m[3] / 8)};
            CheckFrameCall([&](Out& o) { return CropFrame(i1, m1, region.handle, &o.image, &o.mask); });
            CheckPicture(Crop32BitsDIB(i1, region.handle));
            CheckPicture(CMaskedBitmapTransform::FillMask(m1, region.handle), m1);
            break;
        }
        case 5: {
            // Margins run from -8 to 7 and negative ones shrink. A picture 3 wide with -2 on both
            // sides would be -1 wide, so only null passes the checks below.
            BITMAPINFOHEADER* r = InflateDib(i1, m1, colour, m[0] / 16, m[1] / 16, m[2] / 16, m[3] / 16);
            if (r)
                KIV_FUZZ_CHECK(r->biWidth == a.Width() + m[0] / 16 + m[2] / 16 &&
                               r->biHeight == a.Height() + m[1] / 16 + m[3] / 16);
            CheckPicture(r);
            break;
        }
        case 6:
            CheckFrameCall([&](Out& o) {
                return CMaskedBitmapTransform::ExpandDIB(i1, m1, &o.image, &o.mask, m[0] / 16, m[1] / 16,
                                                         m[2] / 16, m[3] / 16);
            });
            CheckPicture(CMaskedBitmapTransform::OutputDIBStream(i1, m1, colour));
            break;
        case 7:
            CheckFrameCall([&](Out& o) {
                // The XOR flips all 24 colour bits, so the two colours passed always differ.
                return CMaskedBitmapTransform::Spilt32BitsDIBForGIF(i1, colour, colour ^ 0xFFFFFF, &o.image,
                                                                    &o.mask);
            });
            CheckOpaqueBoundary(a);
            break;
        case 8:
            // The picture or mask comes from one frame and the marking mask from the other, so
            // their sizes agree only when the input makes them.
            CheckPicture(CMaskedBitmapTransform::MarkedBmpDIB(i1, m2));
            CheckPicture(CMaskedBitmapTransform::MarkedMaskDIB(m1, m2));
            CheckPicture(CMaskedBitmapTransform::MarkHighBitsDIB(i1, m2));
            CheckPicture(CMaskedBitmapTransform::MarkLowBitsDIB(i1, m2));
            break;
        default:
            // Remainders 9 to 11 land here: op = 22 has remainder 10, which picks the Ex class,
            // and 22 / 12 % 2 = 1 as the mode.
            CheckSplit(a, b, op / 12 % 2, op % 12 == 10);
            break;
    }
    KIV_FUZZ_CHECK(Bytes(a, b) == before);
    return 0;
}
