/*
 * Reads and writes GIF files held in memory, with giflib doing the LZW coding. ReadGif walks the
 * records through a Reader, which checks each frame before and after its pixels are decoded and
 * passes it to a visitor; DecodeGif supplies one that keeps the frames. A graphic control
 * extension is held until the next image and then used up. EncodeGif checks the whole animation,
 * lets a Writer send screen, loop extension and frames to a separate buffer, and hands that over
 * when all went well. Both directions share the limit on screen size.
 */
#include "GifFile.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "Formats.h"
#include "ImageFile.h"
#include "PixelRows.h"

namespace kivimg {

namespace {

// LZW codes are at least 12 bits once the dictionary is full, and a dictionary
// string holds at most 4091 pixels, so a byte of image data yields fewer than 2730
// pixels. Frames (and screens) claiming more than the rest of the file could fill
// are refused before anything is allocated for them.
constexpr std::uint64_t kMaxLzwPixelsPerByte = 2730;

// The screen is composed at 32 bits within the tool's block limit. Beyond 4M pixels
// (16 MB composed) it must also be one that the file's data could fill, so that a
// small file cannot make the composition allocate much; the writer keeps to the
// same rule, so the reader takes every file it writes.
constexpr std::uint64_t kFreeScreenPixels = std::uint64_t{1} << 22;

// 5000 x 5000 is 25,000,000 pixels, above the 4,194,304 that are free, so the file must have at
// least 9,158 bytes. PlannedBlockBytes giving 0 rules a size out. The product is taken in 64 bits
// since that of two ints could overflow.
bool ScreenFits(int width, int height, std::size_t fileBytes) {
    const auto pixels = static_cast<std::uint64_t>(std::int64_t{width} * height);
    return PlannedBlockBytes(width, height, 32, 0, false) != 0 &&
           (pixels <= kFreeScreenPixels || pixels <= std::uint64_t{fileBytes} * kMaxLzwPixelsPerByte);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using GifReader = std::unique_ptr<GifFileType, GifCloser>;
using ColorMap = std::unique_ptr<ColorMapObject, MapFreer>;

// Borrowed bytes with giflib's read position. pos stays at or below size, as ReadBytes takes no
// more than Left(), so Left() cannot wrap. The Reader also compares pos before and after a call to
// see how much giflib consumed.
struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos;
    std::size_t Left() const { return size - pos; }
};

// At the end of the data fewer bytes than asked for are given, down to 0, and giflib turns the
// short count into a read error.
int ReadBytes(GifFileType* gif, GifByteType* out, int n) {
    auto* s = static_cast<Source*>(gif->UserData);
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), s->Left());
    std::memcpy(out, s->data + s->pos, take);
    s->pos += take;
    return static_cast<int>(take);
}

std::string ReadMessage(int code) {
    switch (code) {
        case D_GIF_ERR_READ_FAILED:
            return "truncated GIF data";
        case D_GIF_ERR_EOF_TOO_SOON:
            return "GIF image data ends before the frame is complete";
        case D_GIF_ERR_IMAGE_DEFECT:
            return "damaged GIF image data";
        case D_GIF_ERR_NOT_ENOUGH_MEM:
            return "out of memory";
        case D_GIF_ERR_NOT_GIF_FILE:
            return "not a GIF file";
        case D_GIF_ERR_WRONG_RECORD:
            return "unknown GIF record";
        default: {
            const char* text = GifErrorString(code);
            return text ? std::string("GIF: ") + text : "GIF error " + std::to_string(code);
        }
    }
}

std::vector<RGBQUAD> TableOf(const ColorMapObject* map) {
    // An empty table stands for "no table" in frames and screens alike, so a missing map needs no
    // flag of its own.
    std::vector<RGBQUAD> table;
    if (!map) return table;
    table.reserve(static_cast<std::size_t>(map->ColorCount));
    for (int i = 0; i < map->ColorCount; ++i) {
        const GifColorType& c = map->Colors[i];
        table.push_back(RGBQUAD{c.Blue, c.Green, c.Red, 0});
    }
    return table;
}

// Stored row r of an interlaced picture of `height` rows is pictured row
// InterlacedRows(height)[r]: every 8th row from 0, from 4, every 4th from 2, every
// 2nd from 1.
std::vector<int> InterlacedRows(int height) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(height));
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    // For 10 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9, so stored row 3 is
    // pictured row 2. Each row appears once; the writer uses the same order.
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    }
    return rows;
}

std::string FrameName(int n) { return "frame " + std::to_string(n); }

std::string RectText(int w, int h, int x, int y) {
    return std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(x) + "," +
           std::to_string(y);
}

// What the graphic control extension before a frame says about it.
struct Control {
    int transparent = -1, disposal = kGifDisposalNone, delay = 0;
};

// One GifFrame is filled again for each image, so a visitor that wants to keep it must copy it.
// giflib holds the address of m_source, and the screen and visitor are references, so all of them
// must outlive the run.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size, GifScreen& screen, const GifFrameVisitor& visit)
        : m_source{data, size, 0}, m_screen(screen), m_visit(visit) {}

    bool Run(std::string& error);

private:
    bool Open(std::string& error);
    bool ReadExtension(std::string& error);
    bool ReadFrame(std::string& error);
    bool CheckCodeSize(std::size_t start, std::string& error) const;
    bool CheckDescriptor(std::size_t start, std::string& error);
    bool ReadPixels(std::string& error);
    bool CheckIndices(std::string& error) const;
    // Takes the reason from giflib's own error field, so it fits only right after a failed giflib
    // call with m_gif open; other failures use kivimg::Fail with their own text.
    bool Fail(std::string& error) const { return kivimg::Fail(error, ReadMessage(m_gif->Error)); }

    Source m_source;
    GifScreen& m_screen;
    const GifFrameVisitor& m_visit;
    GifReader m_gif;
    GifFrame m_frame;
    Control m_control;
    int m_frames = 0;
};

bool Reader::Open(std::string& error) {
    int code = 0;
    m_gif.reset(DGifOpen(&m_source, ReadBytes, &code));
    if (!m_gif) return kivimg::Fail(error, ReadMessage(code));
    const std::int64_t w = m_gif->SWidth, h = m_gif->SHeight;
    if (w <= 0 || h <= 0) {
        return kivimg::Fail(error, "bad GIF screen size " + std::to_string(w) + " x " + std::to_string(h));
    }
    if (!ScreenFits(static_cast<int>(w), static_cast<int>(h), m_source.size)) {
        return kivimg::Fail(error,
                            "GIF screen " + std::to_string(w) + " x " + std::to_string(h) + " too large");
    }
    // The caller's screen is reset only after the size has passed, and before any extension is
    // read, so that a loop count found later is not lost.
    m_screen = GifScreen{};
    m_screen.width = static_cast<int>(w);
    m_screen.height = static_cast<int>(h);
    m_screen.background = m_gif->SBackGroundColor;
    m_screen.globalTable = TableOf(m_gif->SColorMap);
    return true;
}

bool Reader::Run(std::string& error) {
    if (!Open(error)) return false;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        // A file that ends without the terminator record fails here, even if the visitor has
        // already been given frames. Records after the terminator are not read.
        if (DGifGetRecordType(m_gif.get(), &type) == GIF_ERROR) return Fail(error);
        if (type == TERMINATE_RECORD_TYPE) break;
        const bool ok = type == IMAGE_DESC_RECORD_TYPE  ? ReadFrame(error)
                        : type == EXTENSION_RECORD_TYPE ? ReadExtension(error)
                                                        : kivimg::Fail(error, "unknown GIF record");
        if (!ok) return false;
    }
    return m_frames > 0 || kivimg::Fail(error, "GIF has no frames");
}

bool Reader::ReadExtension(std::string& error) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(m_gif.get(), &code, &block) == GIF_ERROR) return Fail(error);
    if (code == GRAPHICS_EXT_FUNC_CODE && block) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_ERROR) {
            return kivimg::Fail(error, "bad GIF graphic control extension");
        }
        m_control.transparent = gcb.TransparentColor;
        m_control.disposal =
            gcb.DisposalMode >= 0 && gcb.DisposalMode <= 3 ? gcb.DisposalMode : kGifDisposalNone;
        m_control.delay = gcb.DelayTime;
    }
    // Tested now because `block` moves on to the following sub-blocks in the loop. The length of
    // 11 is checked first, so the comparison stays inside the block.
    const bool looping =
        code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
        (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
    for (int n = 1; block; ++n) {
        // The sub-blocks are read until giflib gives null, even when they are of no interest;
        // otherwise the next record type would be taken from the middle of the extension.
        if (DGifGetExtensionNext(m_gif.get(), &block) == GIF_ERROR) return Fail(error);
        if (looping && n == 1 && block && block[0] >= 3 && block[1] == 1) {
            // Low byte first: bytes 44 and 1 give 44 + 256, a count of 300.
            m_screen.loopCount = block[2] | block[3] << 8;
        }
    }
    return true;
}

// The descriptor just read (giflib has taken the code size byte too): a frame inside
// the screen, with a colour table and no more pixels than the rest of the file can hold.
bool Reader::CheckDescriptor(std::size_t start, std::string& error) {
    const GifImageDesc& d = m_gif->Image;
    const std::string name = FrameName(m_frames);
    const std::size_t table = d.ColorMap ? 3 * static_cast<std::size_t>(d.ColorMap->ColorCount) : 0;
    // Descriptor of 9 bytes, local table, code size byte: with 4 local colours the position must
    // have moved by 9 + 12 + 1 = 22. A smaller step means that the data ended within them.
    if (m_source.pos != start + 9 + table + 1) return kivimg::Fail(error, "truncated GIF data");
    const std::int64_t right = std::int64_t{d.Left} + d.Width, bottom = std::int64_t{d.Top} + d.Height;
    if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0 || right > m_screen.width ||
        bottom > m_screen.height) {
        return kivimg::Fail(error, name + " (" + RectText(d.Width, d.Height, d.Left, d.Top) +
                                       ") lies outside the logical screen");
    }
    if (!d.ColorMap && m_screen.globalTable.empty())
        return kivimg::Fail(error, name + " has no colour table");
    // With 100 bytes left a frame may claim up to 273,000 pixels. The test comes before ReadPixels
    // allocates the indices.
    const auto pixels = static_cast<std::uint64_t>(std::int64_t{d.Width} * d.Height);
    return pixels <= m_source.Left() * kMaxLzwPixelsPerByte || kivimg::Fail(error, "truncated GIF data");
}

bool Reader::ReadPixels(std::string& error) {
    const GifImageDesc& d = m_gif->Image;
    const auto width = static_cast<std::size_t>(d.Width);
    try {
        m_frame.indices.assign(width * static_cast<std::size_t>(d.Height), 0);
    } catch (const std::bad_alloc&) {
        return kivimg::Fail(error, "out of memory");
    }
    const std::vector<int> rows = d.Interlace ? InterlacedRows(d.Height) : std::vector<int>{};
    for (int r = 0; r < d.Height; ++r) {
        const int y = d.Interlace ? rows[static_cast<std::size_t>(r)] : r;
        // giflib delivers rows in stored order; y is where the row belongs, so `indices` is in
        // picture order from top to bottom. After the last pixel giflib also skips the rest of the
        // image data, which leaves the source at the next record.
        if (DGifGetLine(m_gif.get(), m_frame.indices.data() + width * static_cast<std::size_t>(y), d.Width) ==
            GIF_ERROR) {
            return Fail(error);
        }
    }
    return true;
}

// Every index has a colour, except the transparent one, which is never looked up.
bool Reader::CheckIndices(std::string& error) const {
    const std::size_t entries = GifFrameTable(m_screen, m_frame).size();
    bool used[256] = {};
    for (const unsigned char i : m_frame.indices) used[i] = true;
    // Starting at the table's size, a full table of 256 has nothing to check. With 4 entries and
    // transparent index 7, a pixel of 7 passes and a pixel of 5 fails.
    for (std::size_t i = entries; i < 256; ++i) {
        if (used[i] && static_cast<int>(i) != m_frame.transparent) {
            return kivimg::Fail(error, FrameName(m_frames) + " uses colour index " + std::to_string(i) +
                                           " but its colour table has " + std::to_string(entries) +
                                           " entries");
        }
    }
    return true;
}

// The LZW code size byte after the descriptor at `start`, checked before giflib
// sets up its decoder with it; true when it lies past the end (giflib reports that).
bool Reader::CheckCodeSize(std::size_t start, std::string& error) const {
    if (start + 9 > m_source.size) return true;
    const unsigned char packed = m_source.data[start + 8];
    // Bit 7 of the packed byte announces a local table and its low three bits give the size: 0x81
    // means 2 << 1 = 4 entries, 12 bytes, so the code size lies at start + 21. The bytes are
    // looked at in place, and pos does not move.
    const std::size_t at = start + 9 + (packed & 0x80 ? 3 * (std::size_t{2} << (packed & 7)) : 0);
    if (at >= m_source.size) return true;
    const int code = m_source.data[at];
    return (code >= 2 && code <= 8) || kivimg::Fail(error, FrameName(m_frames) + ": LZW code size " +
                                                               std::to_string(code) + " out of range");
}

bool Reader::ReadFrame(std::string& error) {
    const std::size_t start = m_source.pos;
    if (!CheckCodeSize(start, error)) return false;
    if (DGifGetImageDesc(m_gif.get()) == GIF_ERROR) return Fail(error);
    if (!CheckDescriptor(start, error)) return false;
    const GifImageDesc& d = m_gif->Image;
    m_frame.left = d.Left;
    m_frame.top = d.Top;
    m_frame.width = d.Width;
    m_frame.height = d.Height;
    m_frame.interlaced = d.Interlace;
    m_frame.table = TableOf(d.ColorMap);
    m_frame.transparent = m_control.transparent;
    m_frame.disposal = m_control.disposal;
    m_frame.delay = m_control.delay;
    // The extension applies to one image only; without the reset the next frame would inherit its
    // transparency, disposal and delay.
    m_control = Control{};
    if (!ReadPixels(error) || !CheckIndices(error)) return false;
    // giflib keeps a record (and a copy of the local table) of every descriptor it
    // reads; dropping them after each frame keeps its memory independent of the count.
    GifFreeSavedImages(m_gif.get());
    // giflib uses the count as the index of its next record, so it must return to 0 together with
    // the freed list.
    m_gif->ImageCount = 0;
    ++m_frames;
    return m_visit(m_screen, m_frame, error);
}

// ---- writing ----

struct Sink {
    std::vector<unsigned char>* out;
};

// An exception must not pass through giflib's C code, so lack of memory becomes a short count.
// giflib reports that as a failed write, which WriteMessage words as out of memory.
int WriteBytes(GifFileType* gif, const GifByteType* data, int n) {
    auto* sink = static_cast<Sink*>(gif->UserData);
    try {
        sink->out->insert(sink->out->end(), data, data + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return n;
}

std::string WriteMessage(int code) {
    if (code == E_GIF_ERR_NOT_ENOUGH_MEM || code == E_GIF_ERR_WRITE_FAILED) return "out of memory";
    const char* text = GifErrorString(code);
    return text ? std::string("GIF: ") + text : "GIF error " + std::to_string(code);
}

// Entries a stored table needs: a power of two from 2 to 256 holding the table,
// the transparent index and every index used.
int StoredTableSize(std::size_t entries, int highest) {
    // A table of 5 colours with transparent index 9 needs 10 entries and is stored with 16.
    // `highest` is at most 255, so the size stops at 256 at the latest.
    const int need = std::max(static_cast<int>(entries), highest + 1);
    int size = 2;
    while (size < need) size *= 2;
    return size;
}

int HighestIndex(const GifFrame& frame) {
    // Starts from the transparent index, -1 if there is none, so that it fits in the table even
    // when no pixel uses it.
    int top = frame.transparent;
    for (const unsigned char i : frame.indices) top = std::max(top, int{i});
    return top;
}

ColorMap MakeMap(const std::vector<RGBQUAD>& table, int size) {
    // `size` must be a power of two no smaller than the table, as StoredTableSize gives it: giflib
    // refuses other sizes, and the loop writes table.size() entries. The rest stay black. giflib
    // copies the colours, so the vector may go.
    std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < table.size(); ++i) {
        colours[i] = GifColorType{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue};
    }
    return ColorMap(GifMakeMapObject(size, colours.data()));
}

bool CheckFrame(const GifScreen& screen, const GifFrame& f, int n, std::string& error) {
    const std::string name = FrameName(n);
    const std::int64_t right = std::int64_t{f.left} + f.width, bottom = std::int64_t{f.top} + f.height;
    if (f.width <= 0 || f.height <= 0 || f.left < 0 || f.top < 0 || right > screen.width ||
        bottom > screen.height) {
        return Fail(error, name + " (" + RectText(f.width, f.height, f.left, f.top) +
                               ") lies outside the logical screen");
    }
    if (f.indices.size() != static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height)) {
        return Fail(error, name + ": " + std::to_string(f.indices.size()) + " indices for " +
                               std::to_string(f.width) + " x " + std::to_string(f.height) + " pixels");
    }
    const std::vector<RGBQUAD>& table = GifFrameTable(screen, f);
    if (table.empty() || table.size() > 256)
        return Fail(error, name + " needs a colour table of 1 to 256 entries");
    // The transparent index may lie past the end of the table, since the writer enlarges the
    // stored table to hold it. The delay is a 16-bit field in the file.
    if (f.transparent < -1 || f.transparent > 255 || f.disposal < 0 || f.disposal > 3 || f.delay < 0 ||
        f.delay > 0xFFFF) {
        return Fail(error, name + ": transparent index, disposal or delay out of range");
    }
    for (const unsigned char i : f.indices) {
        if (i >= table.size() && i != f.transparent) {
            return Fail(error, name + " uses colour index " + std::to_string(i) +
                                   " but its colour table has " + std::to_string(table.size()) + " entries");
        }
    }
    return true;
}

bool CheckAnimation(const GifAnimation& a, std::string& error) {
    const GifScreen& s = a.screen;
    if (s.width <= 0 || s.height <= 0 || s.width > 0xFFFF || s.height > 0xFFFF) {
        return Fail(error, "GIF screen size " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                               " out of range");
    }
    if (s.globalTable.size() > 256 || s.background < 0 || s.background > 255 || s.loopCount < -1 ||
        s.loopCount > 0xFFFF) {
        return Fail(error, "global table, background or loop count out of range");
    }
    if (a.frames.empty()) return Fail(error, "no frames to write");
    for (std::size_t n = 0; n < a.frames.size(); ++n) {
        if (!CheckFrame(s, a.frames[n], static_cast<int>(n), error)) return false;
    }
    return true;
}

class Writer {
public:
    Writer(const GifAnimation& a, std::vector<unsigned char>& out) : m_animation(a), m_sink{&out} {}
    bool Run(std::string& error);

private:
    bool PutScreen();
    bool PutLoop();
    bool PutFrame(const GifFrame& frame);

    const GifAnimation& m_animation;
    Sink m_sink;
    GifFileType* m_gif = nullptr;
};

bool Writer::PutScreen() {
    const GifScreen& s = m_animation.screen;
    ColorMap global;
    if (!s.globalTable.empty()) {
        // The table goes out before the frames, so its size has to allow for the background and
        // for each frame that has no table of its own: 128 colours with transparent index 128 are
        // stored as 256 entries.
        int highest = s.background;
        for (const GifFrame& f : m_animation.frames) {
            if (f.table.empty()) highest = std::max(highest, HighestIndex(f));
        }
        global = MakeMap(s.globalTable, StoredTableSize(s.globalTable.size(), highest));
        if (!global) return false;
    }
    return EGifPutScreenDesc(m_gif, s.width, s.height, 8, s.background, global.get()) != GIF_ERROR;
}

bool Writer::PutLoop() {
    const int loop = m_animation.screen.loopCount;
    if (loop < 0) return true;
    // 1 marks the loop sub-block, followed by the count, low byte first: 300 becomes 1, 44, 1.
    const GifByteType sub[3] = {1, static_cast<GifByteType>(loop & 0xFF),
                                static_cast<GifByteType>(loop >> 8)};
    return EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
           EGifPutExtensionBlock(m_gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
           EGifPutExtensionBlock(m_gif, 3, sub) != GIF_ERROR && EGifPutExtensionTrailer(m_gif) != GIF_ERROR;
}

bool Writer::PutFrame(const GifFrame& f) {
    // The extension is left out just for a single frame with nothing to say in it.
    if (f.transparent >= 0 || f.disposal || f.delay || m_animation.frames.size() > 1) {
        GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        if (EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_ERROR) return false;
    }
    ColorMap local;
    if (!f.table.empty()) {
        local = MakeMap(f.table, StoredTableSize(f.table.size(), HighestIndex(f)));
        if (!local) return false;
    }
    if (EGifPutImageDesc(m_gif, f.left, f.top, f.width, f.height, f.interlaced, local.get()) == GIF_ERROR) {
        return false;
    }
    const std::vector<int> rows = f.interlaced ? InterlacedRows(f.height) : std::vector<int>{};
    const auto width = static_cast<std::size_t>(f.width);
    std::vector<GifPixelType> line(width);  // giflib masks the line in place
    for (int r = 0; r < f.height; ++r) {
        const std::size_t y = static_cast<std::size_t>(f.interlaced ? rows[static_cast<std::size_t>(r)] : r);
        std::copy_n(f.indices.begin() + static_cast<std::ptrdiff_t>(y * width), width, line.begin());
        if (EGifPutLine(m_gif, line.data(), f.width) == GIF_ERROR) return false;
    }
    // giflib drops (without freeing) the copy of a local table it holds when the next
    // frame has none, so it is released here once the frame is written.
    GifFreeMapObject(m_gif->Image.ColorMap);
    // EGifCloseFile frees this pointer too if it is set, so leaving it would free the map twice.
    m_gif->Image.ColorMap = nullptr;
    return true;
}

bool Writer::Run(std::string& error) {
    int code = 0;
    m_gif = EGifOpen(&m_sink, WriteBytes, &code);
    if (!m_gif) return Fail(error, WriteMessage(code));
    // Extensions need GIF89a, and the version has to be set before PutScreen writes the header.
    EGifSetGifVersion(m_gif, true);
    bool ok = PutScreen() && PutLoop();
    for (std::size_t n = 0; ok && n < m_animation.frames.size(); ++n) ok = PutFrame(m_animation.frames[n]);
    // Saved before closing, which frees m_gif. The file is closed after a failure too, to release
    // what giflib holds.
    code = m_gif->Error;
    int closeCode = 0;
    const bool closed = EGifCloseFile(m_gif, &closeCode) != GIF_ERROR;  // writes the trailer
    m_gif = nullptr;
    // A code of 0 means that no giflib call recorded an error: MakeMap gave no table, which is
    // reported as lack of memory.
    if (!ok) return Fail(error, WriteMessage(code ? code : E_GIF_ERR_NOT_ENOUGH_MEM));
    return closed || Fail(error, WriteMessage(closeCode));
}

}  // namespace

bool IsGifSignature(const unsigned char* data, std::size_t size) {
    return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

bool ReadGif(const unsigned char* data, std::size_t size, GifScreen& screen, const GifFrameVisitor& visit,
             std::string& error) {
    if (!IsGifSignature(data, size)) return Fail(error, "not a GIF file");
    Reader reader(data, size, screen, visit);
    return reader.Run(error);
}

bool DecodeGif(const unsigned char* data, std::size_t size, GifAnimation& out, std::string& error) {
    // Filled aside and moved to `out` at the end, so that a failed read leaves the caller's
    // animation as it was.
    GifAnimation result;
    std::uint64_t held = 0;
    const auto keep = [&](const GifScreen&, const GifFrame& frame, std::string& why) {
        // The total over all frames is limited, since many frames that are each acceptable could
        // add up: 1 byte per index, 4 per colour and the frame itself.
        held += frame.indices.size() + 4 * frame.table.size() + sizeof(GifFrame);
        if (held > static_cast<std::uint64_t>(kMaxBlockBytes))
            return Fail(why, "GIF frames too large to hold");
        try {
            result.frames.push_back(frame);
        } catch (const std::bad_alloc&) {
            return Fail(why, "out of memory");
        }
        return true;
    };
    if (!ReadGif(data, size, result.screen, keep, error)) return false;
    out = std::move(result);
    return true;
}

bool EncodeGif(const GifAnimation& animation, std::vector<unsigned char>& out, std::string& error) {
    if (!CheckAnimation(animation, error)) return false;
    std::vector<unsigned char> bytes;
    Writer writer(animation, bytes);
    if (!writer.Run(error)) return false;
    const GifScreen& s = animation.screen;
    // Can be tested only now, as the limit depends on the finished file's size. `out` is still
    // untouched if it fails.
    if (!ScreenFits(s.width, s.height, bytes.size())) {
        return Fail(error, "GIF screen " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                               " too large for its frames");
    }
    out.swap(bytes);
    return true;
}

namespace {

// Fits DecodeGifPicture to the format entry's plain decoder, which takes no frame number; frame 0
// is the first.
bool DecodeGifFirstFrame(const unsigned char* data, std::size_t size, CKivObjImage& out, std::string& error) {
    return DecodeGifPicture(data, size, 0, out, error);
}

}  // namespace

KIVIMG_FORMAT(gif) {
    FormatEntry entry{"GIF", {".gif"}, IsGifSignature, DecodeGifFirstFrame, EncodeGifPicture};
    entry.decodeFrame = DecodeGifPicture;
    entry.write = WriteGifPicture;
    return entry;
}

}  // namespace kivimg
