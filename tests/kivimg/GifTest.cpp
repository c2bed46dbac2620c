// GIF files: frames read as stored and composed as a viewer shows them, written and
// read back, and damaged files refused. Input files are built here byte by byte.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "GifFile.h"
#include "KivimgSupport.h"
#include "PixelRows.h"

namespace {

using namespace kivtest;
using kivimg::GifAnimation;
using kivimg::GifFrame;
using kivimg::GifScreen;
using GifBytes = std::vector<unsigned char>;

// ---- GIF files from bytes ----

struct Rgb {
    // The order in which a GIF colour table stores them; RGBQUAD, which the decoded tables use,
    // starts with blue instead.
    unsigned char r, g, b;
};

// What PutFrame writes for one frame. Nothing is checked against the screen, the table or the
// number of indices, so a test can describe a broken frame just as easily as a valid one.
struct FrameSpec {
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<unsigned char> indices;  // rows from the top
    std::vector<Rgb> local;              // a local table when not empty (2, 4, ... 256 entries)
    // A transparent index of -1 means there is none. The delay counts hundredths of a second, as
    // in the file.
    int transparent = -1, disposal = 0, delay = 0;
    // Without the control block the transparent index, disposal and delay above are not written at
    // all.
    bool control = true, interlaced = false;
    // Setting it allows sizes a GIF may not use, and indices larger than the table would call for.
    int codeSize = -1;  // -1: from the table size
};

// What BuildGif writes. As it stands it has no frames and no colour table, so a test has to add
// both to get a readable file.
struct FileSpec {
    int width = 4, height = 3;
    std::vector<Rgb> global;  // empty: none
    // -1 leaves the loop extension out, which is not the same as 0, meaning repeat forever.
    int loop = -1;
    std::vector<FrameSpec> frames;
    // False drops the closing byte, so the file ends after its last frame.
    bool trailer = true;
};

// Low byte first, as GIF stores its numbers: 300 is 0x012C and becomes 0x2C, 0x01. Bits above the
// sixteenth are dropped.
void Put16(GifBytes& f, int v) {
    f.push_back(static_cast<unsigned char>(v & 0xFF));
    f.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Rounds up to the next power of two: 4 entries give 1, 5 give 2 (room for 8), 256 give 7. Zero or
// one entry gives 0.
int SizeBits(std::size_t entries) {  // the table-size field: 2^(field + 1) entries
    int bits = 0;
    while ((std::size_t{2} << bits) < entries) ++bits;
    return bits;
}

// Adds no padding, so the table must already have a power-of-two length. Otherwise the size field
// would announce more entries than follow, and the next block would be read as colours.
void PutTable(GifBytes& f, const std::vector<Rgb>& table) {
    for (const Rgb& c : table) f.insert(f.end(), {c.r, c.g, c.b});
}

// LZW data a decoder needs no dictionary for: a clear code before every pixel keeps
// the codes at the starting width.
GifBytes Lzw(const std::vector<unsigned char>& pixels, int codeSize) {
    // With code size 2 and the single pixel 0, the codes are 4 (clear), 0 and 5 (end), three bits
    // each. Packed from the low end they make 0x144, so codes holds 0x44, 0x01 and the result is
    // 2, 2, 0x44, 0x01, 0: code size, block length, data, terminator.
    GifBytes codes;
    std::uint32_t acc = 0;
    int held = 0;
    const int width = codeSize + 1;
    const auto put = [&](unsigned code) {
        // Codes are not masked to the width, so a pixel too large for it would spill into the code
        // after it.
        acc |= code << held;
        // Whole bytes are moved out at once; at most 7 bits stay behind for the next code.
        for (held += width; held >= 8; held -= 8, acc >>= 8) codes.push_back(static_cast<unsigned char>(acc));
    };
    const unsigned clear = 1u << codeSize;
    for (const unsigned char p : pixels) put(clear), put(p);
    // The end code is one above the clear code.
    put(clear + 1);
    // The last few bits still need a byte of their own, with zeros above them.
    if (held) codes.push_back(static_cast<unsigned char>(acc));
    GifBytes out{static_cast<unsigned char>(codeSize)};
    // A block's length has to fit one byte, so 256 bytes of codes become a block of 255 and a
    // block of 1.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<unsigned char>(n));
        out.insert(out.end(), codes.begin() + static_cast<long>(at),
                   codes.begin() + static_cast<long>(at + n));
    }
    // A block of length zero closes the pixel data.
    out.push_back(0);
    return out;
}

// Puts rows in the order of the four interlace passes: with 5 rows that is 0, then 4, then 2, then
// 1 and 3. An interlaced frame needs width * height indices, since whole rows are copied; a plain
// one may hold fewer, which some damaged files rely on.
std::vector<unsigned char> StoredOrder(const FrameSpec& s) {
    if (!s.interlaced) return s.indices;
    std::vector<unsigned char> out;
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = start; y < s.height; y += step) {
            const auto row = s.indices.begin() + static_cast<long>(y) * s.width;
            out.insert(out.end(), row, row + s.width);
        }
    }
    return out;
}

// Writes the blocks in the order a reader needs them: the control block applies to the image after
// it, and the local table has to come before the pixels. globalEntries is used for the code size
// when the frame has no table of its own.
void PutFrame(GifBytes& f, const FrameSpec& s, std::size_t globalEntries) {
    if (s.control) {
        // Disposal starts at bit 2 and bit 0 says whether the transparent index counts. Disposal 2
        // with a transparent index gives 2 * 4 + 1 = 9.
        const int packed = s.disposal << 2 | (s.transparent >= 0 ? 1 : 0);
        f.insert(f.end(), {0x21, 0xF9, 4, static_cast<unsigned char>(packed)});
        Put16(f, s.delay);
        // The index byte is always present; with no transparent colour it is 0 and the flag above
        // tells the reader to ignore it.
        f.insert(f.end(), {static_cast<unsigned char>(std::max(s.transparent, 0)), 0});
    }
    f.push_back(0x2C);
    for (const int v : {s.left, s.top, s.width, s.height}) Put16(f, v);
    // 0x80 announces a local table and 0x40 interlacing. An interlaced frame with 4 local colours
    // gives 0x80 + 0x40 + 1 = 0xC1.
    const int packed = (s.local.empty() ? 0 : 0x80 | SizeBits(s.local.size())) | (s.interlaced ? 0x40 : 0);
    f.push_back(static_cast<unsigned char>(packed));
    PutTable(f, s.local);
    const std::size_t entries = s.local.empty() ? globalEntries : s.local.size();
    // Four entries need 2 bits and 256 need 8. Two entries would need just 1, but GIF pixel data
    // starts at a code size of 2.
    const GifBytes data =
        Lzw(StoredOrder(s), s.codeSize >= 0 ? s.codeSize : std::max(2, SizeBits(entries) + 1));
    f.insert(f.end(), data.begin(), data.end());
}

GifBytes BuildGif(const FileSpec& s) {
    GifBytes f{'G', 'I', 'F', '8', '9', 'a'};
    Put16(f, s.width);
    Put16(f, s.height);
    // 0xF0 is the flag for a global table plus the colour resolution field; 4 entries make it
    // 0xF1. The two zeros are the background index and the pixel aspect ratio.
    f.insert(f.end(),
             {static_cast<unsigned char>(s.global.empty() ? 0 : 0xF0 | SizeBits(s.global.size())), 0, 0});
    PutTable(f, s.global);
    // The extension is 19 bytes long: 3 to open it, 11 of name, 2 to start its data block, 2 for
    // the count and 1 to close it. HostileFiles depends on that length.
    if (s.loop >= 0) {
        const GifBytes app{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
        f.insert(f.end(), app.begin(), app.end());
        Put16(f, s.loop);
        f.push_back(0);
    }
    for (const FrameSpec& frame : s.frames) PutFrame(f, frame, s.global.size());
    if (s.trailer) f.push_back(0x3B);
    return f;
}

// Colours by letter: A red, B green, C blue, D white (global table order).
const std::vector<Rgb> kGlobal = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// A 4 x 3 screen: frame 0 fills it with A, frame 1 a 2 x 2 block of B at (1, 1) whose
// top-left pixel is transparent (index 3), frame 2 a single C at (0, 0).
FileSpec ThreeFrames(int disposal0, int disposal1) {
    FileSpec s;
    s.global = kGlobal;
    s.loop = 0;
    FrameSpec a;
    a.width = 4, a.height = 3, a.indices.assign(12, 0), a.disposal = disposal0, a.delay = 10;
    FrameSpec b;
    // Index 3 is white in the table, so a transparent pixel drawn by mistake would show up as D in
    // the grids.
    b.left = 1, b.top = 1, b.width = 2, b.height = 2, b.indices = {3, 1, 1, 1}, b.transparent = 3;
    b.disposal = disposal1, b.delay = 25;
    FrameSpec c;
    // Size 1 x 1 at (0, 0) comes from the defaults. Its job is to make the disposal of the frame
    // before it visible.
    c.indices = {2}, c.delay = 0;
    s.frames = {a, b, c};
    return s;
}

// Rows are joined by '/', so a 4 x 3 screen reads like "AAAA/AABA/ABBA". A '?' marks a colour
// outside kGlobal, a partial alpha, or a transparent pixel whose colour bytes are not zero, and so
// fails any comparison with an expected grid.
std::string Grid(const CKivObjImage& picture) {  // one letter per pixel, '.' transparent
    std::string text;
    for (int y = 0; y < picture.Height(); ++y) {
        std::vector<unsigned char> row(static_cast<std::size_t>(picture.Width()) * 4);
        // Decoding to BGRA first lets the same code read palette pictures and 32-bit ones.
        kivimg::DecodeRowBgra(picture, y, row.data());
        for (int x = 0; x < picture.Width(); ++x) {
            const unsigned char* p = &row[static_cast<std::size_t>(x) * 4];
            char letter = '?';
            for (std::size_t i = 0; i < kGlobal.size(); ++i) {
                if (p[2] == kGlobal[i].r && p[1] == kGlobal[i].g && p[0] == kGlobal[i].b) {
                    letter = static_cast<char>('A' + i);
                }
            }
            text += p[3] == 0 && p[0] == 0 && p[1] == 0 && p[2] == 0 ? '.' : p[3] == 255 ? letter : '?';
        }
        if (y + 1 < picture.Height()) text += '/';
    }
    return text;
}

// The composed screen after every frame.
std::vector<std::string> Composed(const GifBytes& file) {
    GifScreen screen;
    kivimg::GifComposer composer;
    std::vector<std::string> grids;
    std::string error;
    const auto add = [&](const GifScreen& s, const GifFrame& f, std::string&) {
        // The screen's size is known once the first frame arrives, and the composer has to be
        // started before a frame is added.
        if (grids.empty()) {
            EXPECT_TRUE(composer.Start(s));
        }
        EXPECT_TRUE(composer.Add(f));
        // Turned into text at once, because the next Add changes the composer's picture.
        grids.push_back(Grid(composer.Picture()));
        return true;
    };
    EXPECT_TRUE(kivimg::ReadGif(file.data(), file.size(), screen, add, error)) << error;
    return grids;
}

TEST(GifFiles, FramesAreReadAsStored) {
    FileSpec s = ThreeFrames(1, 2);
    // Five rows give each of the four interlace passes something to do.
    s.height = 5;
    s.loop = 7;
    FrameSpec& b = s.frames[1];
    b.local = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    // Ten indices for 2 x 5 pixels. Neighbouring rows differ, so a reader that left them in stored
    // order would fail the comparison.
    b.width = 2, b.height = 5, b.indices = {0, 1, 2, 3, 0, 1, 2, 3, 3, 2}, b.top = 0, b.interlaced = true;
    s.frames[2].control = false;
    const GifBytes file = BuildGif(s);
    GifAnimation a;
    std::string error;
    ASSERT_TRUE(kivimg::DecodeGif(file.data(), file.size(), a, error)) << error;
    EXPECT_EQ(a.screen.width, 4);
    EXPECT_EQ(a.screen.height, 5);
    EXPECT_EQ(a.screen.loopCount, 7);
    ASSERT_EQ(a.screen.globalTable.size(), 4u);
    EXPECT_EQ(a.screen.globalTable[2].rgbBlue, 255);
    ASSERT_EQ(a.frames.size(), 3u);
    const GifFrame& f = a.frames[1];
    EXPECT_EQ(f.indices, b.indices);  // put back in picture order
    EXPECT_TRUE(f.interlaced);
    ASSERT_EQ(f.table.size(), 4u);
    // Red and blue are both checked, 10 and 12, so swapped channels are noticed.
    EXPECT_EQ(f.table[3].rgbRed, 10);
    EXPECT_EQ(f.table[3].rgbBlue, 12);
    // The transparent index, disposal and delay of frame 1 still come from ThreeFrames.
    EXPECT_EQ(f.transparent, 3);
    EXPECT_EQ(f.disposal, 2);
    EXPECT_EQ(f.delay, 25);
    EXPECT_EQ(a.frames[0].disposal, 1);
    EXPECT_EQ(a.frames[0].delay, 10);
    EXPECT_TRUE(a.frames[0].table.empty());
    EXPECT_EQ(a.frames[2].transparent, -1);  // no control block: defaults
    EXPECT_EQ(a.frames[2].disposal, 0);
    // Decodes into the same animation again, so the loop count of 7 from the first file has to be
    // replaced and not just left alone.
    s.loop = -1;
    const GifBytes once = BuildGif(s);
    ASSERT_TRUE(kivimg::DecodeGif(once.data(), once.size(), a, error)) << error;
    EXPECT_EQ(a.screen.loopCount, -1);
}

struct DisposalCase {
    int disposal0, disposal1;
    std::vector<std::string> composed;  // the screen after each of the three frames
};

TEST(GifFiles, DisposalMethodsComposeAsAViewerShowsThem) {
    // In drawn, the transparent corner of frame 1 at (1, 1) lets the A below show through. In
    // alone, the same frame lies on a screen that was cleared first.
    const std::string full = "AAAA/AAAA/AAAA", drawn = "AAAA/AABA/ABBA", alone = "..../..B./.BB.";
    // A frame's disposal takes effect when the next frame comes, so disposal0 shows in the second
    // grid and disposal1 in the third. Background clears the whole 2 x 2 rectangle, including the
    // pixel that frame 1 left transparent: "AABA/ABBA" becomes "A..A/A..A".
    const DisposalCase cases[] = {
        {0, 0, {full, drawn, "CAAA/AABA/ABBA"}},  // unspecified: kept
        {1, 1, {full, drawn, "CAAA/AABA/ABBA"}},
        {1, 2, {full, drawn, "CAAA/A..A/A..A"}},  // background: cleared to transparent
        {1, 3, {full, drawn, "CAAA/AAAA/AAAA"}},  // previous: as before frame 1
        {2, 1, {full, alone, "C.../..B./.BB."}},
        {3, 3, {full, alone, "C.../..../...."}},  // before the first frame: nothing
    };
    for (const DisposalCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.disposal0) + "," + std::to_string(c.disposal1));
        EXPECT_EQ(Composed(BuildGif(ThreeFrames(c.disposal0, c.disposal1))), c.composed);
    }
}

TEST(GifFiles, AFrameIsItsPaletteWhenItCoversTheScreenElseTheComposedScreen) {
    const GifBytes file = BuildGif(ThreeFrames(1, 1));
    std::string error;
    CKivObjImage first, second;
    ASSERT_TRUE(kivimg::DecodeGifPicture(file.data(), file.size(), 0, first, error)) << error;
    // Frame 0 covers the 4 x 3 screen, so its indices and 4-entry palette can be handed out
    // directly. Frame 1 covers just a part and has to be composed, which gives 32 bits with alpha.
    EXPECT_EQ(first.ColorBits(), 8);
    EXPECT_EQ(first.GetPaletteEntryCount(), 4);
    EXPECT_EQ(Grid(first), "AAAA/AAAA/AAAA");
    ASSERT_TRUE(kivimg::DecodeGifPicture(file.data(), file.size(), 1, second, error)) << error;
    EXPECT_EQ(second.ColorBits(), 32);
    EXPECT_EQ(Grid(second), "AAAA/AABA/ABBA");
    // Frames count from 0, so 3 is the first number past the end.
    EXPECT_FALSE(kivimg::DecodeGifPicture(file.data(), file.size(), 3, second, error));
    EXPECT_EQ(error, "no frame 3 (the file has 3 frames)");
}

// ---- writing ----

std::vector<RGBQUAD> Table(std::initializer_list<unsigned> colours) {  // 0xRRGGBB
    std::vector<RGBQUAD> t;
    // RGBQUAD starts with blue, which is the low byte of 0xRRGGBB.
    for (const unsigned c : colours) t.push_back(RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0});
    return t;
}

GifFrame Frame(int left, int top, int width, int height, std::vector<unsigned char> indices) {
    GifFrame f;
    f.left = left, f.top = top, f.width = width, f.height = height, f.indices = std::move(indices);
    return f;
}

// An animation as the preparation hands it over: cropped frames, global and local
// tables of sizes that are not powers of two, transparency, every disposal.
GifAnimation Prepared() {
    GifAnimation a;
    a.screen.width = 5, a.screen.height = 9;
    // Three colours, so the writer has to round the table up to 4.
    a.screen.globalTable = Table({0xFF0000, 0x00FF00, 0x0000FF});
    a.screen.loopCount = 3;
    a.frames.push_back(Frame(0, 0, 5, 9, std::vector<unsigned char>(45, 1)));
    a.frames.back().delay = 7;
    // From row 2 with height 7 it ends exactly at the bottom edge of the 9-row screen.
    GifFrame b = Frame(1, 2, 3, 7, {});
    // The indices run from 0 to 4 although the table has 4 colours; 4 is allowed because it is the
    // transparent index.
    for (int i = 0; i < 21; ++i) b.indices.push_back(static_cast<unsigned char>(i % 5));
    b.table = Table({0x102030, 0x405060, 0x708090, 0xA0B0C0});
    b.transparent = 4;  // past the table: stored with 8 entries
    // 65535 is the largest delay that the 16-bit field can hold.
    b.disposal = 3, b.delay = 65535, b.interlaced = true;
    a.frames.push_back(b);
    // Sits in the last pixel of the screen, so moving it by one column puts it outside.
    GifFrame c = Frame(4, 8, 1, 1, {2});
    c.disposal = 2;
    a.frames.push_back(c);
    return a;
}

// Unlike Grid this keeps the raw bytes, so pictures with any colours can be compared exactly. It
// reads 4 bytes per pixel, relying on the composer's 32-bit picture.
std::vector<std::string> ComposedRows(const GifAnimation& a) {  // every frame's screen, as BGRA rows
    kivimg::GifComposer composer;
    EXPECT_TRUE(composer.Start(a.screen));
    std::vector<std::string> out;
    for (const GifFrame& f : a.frames) {
        EXPECT_TRUE(composer.Add(f));
        const CKivObjImage& p = composer.Picture();
        std::string text;
        for (int y = 0; y < p.Height(); ++y)
            text.append(reinterpret_cast<const char*>(p.GetBits(y)), p.Width() * 4u);
        out.push_back(text);
    }
    return out;
}

TEST(GifFiles, AnimationsRoundTripFrameForFrame) {
    const GifAnimation a = Prepared();
    GifBytes file;
    std::string error;
    ASSERT_TRUE(kivimg::EncodeGif(a, file, error)) << error;
    GifAnimation back;
    ASSERT_TRUE(kivimg::DecodeGif(file.data(), file.size(), back, error)) << error;
    EXPECT_EQ(back.screen.loopCount, 3);
    ASSERT_EQ(back.screen.globalTable.size(), 4u);  // 3 entries stored as 4
    ASSERT_EQ(back.frames.size(), a.frames.size());
    for (std::size_t n = 0; n < a.frames.size(); ++n) {
        SCOPED_TRACE(n);
        const GifFrame &f = a.frames[n], &g = back.frames[n];
        EXPECT_EQ(std::vector<int>({g.left, g.top, g.width, g.height}),
                  std::vector<int>({f.left, f.top, f.width, f.height}));
        EXPECT_EQ(g.indices, f.indices);
        EXPECT_EQ(std::vector<int>({g.transparent, g.disposal, g.delay, g.interlaced}),
                  std::vector<int>({f.transparent, f.disposal, f.delay, f.interlaced}));
        const auto& want = kivimg::GifFrameTable(a.screen, f);
        const auto& got = kivimg::GifFrameTable(back.screen, g);
        // The table read back may be longer because of the padding, so the comparison stops at the
        // shorter one. Three bytes leave out the reserved byte of RGBQUAD.
        for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
            EXPECT_EQ(std::memcmp(&want[i], &got[i], 3), 0) << "entry " << i;
        }
    }
    // Four colours and the transparent index 4 make five codes, and the next table size is 8.
    EXPECT_EQ(back.frames[1].table.size(), 8u);
    EXPECT_EQ(ComposedRows(back), ComposedRows(a));
}

TEST(GifFiles, PicturesRoundTripThroughAPalette) {
    for (const int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        // 35 pixels can have at most 35 colours, so each depth fits a palette without loss.
        CKivObjImage image = PatternImage(7, 5, bits, bits == 8 ? 20 : 0);
        if (bits == 32) {
            for (int y = 0; y < 5; ++y) {
                // Pixels where x + y is a multiple of 3 become transparent, but keep their colour
                // bytes.
                for (int x = 0; x < 7; ++x) image.GetBits(y)[4 * x + 3] = (x + y) % 3 ? 255 : 0;
                std::memset(image.GetBits(y), 0, 4);  // a transparent black pixel: alpha 0 wins
            }
        }
        GifBytes file;
        std::string error;
        ASSERT_TRUE(kivimg::EncodeGifPicture(image, file, error)) << error;
        CKivObjImage back;
        ASSERT_TRUE(kivimg::DecodeGifPicture(file.data(), file.size(), 0, back, error)) << error;
        // Transparency needs the alpha of a 32-bit picture; opaque pictures come back with their
        // palette.
        EXPECT_EQ(back.ColorBits(), bits == 32 ? 32 : 8);
        for (int y = 0; y < 5; ++y) {
            std::vector<unsigned char> want(28), got(28);
            kivimg::DecodeRowBgra(image, y, want.data());
            kivimg::DecodeRowBgra(back, y, got.data());
            for (int x = 0; bits == 32 && x < 7; ++x) {
                // A GIF keeps no colour for a transparent pixel, so the expected one is cleared
                // before comparing.
                if (want[4 * x + 3] == 0) std::memset(&want[4 * x], 0, 4);
            }
            EXPECT_EQ(got, want) << "row " << y;
        }
    }
}

// A smooth picture of far more than 256 colours; with `clear`, its first column
// is transparent.
CKivObjImage ManyColours(bool clear) {
    // Red follows x and green follows y, so all 64 * 48 = 3072 pixels differ in colour. The
    // largest values are 220, 235 and 252, so no channel wraps and the picture stays smooth.
    CKivObjImage image;
    EXPECT_TRUE(kivimg::NewImage(image, 64, 48, 32, 0));
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const unsigned char pixel[4] = {
                static_cast<unsigned char>(2 * (x + y)), static_cast<unsigned char>(5 * y),
                static_cast<unsigned char>(4 * x), static_cast<unsigned char>(clear && x == 0 ? 0 : 255)};
            std::memcpy(image.GetBits(y) + 4 * x, pixel, 4);
        }
    }
    return image;
}

TEST(GifFiles, PicturesOfManyColoursAreReducedWithOneNote) {
    struct Case {
        const char* name;
        CKivObjImage picture;
        bool reduced;
    };
    Case cases[] = {{"opaque", ManyColours(false), true},
                    {"clear", ManyColours(true), true},
                    {"few", PatternImage(7, 5, 32), false}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string error;
        ASSERT_TRUE(kivimg::SaveImageFile(dir / "in.png", c.picture, error)) << error;
        const ToolRun run = RunTool({"convert", dir / "in.png", dir / "out.gif"});
        EXPECT_EQ(run.status, 0) << run.err;
        // The whole error output is compared, so a second note, or one for the picture with few
        // colours, fails the test.
        EXPECT_EQ(run.err, c.reduced
                               ? "kivimg: " + (dir / "out.gif") + ": picture reduced to 256 colours for GIF\n"
                               : std::string())
            << run.err;
        const CKivObjImage back = LoadPicture(dir / "out.gif");
        ASSERT_TRUE(back.IsValidImage());
        double squares = 0;
        int opaque = 0;
        std::vector<unsigned char> want(4 * c.picture.Width()), got(4 * c.picture.Width());
        for (int y = 0; y < c.picture.Height(); ++y) {
            kivimg::DecodeRowBgra(c.picture, y, want.data());
            kivimg::DecodeRowBgra(back, y, got.data());
            for (int x = 0; x < c.picture.Width(); ++x) {
                const unsigned char *w = &want[4 * x], *g = &got[4 * x];
                EXPECT_EQ(g[3] >= 128, w[3] >= 128) << x << "," << y;
                // The colour of a transparent pixel means nothing and would distort the error
                // average.
                if (w[3] < 128) continue;
                ++opaque;
                for (int i = 0; i < 3; ++i) squares += (w[i] - g[i]) * (w[i] - g[i]);
                if (!c.reduced) {
                    EXPECT_EQ(std::memcmp(w, g, 3), 0) << x << "," << y;
                }
            }
        }
        // The mean is taken over three channels per opaque pixel; the floor of 1e-9 avoids
        // dividing by zero when the pictures match exactly. The limit of 30 dB below means a mean
        // square error under about 65, roughly 8 steps per channel.
        const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(squares / (3.0 * opaque), 1e-9));
        if (c.reduced) {
            EXPECT_GT(psnr, 30.0);
        }
    }
}

TEST(GifFiles, PreparedFramesMapOntoTheWriter) {
    // A 4-bit picture of 3 x 2 pixels with a 5-entry table and a mask over its corners.
    CKivObjImage picture(NewDib(3, 2, 4, 5, 0, 5), 0);
    // Two pixels share a byte, high half first: 1, 2, 3 and an unused half. The 20 skips the
    // colour table of 5 entries at 4 bytes each.
    std::memcpy(Row(picture.GetImageBits(), 0, 20), "\x12\x30", 2);
    std::memcpy(Row(picture.GetImageBits(), 1, 20), "\x41\x20", 2);
    CKivObjImage mask(NewDib(3, 2, 1, 0, 0, 2), 0);
    *Row(mask.GetImageBits(), 0, 8) = 0x80;  // (0, 0)
    *Row(mask.GetImageBits(), 1, 8) = 0x20;  // (2, 1)
    GifFrame f;
    std::string error;
    // Asks for position (2, 1) and transparent index 5, the first one past the table. The two
    // masked corners, stored as 1 and 2, both become 5, and the other pixels keep their index.
    ASSERT_TRUE(kivimg::GifFrameFromPicture(picture, &mask, 2, 1, 5, f, error)) << error;
    EXPECT_EQ(f.indices, (std::vector<unsigned char>{5, 2, 3, 4, 1, 5}));
    EXPECT_EQ(std::vector<int>({f.left, f.top, f.width, f.height, f.transparent}),
              std::vector<int>({2, 1, 3, 2, 5}));
    EXPECT_EQ(f.table.size(), 5u);
    // Masked pixels cannot be expressed without a transparent index, so this must fail.
    EXPECT_FALSE(kivimg::GifFrameFromPicture(picture, &mask, 0, 0, -1, f, error));
    // A 24-bit picture has no palette indices to hand over.
    EXPECT_FALSE(kivimg::GifFrameFromPicture(PatternImage(3, 2, 24), nullptr, 0, 0, -1, f, error));
}

TEST(GifFiles, TheWriterRefusesWhatAFileCannotHold) {
    struct Case {
        const char* message;
        void (*change)(GifAnimation&);
    };
    // Each change breaks one rule of an animation that is valid otherwise. Left 5 is past columns
    // 0 to 4, index 3 is past a table of 3, 70000 does not fit in 16 bits, and 4000 x 3000 asks
    // for 12 million pixels where the frames hold 45 + 21 + 1.
    const Case cases[] = {
        {"outside the logical screen", [](GifAnimation& a) { a.frames[2].left = 5; }},
        {"outside the logical screen", [](GifAnimation& a) { a.frames[1].height = 0; }},
        {"indices for", [](GifAnimation& a) { a.frames[0].indices.pop_back(); }},
        {"uses colour index 3", [](GifAnimation& a) { a.frames[0].indices[4] = 3; }},
        {"needs a colour table", [](GifAnimation& a) { a.screen.globalTable.clear(); }},
        {"out of range", [](GifAnimation& a) { a.frames[1].disposal = 4; }},
        {"out of range", [](GifAnimation& a) { a.screen.loopCount = 70000; }},
        {"no frames", [](GifAnimation& a) { a.frames.clear(); }},
        {"too large for its frames", [](GifAnimation& a) { a.screen.width = 4000, a.screen.height = 3000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        GifAnimation a = Prepared();
        c.change(a);
        // Filled beforehand to show that a refusal leaves the caller's bytes as they were.
        GifBytes file{1, 2, 3};
        std::string error;
        EXPECT_FALSE(kivimg::EncodeGif(a, file, error));
        EXPECT_TRUE(Has(error, c.message)) << error;
        EXPECT_EQ(file, (GifBytes{1, 2, 3}));
    }
}

// ---- damaged files ----

struct Hostile {
    const char* name;
    GifBytes file;
    const char* message;
};

std::vector<Hostile> HostileFiles() {
    std::vector<Hostile> out;
    // Applies one change to a fresh valid file, so no entry carries over damage from another.
    const auto with = [](auto change) {
        FileSpec s = ThreeFrames(1, 2);
        change(s);
        return BuildGif(s);
    };
    // Left 3 plus width 2 reaches column 5 of a screen of 4. Keep this entry first:
    // ToolRefusalsLeaveNoOutput takes its file by index 0.
    out.push_back({"frame past the right edge", with([](FileSpec& s) { s.frames[1].left = 3; }),
                   "frame 1 (2 x 2 at 3,1) lies outside the logical screen"});
    out.push_back(
        {"frame below the screen", with([](FileSpec& s) { s.frames[2].top = 3; }), "outside the logical"});
    out.push_back({"empty frame",
                   with([](FileSpec& s) { s.frames[2].width = 0, s.frames[2].indices.clear(); }),
                   "outside the logical"});
    // GIF pixel data uses 2 to 8 bits, so these are the two values below that range and two above
    // it.
    for (const int code : {0, 1, 9, 12}) {
        out.push_back(
            {"LZW code size", with([code](FileSpec& s) { s.frames[0].codeSize = code; }), "LZW code size"});
    }
    out.push_back({"index past a 2-entry table", with([](FileSpec& s) {
                       s.global.resize(2);
                       s.frames[1].transparent = -1;
                       // The 2-entry table would give code size 2, where 5 is the end code. With 3
                       // bits it is an ordinary pixel, and the index check is what has to catch
                       // it.
                       s.frames[1].codeSize = 3;
                       s.frames[1].indices = {0, 5, 1, 1};
                   }),
                   "frame 1 uses colour index 5 but its colour table has 2 entries"});
    out.push_back(
        {"no colour table", with([](FileSpec& s) { s.global.clear(); }), "frame 0 has no colour table"});
    out.push_back({"no frames", with([](FileSpec& s) { s.frames.clear(); }), "GIF has no frames"});
    out.push_back({"no trailer", with([](FileSpec& s) { s.trailer = false; }), "truncated GIF data"});
    out.push_back({"huge screen", with([](FileSpec& s) { s.width = s.height = 65535; }), "too large"});
    // Both sides are legal numbers, but 9 million pixels are out of proportion to a file this
    // short.
    out.push_back({"screen the file cannot fill", with([](FileSpec& s) { s.width = s.height = 3000; }),
                   "GIF screen 3000 x 3000 too large"});
    // Pixel data ending early: a 40 x 40 frame whose codes stop after one pixel.
    out.push_back({"frame cut short", with([](FileSpec& s) {
                       s.width = s.height = 40;
                       s.frames.resize(1);
                       // The frame keeps the twelve indices from ThreeFrames while claiming 40 *
                       // 40 = 1600 pixels.
                       s.frames[0].width = s.frames[0].height = 40;
                   }),
                   "ends before the frame is complete"});
    // A frame claiming far more pixels than the rest of the file could code.
    GifBytes claim = with([](FileSpec& s) {
        s.width = s.height = 2000;
        s.frames.resize(1);
        s.frames[0].width = s.frames[0].height = 2000;
        s.frames[0].indices = {0};
    });
    // A comment extension of 6000 full blocks, about 1.5 million bytes. It stands before the
    // frame, so the file as a whole is large while very little follows the frame's header.
    GifBytes padding{0x21, 0xFE};
    for (int i = 0; i < 6000; ++i) padding.push_back(255), padding.insert(padding.end(), 255, 'x');
    padding.push_back(0);
    // 13 bytes of header and screen data, 12 for four colours and 19 for the loop extension. If
    // BuildGif or kGlobal changes size, this offset has to follow, or the padding lands inside
    // another block.
    claim.insert(claim.begin() + 13 + 12 + 19, padding.begin(), padding.end());  // after the loop extension
    out.push_back({"frame larger than its data", claim, "truncated GIF data"});
    return out;
}

TEST(GifFiles, DamagedFilesAreRefusedWithOneLine) {
    for (const Hostile& h : HostileFiles()) {
        SCOPED_TRACE(h.name);
        GifScreen screen;
        int handed = 0;
        std::string error;
        // Even in a damaged file, a frame that is passed on must be complete.
        const auto count = [&handed](const GifScreen&, const GifFrame& f, std::string&) {
            EXPECT_EQ(f.indices.size(), static_cast<std::size_t>(f.width) * f.height);
            return ++handed, true;
        };
        EXPECT_FALSE(kivimg::ReadGif(h.file.data(), h.file.size(), screen, count, error));
        // Only part of the message is compared, but it must stay on one line because the tool
        // prints it as such.
        EXPECT_TRUE(Has(error, h.message)) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        if (std::string(h.name) == "frame cut short") {
            EXPECT_EQ(handed, 0);  // not passed on as whole
        }
    }
}

TEST(GifFiles, EveryCutAndRandomDamageIsReadSafelyOrRefused) {
    const GifBytes valid = BuildGif(ThreeFrames(3, 2));
    // Stops one byte short of the full file. Even the longest cut lacks the closing byte, so each
    // of them has to be refused.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        GifAnimation a;
        std::string error;
        EXPECT_FALSE(kivimg::DecodeGif(valid.data(), n, a, error)) << "cut at " << n;
        EXPECT_FALSE(error.empty());
    }
    // The seed fixes the damage, so a failure can be repeated from the number in its message. A
    // seed changes one to three bytes, seed % 3 + 1.
    for (std::uint32_t seed = 0; seed < 600; ++seed) {
        GifBytes file = valid;
        std::uint32_t r = seed * 2654435761u + 1;
        for (int i = 0; i <= static_cast<int>(seed % 3); ++i) {
            r = r * 1664525u + 1013904223u;
            // The position leaves out the lowest 8 bits, which repeat after few steps in this kind
            // of generator. The new value comes from the top byte.
            file[(r >> 8) % file.size()] = static_cast<unsigned char>(r >> 24);
        }
        GifAnimation a;
        std::string error;
        if (!kivimg::DecodeGif(file.data(), file.size(), a, error)) {
            EXPECT_EQ(error.find('\n'), std::string::npos) << "seed " << seed;
            continue;
        }
        // Whatever the reader accepts must also compose without an error.
        ComposedRows(a);
        GifBytes again;  // what is read is written, and read back the same
        // Reader and writer have to agree on what is valid: a file that one accepts and the other
        // refuses fails here.
        ASSERT_TRUE(kivimg::EncodeGif(a, again, error)) << "seed " << seed << ": " << error;
        GifAnimation back;
        ASSERT_TRUE(kivimg::DecodeGif(again.data(), again.size(), back, error))
            << "seed " << seed << ": " << error;
        // The composed screens are compared, not the stored frames, because writing may round
        // tables up.
        EXPECT_EQ(ComposedRows(back), ComposedRows(a)) << "seed " << seed;
    }
}

// Inputs kept from fuzzing the reader: each is refused with one line, or read, written
// again and read back with the same composed frames.
TEST(GifFiles, KeptFuzzFindingsStayFixed) {
    const char* source = std::getenv("KIV_SOURCE_DIR");
    // Checked first, since building a string from a null pointer is undefined.
    ASSERT_NE(source, nullptr);
    int seen = 0;
    for (const auto& e : fs::directory_iterator(std::string(source) + "/fuzz/regressions/GifReader")) {
        SCOPED_TRACE(e.path().string());
        GifBytes file, again;
        std::string error;
        ASSERT_TRUE(kivimg::ReadWholeFile(e.path().string(), file, error)) << error;
        GifAnimation a, back;
        ++seen;
        if (!kivimg::DecodeGif(file.data(), file.size(), a, error)) {
            EXPECT_EQ(error.find('\n'), std::string::npos);
            continue;
        }
        ASSERT_TRUE(kivimg::EncodeGif(a, again, error)) << error;
        ASSERT_TRUE(kivimg::DecodeGif(again.data(), again.size(), back, error)) << error;
        EXPECT_EQ(ComposedRows(back), ComposedRows(a));
    }
    // An empty directory would otherwise let the test pass without having read a file.
    EXPECT_GT(seen, 0);
}

// ---- the tool ----

TEST(GifFiles, ToolListsConvertsAndSplitsFrames) {
    ScratchDir dir;
    const GifBytes file = BuildGif(ThreeFrames(1, 2));
    WriteBytes(dir / "in.gif", file);
    ToolRun run = RunTool({"info", dir / "in.gif"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "frames:        3\nloop count:    0 (forever)\n")) << run.out;
    // The delay of 25 hundredths is printed as 250 ms, and frame 1 is the second in the file.
    EXPECT_TRUE(Has(run.out,
                    "frame 1:       2 x 2 at 1,1; delay 250 ms; disposal background; global table 4; "
                    "transparent 3\n"))
        << run.out;

    // The saved picture is the screen after the third frame, with frame 1's rectangle already
    // cleared by its disposal.
    ASSERT_EQ(RunTool({"convert", "--frame", "2", dir / "in.gif", dir / "two.png"}).status, 0);
    EXPECT_EQ(Grid(LoadPicture(dir / "two.png")), "CAAA/A..A/A..A");

    ASSERT_EQ(RunTool({"apply", "test-invert", "--frame", "1", dir / "in.gif", dir / "inv.png"}).status, 0);
    const CKivObjImage inverted = LoadPicture(dir / "inv.png");
    ASSERT_EQ(inverted.ColorBits(), 32);
    // Byte 8 of row 2 is the pixel at x = 2. Blue, green, red 0, 255, 0 turns into 255, 0, 255,
    // and alpha stays 255.
    EXPECT_EQ(std::vector<unsigned char>(inverted.GetBits(2) + 8, inverted.GetBits(2) + 12),
              (std::vector<unsigned char>{255, 0, 255, 255}));  // green B of frame 1, inverted

    run = RunTool({"frames", dir / "in.gif", dir / "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Composed goes through the library directly, so the files are held against what the reader
    // and composer give without the tool.
    const std::vector<std::string> composed = Composed(file);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(Grid(LoadPicture(dir / ("out/frame-00" + std::to_string(n) + ".png"))), composed[n]);
    }
    EXPECT_EQ(RunTool({"frames", dir / "in.gif", dir / "out"}).status, 0);  // an existing directory is fine
}

TEST(GifFiles, ToolRefusalsLeaveNoOutput) {
    ScratchDir dir;
    WriteBytes(dir / "in.gif", BuildGif(ThreeFrames(1, 1)));
    GifBytes cut = BuildGif(ThreeFrames(1, 1));
    // Removes the closing byte and most of the last frame's pixel data, down to its code size
    // byte. The two frames before it are whole, so the damage lies late in the file.
    cut.resize(cut.size() - 5);
    WriteBytes(dir / "cut.gif", cut);
    WriteBytes(dir / "wide.gif", HostileFiles()[0].file);
    std::string error;
    ASSERT_TRUE(kivimg::SaveImageFile(dir / "many.png", PatternImage(20, 20, 24), error)) << error;
    // Bad arguments end with status 2, and a file that is damaged, of the wrong kind or without
    // the wanted frame with 1. A PNG counts as a picture with just frame 0, which is why asking it
    // for frame 1 fails.
    ExpectRefusals(
        {
            {{"convert", "--frame", "3", dir / "in.gif", dir / "o.png"},
             1,
             "no frame 3 (the file has 3 frames)"},
            {{"convert", "--frame", "-1", dir / "in.gif", dir / "o.png"},
             2,
             "--frame must be a frame number"},
            {{"convert", "--frame", "1", dir / "many.png", dir / "o.png"}, 1, "no frame 1"},
            {{"convert", dir / "cut.gif", dir / "o.png"}, 1, "cut.gif: truncated GIF data"},
            {{"info", dir / "wide.gif"}, 1, "lies outside the logical screen"},
            {{"frames", dir / "cut.gif", dir / "out"}, 1, "truncated GIF data"},
            {{"frames", dir / "many.png", dir / "out"}, 1, "not a GIF file"},
            {{"frames", dir / "in.gif"}, 2, "frames needs a GIF file and an output directory"},
        },
        dir);
}

}  // namespace
