// Composition of GIF frames onto the screen, and GIF files as single pictures.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>

#include "DepthChange.h"
#include "FileDetails.h"
#include "GifFile.h"
#include "ByteSink.h"
#include "ImageFile.h"
#include "PixelRows.h"

namespace kivimg {

namespace {

// The part of a frame's rectangle that lies on the screen.
struct Clip {
    // Half-open bounds: x1 and y1 lie one past the last column and row, so the size is a plain
    // difference.
    int x0, y0, x1, y1;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
    // A rectangle wholly off the screen clamps to equal edges: on a screen 100 wide, left 120 and
    // width 10 give x0 = x1 = 100.
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Each edge is clamped to 0 ... screen size on its own. On a screen 100 wide, left 90 and width 20
// give columns 90 ... 99, and left -5 and width 20 give columns 0 ... 14.
Clip ClipToScreen(const CKivObjImage& canvas, int left, int top, int width, int height) {
    const auto clamp = [](std::int64_t v, int hi) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, hi));
    };
    // The far edges are added in 64 bits, because left + width can pass the range of int before
    // the clamp brings it back.
    return Clip{clamp(left, canvas.Width()), clamp(top, canvas.Height()),
                clamp(std::int64_t{left} + width, canvas.Width()),
                clamp(std::int64_t{top} + height, canvas.Height())};
}

// A frame that fills the screen and shows no transparent pixel hides whatever was drawn before it;
// DecodeGifPicture relies on this to hand out the frame alone.
bool CoversScreen(const GifScreen& screen, const GifFrame& f) {
    return f.left == 0 && f.top == 0 && f.width == screen.width && f.height == screen.height;
}

// A declared transparent index counts only when some pixel uses it. The sign test comes first,
// since -1 cast to a byte would look for index 255.
bool ShowsTransparency(const GifFrame& f) {
    return f.transparent >= 0 && std::find(f.indices.begin(), f.indices.end(),
                                           static_cast<unsigned char>(f.transparent)) != f.indices.end();
}

// The frame's own indices and table as an 8-bit palette picture.
bool PalettePicture(const GifScreen& screen, const GifFrame& f, CKivObjImage& out) {
    const std::vector<RGBQUAD>& table = GifFrameTable(screen, f);
    CKivObjImage picture;
    // The palette gets as many entries as the table, so the copy below fills it exactly.
    if (!NewImage(picture, f.width, f.height, 8, static_cast<int>(table.size()))) return false;
    std::copy(table.begin(), table.end(), picture.GetPalette());
    for (int y = 0; y < f.height; ++y) {
        // Copied row by row: the frame's rows are packed at `width` bytes, while the picture's
        // rows may be padded.
        std::memcpy(picture.GetBits(y), f.indices.data() + static_cast<std::size_t>(y) * f.width,
                    static_cast<std::size_t>(f.width));
    }
    out.Transfer(picture);
    return true;
}

// Copies pixels but no palette (zero entries are asked for), which suits the composer's 32-bit
// canvas. The single memcpy relies on both pictures having the same size and depth, and so the
// same pitch.
bool CopyPicture(const CKivObjImage& src, CKivObjImage& out) {
    CKivObjImage copy;
    if (!NewImage(copy, src.Width(), src.Height(), src.ColorBits(), 0)) return false;
    std::memcpy(copy.GetMemStart(), src.GetMemStart(),
                static_cast<std::size_t>(src.GetPitch()) * src.Height());
    out.Transfer(copy);
    return true;
}

// Colours of a true-colour picture in order of first appearance, at most 256
// (with the transparent index, which follows them).
class ColourTable {
public:
    // False when the colour would be one too many.
    bool Index(std::uint32_t bgr, unsigned char& index) {
        // Runs of one colour skip the map lookup. The m_size test is needed because m_lastColour
        // starts as 0, which is also black: without it a black first pixel would get index 0 and
        // never enter the table.
        if (m_size && bgr == m_lastColour) return index = m_lastIndex, true;
        // One lookup both finds a known colour and reserves the next index for a new one. When the
        // table is already full the new map entry has no table entry behind it, so the object must
        // not be used after a false; TrueColourFrame gives up at once.
        const auto [at, added] = m_indices.try_emplace(bgr, static_cast<unsigned char>(m_table.size()));
        if (added) {
            if (m_table.size() == 256) return false;
            // The key holds blue in its low byte: 0xFF8000 becomes red 255, green 128, blue 0.
            m_table.push_back(RGBQUAD{BYTE(bgr), BYTE(bgr >> 8), BYTE(bgr >> 16), 0});
        }
        m_size = 1;
        m_lastColour = bgr;
        m_lastIndex = at->second;
        index = at->second;
        return true;
    }
    std::vector<RGBQUAD>& Table() { return m_table; }

private:
    std::unordered_map<std::uint32_t, unsigned char> m_indices;
    std::vector<RGBQUAD> m_table;
    std::uint32_t m_lastColour = 0;
    unsigned char m_lastIndex = 0;
    // A flag rather than a count: 0 until a first colour has been indexed, then 1.
    int m_size = 0;
};

// Exactly the picture's colours; false (with `error` empty) when they and the
// transparent index do not fit in 256 entries.
bool TrueColourFrame(const CKivObjImage& image, GifAnimation& a) {
    // The caller has already sized the frame's indices to width x height; `clear` runs parallel to
    // them.
    GifFrame& f = a.frames.front();
    ColourTable colours;
    std::vector<bool> clear(f.indices.size());  // pixels that become the transparent index
    bool anyClear = false;
    std::vector<unsigned char> row(static_cast<std::size_t>(image.Width()) * 4);
    for (int y = 0; y < image.Height(); ++y) {
        DecodeRowBgra(image, y, row.data());
        const std::size_t start = static_cast<std::size_t>(y) * image.Width();
        for (int x = 0; x < image.Width(); ++x) {
            const unsigned char* p = &row[static_cast<std::size_t>(x) * 4];
            if (p[3] < 128) {
                // Only marked for now: the transparent index follows the last colour, and that is
                // not known until the whole picture has been seen. The pixel's own colour stays
                // out of the table.
                clear[start + x] = anyClear = true;
            } else if (!colours.Index(p[0] | p[1] << 8 | p[2] << 16, f.indices[start + x])) {
                // Leaves the indices partly written. That does no harm, as ReducedFrame's call of
                // PaletteFrame writes them all again.
                return false;
            }
        }
    }
    const int colourCount = static_cast<int>(colours.Table().size());
    // 256 colours use every value a byte can hold, so there is no index left for transparency.
    if (anyClear && colourCount == 256) return false;
    for (std::size_t i = 0; anyClear && i < clear.size(); ++i) {
        // With 200 colours the table holds 0 ... 199 and clear pixels get 200, one past the
        // table's end; the writer makes room for it.
        if (clear[i]) f.indices[i] = static_cast<unsigned char>(colourCount);
    }
    a.screen.globalTable = std::move(colours.Table());
    // A picture with only clear pixels has no colours. One black entry keeps the table from being
    // empty, and the transparent index is then 0.
    if (a.screen.globalTable.empty()) a.screen.globalTable.push_back(RGBQUAD{0, 0, 0, 0});
    f.transparent = anyClear ? colourCount : -1;
    return true;
}

// Declared ahead because ReducedFrame, which comes before the definition, calls it.
void PaletteFrame(const CKivObjImage& image, GifAnimation& a);

// Pixels of the picture with alpha below 128, in rows of its width.
std::vector<bool> ClearPixels(const CKivObjImage& image, bool& any) {
    std::vector<bool> clear(static_cast<std::size_t>(image.Width()) * image.Height());
    std::vector<unsigned char> row(static_cast<std::size_t>(image.Width()) * 4);
    any = false;
    for (int y = 0; y < image.Height(); ++y) {
        DecodeRowBgra(image, y, row.data());
        for (int x = 0; x < image.Width(); ++x) {
            // The threshold has to match the one in TrueColourFrame, so that the same pixels turn
            // transparent whether or not the colours are reduced.
            if (row[static_cast<std::size_t>(x) * 4 + 3] >= 128) continue;
            clear[static_cast<std::size_t>(y) * image.Width() + x] = any = true;
        }
    }
    return clear;
}

// A picture with too many colours for the exact frame: the octree picks 256 of
// them (255 when some pixels are transparent, whose index follows them) and
// Floyd-Steinberg diffusion maps the pixels onto them, as `convert --depth 8
// --colors 256 --dither floyd` does.
bool ReducedFrame(const CKivObjImage& image, GifAnimation& a, std::string& error) {
    bool anyClear = false;
    // Taken from the source picture, whose alpha decides; the marks are laid over the reduced
    // indices afterwards.
    const std::vector<bool> clear = ClearPixels(image, anyClear);
    DepthOptions options;
    options.depth = 8;
    options.colours = anyClear ? 255 : 256;
    options.dither = 0;
    CKivObjImage reduced;
    if (!ChangeDepth(image, options, nullptr, reduced, error)) return false;
    // Replaces whatever indices TrueColourFrame left behind and sets the global table, whose size
    // then gives the transparent index.
    PaletteFrame(reduced, a);
    const int colourCount = static_cast<int>(a.screen.globalTable.size());
    if (!anyClear) return true;
    // The transparent index equals the table size, so 255 entries give index 255, the last that
    // fits a byte.
    if (colourCount > 255) return Fail(error, "the reduced colours leave no transparent index");
    GifFrame& f = a.frames.front();
    for (std::size_t i = 0; i < clear.size(); ++i) {
        if (clear[i]) f.indices[i] = static_cast<unsigned char>(colourCount);
    }
    f.transparent = colourCount;
    return true;
}

// Indices of 1-, 4- and 8-bit pictures are all spread to one byte per pixel. The frame's indices
// must already have the picture's size and must not be empty, as the maximum is taken from them.
void PaletteFrame(const CKivObjImage& image, GifAnimation& a) {
    GifFrame& f = a.frames.front();
    for (int y = 0; y < image.Height(); ++y) {
        DecodeRowIndices(image, y, f.indices.data() + static_cast<std::size_t>(y) * image.Width());
    }
    const int used = *std::max_element(f.indices.begin(), f.indices.end()) + 1;
    const int entries = image.GetPaletteEntryCount();
    // The table is stretched to cover indices beyond the palette: 16 entries and a highest index
    // of 20 give 21 entries, the last five black. Without a palette the whole table stays black.
    a.screen.globalTable.assign(static_cast<std::size_t>(std::max(entries, used)), RGBQUAD{0, 0, 0, 0});
    const RGBQUAD* pal = image.GetPalette();
    for (int i = 0; i < entries && pal; ++i) {
        a.screen.globalTable[static_cast<std::size_t>(i)] =
            RGBQUAD{pal[i].rgbBlue, pal[i].rgbGreen, pal[i].rgbRed, 0};
    }
}

}  // namespace

// Keeps a pointer to `screen`, not a copy, so the screen must outlive the calls of Add. The zero
// rectangle makes the first Dispose find nothing to clear.
bool GifComposer::Start(const GifScreen& screen) {
    m_screen = &screen;
    m_disposal = kGifDisposalNone;
    m_width = m_height = 0;
    return NewImage(m_canvas, screen.width, screen.height, 32, 0);
}

// Works from the rectangle and disposal that Add stored for the previous frame, so it must run
// before they are overwritten.
void GifComposer::Dispose() {
    const Clip c = ClipToScreen(m_canvas, m_left, m_top, m_width, m_height);
    if (c.Empty() || (m_disposal != kGifRestoreBackground && m_disposal != kGifRestorePrevious)) return;
    const std::size_t bytes = static_cast<std::size_t>(c.Width()) * 4;
    for (int y = c.y0; y < c.y1; ++y) {
        unsigned char* dst = m_canvas.GetBits(c.x0, y);
        if (m_disposal == kGifRestoreBackground)
            std::memset(dst, 0, bytes);
        else
            std::memcpy(dst, m_saved.data() + static_cast<std::size_t>(y - c.y0) * bytes, bytes);
    }
}

bool GifComposer::SaveUnder(const GifFrame& f) {
    const Clip c = ClipToScreen(m_canvas, f.left, f.top, f.width, f.height);
    if (c.Empty()) return true;
    const std::size_t bytes = static_cast<std::size_t>(c.Width()) * 4;
    try {
        // Sized for the part on the screen only, so a huge rectangle mostly outside costs no
        // memory.
        m_saved.resize(bytes * static_cast<std::size_t>(c.Height()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = c.y0; y < c.y1; ++y) {
        std::memcpy(m_saved.data() + static_cast<std::size_t>(y - c.y0) * bytes, m_canvas.GetBits(c.x0, y),
                    bytes);
    }
    return true;
}

void GifComposer::Draw(const GifFrame& f) {
    // Blue, green, red, alpha of every index; alpha 0 marks indices that draw nothing.
    std::uint32_t colour[256] = {};
    const std::vector<RGBQUAD>& table = GifFrameTable(*m_screen, f);
    // Indices past the end of the table keep the value 0 and so draw nothing, like the transparent
    // one.
    for (std::size_t i = 0; i < table.size() && i < 256; ++i) {
        if (static_cast<int>(i) == f.transparent) continue;
        // The full alpha keeps opaque black (0xFF000000) apart from 0, which the loop below takes
        // to mean no drawing.
        colour[i] = table[i].rgbBlue | table[i].rgbGreen << 8 | table[i].rgbRed << 16 | 0xFF000000u;
    }
    const Clip c = ClipToScreen(m_canvas, f.left, f.top, f.width, f.height);
    // A frame with fewer indices than its rectangle needs is skipped whole, since the loop would
    // read past their end.
    if (c.Empty() ||
        f.indices.size() < static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height))
        return;
    for (int y = c.y0; y < c.y1; ++y) {
        // Clipped rows and columns are skipped in the source as well: with left = -5 the first
        // pixel drawn is column 5 of the frame.
        const unsigned char* src = f.indices.data() + static_cast<std::size_t>(y - f.top) * f.width +
                                   static_cast<std::size_t>(c.x0 - f.left);
        unsigned char* dst = m_canvas.GetBits(c.x0, y);
        for (int x = 0; x < c.Width(); ++x, dst += 4) {
            const std::uint32_t v = colour[src[x]];
            if (v) std::memcpy(dst, &v, 4);
        }
    }
}

// The order matters: the old frame is disposed of first, then the pixels under the new one are
// saved, and only then is it drawn. Saving earlier would keep the old frame's pixels, and saving
// later the new frame's own.
bool GifComposer::Add(const GifFrame& frame) {
    if (!m_screen || !m_canvas.IsValidImage()) return false;
    Dispose();
    m_left = frame.left;
    m_top = frame.top;
    m_width = frame.width;
    m_height = frame.height;
    m_disposal = frame.disposal;
    if (m_disposal == kGifRestorePrevious && !SaveUnder(frame)) return false;
    Draw(frame);
    return true;
}

bool DecodeGifPicture(const unsigned char* data, std::size_t size, int index, CKivObjImage& out,
                      std::string& error) {
    GifScreen screen;
    GifComposer composer;
    CKivObjImage picture;
    int seen = 0;
    const auto take = [&](const GifScreen& s, const GifFrame& frame, std::string& why) {
        // `seen` stops at index + 1. For index 2 the first two frames are only composed, the third
        // takes it to 3 and yields the picture, and later ones return here.
        if (seen > index) return true;  // later frames are only checked
        // The composer starts at the first frame, when the reader hands over the screen's size.
        if (seen++ == 0 && !composer.Start(s)) return Fail(why, "out of memory");
        if (!composer.Add(frame)) return Fail(why, "out of memory");
        if (seen <= index) return true;
        // The palette form keeps the frame's indices and colours as stored; the composed canvas is
        // needed once earlier frames or transparency can show.
        const bool ok = CoversScreen(s, frame) && !ShowsTransparency(frame)
                            ? PalettePicture(s, frame, picture)
                            : CopyPicture(composer.Picture(), picture);
        return ok || Fail(why, "out of memory");
    };
    if (!ReadGif(data, size, screen, take, error)) return false;
    // The file was read through but ended before the frame asked for, so `seen` is the number of
    // frames it has.
    if (!picture.IsValidImage()) {
        return Fail(error, "no frame " + std::to_string(index) + " (the file has " + std::to_string(seen) +
                               (seen == 1 ? " frame)" : " frames)"));
    }
    out.Transfer(picture);
    return true;
}

namespace {

// Builds a one-frame animation with a global table and hands it to EncodeGif. `reduced` may be
// null; it is set to true only when colours were given up, and otherwise left as it was.
bool EncodeOnePicture(const CKivObjImage& image, std::vector<unsigned char>& out, std::string& error,
                      bool* reduced) {
    if (!image.IsValidImage()) return Fail(error, "no image to write");
    GifAnimation a;
    a.screen.width = image.Width();
    a.screen.height = image.Height();
    try {
        a.frames.resize(1);
        a.frames.front().width = image.Width();
        a.frames.front().height = image.Height();
        a.frames.front().indices.resize(static_cast<std::size_t>(image.Width()) * image.Height());
        if (image.ColorBits() <= 8) {
            PaletteFrame(image, a);
        } else if (!TrueColourFrame(image, a)) {
            if (!ReducedFrame(image, a, error)) return false;
            if (reduced) *reduced = true;
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, "out of memory");
    }
    return EncodeGif(a, out, error);
}

}  // namespace

bool EncodeGifPicture(const CKivObjImage& image, std::vector<unsigned char>& out, std::string& error) {
    return EncodeOnePicture(image, out, error, nullptr);
}

bool WriteGifPicture(const CKivObjImage& image, WriteJob& job, ByteSink& out, std::string& error) {
    std::vector<unsigned char> bytes;
    bool reduced = false;
    if (!EncodeOnePicture(image, bytes, error, &reduced)) return false;
    if (reduced) job.dropped.push_back("picture reduced to 256 colours for GIF");
    // The file is encoded whole before anything reaches the sink, so a failed encoding puts no
    // bytes there. Write errors surface when the caller flushes the sink.
    out.Put(bytes.data(), bytes.size());
    return true;
}

bool GifFrameFromPicture(const CKivObjImage& picture, const CKivObjImage* mask, int left, int top,
                         int transparent, GifFrame& out, std::string& error) {
    if (!picture.IsValidImage() || picture.ColorBits() > 8)
        return Fail(error, "a frame must be a palette picture");
    if (mask && (!mask->IsValidImage() || mask->ColorBits() != 1 || mask->Width() != picture.Width() ||
                 mask->Height() != picture.Height())) {
        return Fail(error, "the mask must be a 1-bit picture of the frame's size");
    }
    // The index must fit a byte because it is written into the pixels. Without a mask any value,
    // such as -1 for none, passes on unchanged.
    if (mask && (transparent < 0 || transparent > 255))
        return Fail(error, "a masked frame needs a transparent index");
    GifFrame f;
    f.left = left;
    f.top = top;
    f.width = picture.Width();
    f.height = picture.Height();
    f.transparent = transparent;
    const auto width = static_cast<std::size_t>(f.width);
    try {
        f.indices.resize(width * static_cast<std::size_t>(f.height));
        f.table.assign(picture.GetPalette(), picture.GetPalette() + picture.GetPaletteEntryCount());
        std::vector<unsigned char> bits(mask ? width : 0);
        for (int y = 0; y < f.height; ++y) {
            unsigned char* row = f.indices.data() + static_cast<std::size_t>(y) * width;
            DecodeRowIndices(picture, y, row);
            if (!mask) continue;
            DecodeRowIndices(*mask, y, bits.data());
            for (std::size_t x = 0; x < width; ++x) {
                // The mask wins over the picture's own index at that pixel.
                if (bits[x]) row[x] = static_cast<unsigned char>(transparent);
            }
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, "out of memory");
    }
    for (RGBQUAD& c : f.table) c.rgbReserved = 0;
    // Built aside and moved at the end, so a failure leaves `out` as it was.
    out = std::move(f);
    return true;
}

}  // namespace kivimg
