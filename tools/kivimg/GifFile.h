// GIF files through giflib: every frame as stored (index pixels, colour table,
// rectangle, transparent index, disposal, delay, interlacing), the frames composed
// onto the logical screen as a viewer shows them, and the writer of single pictures
// and animations.
//
// The writer takes what animation preparation produces: per frame the indices of
// the rectangle that changed, its place on the screen, a local table or the global
// one, a transparent index and the frame's disposal and delay. A table is stored
// with the smallest power-of-two size that holds its entries, the transparent index
// and every index used, so a table of the size the preparation asked for is kept as
// it is.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

namespace kivimg {

struct WriteJob;
class ByteSink;

using KivImageTransform::BYTE;
using KivImageTransform::CKivObjImage;
using KivImageTransform::RGBQUAD;

// Disposal methods: what happens to a frame's rectangle before the next frame.
enum GifDisposal {
    kGifDisposalNone = 0,       // unspecified: kept
    kGifKeep = 1,               // kept
    kGifRestoreBackground = 2,  // cleared to transparent
    kGifRestorePrevious = 3,    // put back as it was before the frame
};

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;  // rectangle on the logical screen
    std::vector<unsigned char> indices;            // width x height, rows from the top
    std::vector<RGBQUAD> table;                    // local colour table; empty: the global one
    int transparent = -1;                          // transparent index, -1 for none
    int disposal = kGifDisposalNone;               // 0 ... 3
    int delay = 0;                                 // hundredths of a second
    bool interlaced = false;
};

struct GifScreen {
    int width = 0, height = 0;
    std::vector<RGBQUAD> globalTable;  // may be empty when every frame has a local table
    int background = 0;                // background index as stored (composition uses transparency)
    int loopCount = -1;                // NETSCAPE2.0 loop count, 0 = forever; -1 when absent
};

struct GifAnimation {
    GifScreen screen;
    std::vector<GifFrame> frames;
};

// The colour table a frame's indices refer to.
inline const std::vector<RGBQUAD>& GifFrameTable(const GifScreen& screen, const GifFrame& frame) {
    return frame.table.empty() ? screen.globalTable : frame.table;
}

bool IsGifSignature(const unsigned char* data, std::size_t size);

// Called for every frame once it is decoded whole; the frame object is reused for
// the next one. Returning false stops the read with `error` as its message.
using GifFrameVisitor = std::function<bool(const GifScreen&, const GifFrame&, std::string& error)>;

// Reads a whole GIF file, handing each frame to `visit`; false with a one-line
// message when the file is truncated, inconsistent or larger than the tool holds.
// Every frame handed on decoded completely; a later fault still fails the read.
bool ReadGif(const unsigned char* data, std::size_t size, GifScreen& screen, const GifFrameVisitor& visit,
             std::string& error);

// Every frame of the file kept in memory.
bool DecodeGif(const unsigned char* data, std::size_t size, GifAnimation& out, std::string& error);

// Writes the animation; false with a message when a frame leaves the screen, has
// no table, uses an index its table does not hold, or a value is out of range.
bool EncodeGif(const GifAnimation& animation, std::vector<unsigned char>& out, std::string& error);

// The screen as a viewer shows it after each frame: a 32-bit picture, transparent
// (all zero) where no frame has drawn. Disposal 2 clears a frame's rectangle to
// transparent and 3 restores what was there, both before the next frame is drawn.
class GifComposer {
public:
    // False when the screen picture cannot be allocated.
    bool Start(const GifScreen& screen);
    // Disposes of the previous frame and draws `frame`; false without memory.
    bool Add(const GifFrame& frame);
    const CKivObjImage& Picture() const { return m_canvas; }

private:
    void Dispose();
    bool SaveUnder(const GifFrame& frame);
    void Draw(const GifFrame& frame);

    const GifScreen* m_screen = nullptr;
    CKivObjImage m_canvas;
    std::vector<unsigned char> m_saved;  // pixels under the last frame, for disposal 3
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0, m_disposal = kGifDisposalNone;
};

// Frame `index` (from 0) as a picture: a frame covering the whole screen without
// transparent pixels is the 8-bit palette picture it holds, anything else the
// composed 32-bit screen. The rest of the file is read too, so a damaged file
// fails whichever frame is asked for.
bool DecodeGifPicture(const unsigned char* data, std::size_t size, int index, CKivObjImage& out,
                      std::string& error);

// One picture as a one-frame GIF. Palette pictures keep their indices and table;
// other depths are written exactly when they hold at most 256 colours (pixels with
// alpha below 128 become the transparent index, after the colours), and otherwise
// reduced to 256 colours (255 beside the transparent index) by the octree with
// Floyd-Steinberg diffusion.
bool EncodeGifPicture(const CKivObjImage& image, std::vector<unsigned char>& out, std::string& error);
// EncodeGifPicture into `out`, naming a reduction of the colours in `job.dropped`.
bool WriteGifPicture(const CKivObjImage& image, WriteJob& job, ByteSink& out, std::string& error);

// A prepared frame for the writer: a 1-, 4- or 8-bit palette picture, an optional
// 1-bit mask of the same size (bit 1 = transparent, whose pixels get
// `transparent`), its position and the transparent index; the picture's colour
// table becomes the frame's local table.
bool GifFrameFromPicture(const CKivObjImage& picture, const CKivObjImage* mask, int left, int top,
                         int transparent, GifFrame& out, std::string& error);

}  // namespace kivimg
