// CKivObjImage: an owner of one packed device-independent bitmap (header, colour
// table and bottom-up pixel rows in a single block), with pixel access, palette
// handling, block operations, scaling and thresholding.
#pragma once

#include "Allocation.h"
#include "Platform.h"

namespace KivImageTransform {

// Wraps one bitmap block behind a single header pointer and offers pixel, palette, block and
// threshold operations on it. An object is empty while that pointer is null, so an image has to be
// created or attached before its pixels mean anything. Per-pixel filters stay outside the class:
// they implement the process interface, and SinglePixelProcessProc runs them over this image. The
// two forward declarations suffice because they are used only by reference or pointer here, and
// PixelProcess.h itself includes this header.
class CKivInterfacePixelProcess;
class CKivCommonProgress;

// Operation of CKivObjImage::LogicalBlend.
enum LOGICAL_OP {
    LOGICAL_AND = 0,
    LOGICAL_OR = 1,
    LOGICAL_XOR = 2,
    LOGICAL_SET = 12,
    LOGICAL_CLEAR = 13,
};

class KIV_API CKivObjImage {
public:
    // The block (header, colour table, pixel rows), or null for an empty image.
    BITMAPINFOHEADER* m_pImageBits;
    // 0: this object owns the block and releases it with ReleaseBitmapBlock; 1: the
    // block is borrowed (Attach) and is never released here.
    int m_bAttached;

    // ---- Construction, assignment, lifetime ----------------------------------------
    // An empty image.
    CKivObjImage();
    // An owned zero-filled image, as Create(width, height, bitCount, 0); empty when that fails.
    CKivObjImage(int width, int height, int bitCount);
    // Takes `dib` as it is: owned when attached is 0 (it must come from
    // AllocateBitmapBlock), borrowed when 1. No check is made.
    CKivObjImage(BITMAPINFOHEADER* dib, int attached);
    // A borrower of a borrowed block borrows it too; an owned block is deep-copied
    // (empty when the copy fails).
    CKivObjImage(const CKivObjImage& src);
    // As the copy constructor. Assigning an empty image (or itself, or a borrower of
    // this image's own block) leaves this image as it is.
    CKivObjImage& operator=(const CKivObjImage& src);
    // Releases an owned block.
    virtual ~CKivObjImage();

    // Replaces the image with an owned zero-filled one: width, height > 0, depth 1, 4,
    // 8, 16, 24 or 32, clrUsed >= 0 table entries (0: 2^depth at 8 bits or less).
    // False, and empty, on bad values or without memory.
    bool Create(int width, int height, int bitCount, int clrUsed);
    // Replaces the image with an owned copy of a bottom-up, uncompressed or bit-field
    // block of a supported depth whose header is at least 40 bytes (kept whole, so the
    // pixels stay after biSize bytes and the table). False, and this image unchanged,
    // for a block it refuses; false and empty without memory. `src` may be our own.
    bool Create(const BITMAPINFOHEADER* src);
    // Borrows `dib` (null allowed): the caller keeps ownership and keeps it alive while
    // this image uses it. An owned block held before is released.
    void Attach(BITMAPINFOHEADER* dib);
    // Gives up the block without releasing it and leaves the image empty; the caller
    // then owns an owned block (ReleaseBitmapBlock). Null for an empty image.
    BITMAPINFOHEADER* Detch();
    // Releases an owned block (a borrowed one is only dropped); the image is empty.
    void Destroy();
    // Moves src's block, with its ownership, into this image and leaves src empty; an
    // owned block held before is released. Always true.
    bool Transfer(CKivObjImage& src);
    bool IsValidImage() const { return m_pImageBits != nullptr; }
    BITMAPINFOHEADER* GetImageBits() const { return m_pImageBits; }

    // ---- Geometry (0 or null for an empty image unless said) ------------------------
    int Width() const;
    int Height() const;
    unsigned short ColorBits() const;
    // Bytes per row, padded to 4.
    int GetPitch() const;
    // Row y counted from the top (y = 0 is the last row in memory). The image must be
    // valid; y is not checked.
    unsigned char* GetBits(int y) const;
    // The byte holding pixel (x, y) (for depths below 8, the byte its bits are in).
    // The image must be valid; x and y are not checked.
    unsigned char* GetBits(int x, int y) const;
    // First pixel byte (the bottom row): after biSize header bytes and the colour table.
    unsigned char* GetMemStart() const;
    // The green mask of a 16-bit image (0x03E0 for 5-5-5 without bit fields, 0x07E0
    // for 5-6-5); 0 for other depths.
    unsigned long GetBitField() const;
    // Whether (x, y) is a pixel of the image; false for an empty image.
    bool IsInside(int x, int y) const;
    // Clips rc to the image's rectangle (empty for an empty image).
    void BoundRect(RECT& rc) const;

    // ---- Colour table (images of 8 bits or less) -------------------------------------
    // Entries: biClrUsed, or 2^depth when that is 0; 0 above 8 bits or when empty.
    int GetPaletteEntryCount() const;
    static int GetPaletteEntryCount(const BITMAPINFOHEADER* dib);
    // Table bytes: 4 per entry, or the 12 mask bytes of a 16-bit bit-field image.
    int CalcuPaletteSize() const;
    static int CalcuPaletteSize(const BITMAPINFOHEADER* dib);
    // 4 per entry.
    unsigned long GetPaletteSize();
    // The table (at byte 40 of the block), or null when the image has none.
    RGBQUAD* GetPalette() const;
    // Copies entries first ... first + count - 1 that exist to out (or from in); false
    // for an empty image, one above 8 bits, a negative first or a null buffer.
    bool GetColorTable(int first, int count, RGBQUAD* out) const;
    bool SetColorTable(int first, int count, const RGBQUAD* in);
    // Copies the first min(n, entries) entries of pal; nothing without a table or pal.
    void SetPalette(RGBQUAD* pal, unsigned long n);
    // Sets one entry; an index past the table is ignored.
    void SetPaletteColor(unsigned char index, unsigned char red, unsigned char green, unsigned char blue,
                         unsigned char alpha);
    // One entry; black with reserved 0 for an index past the table.
    RGBQUAD GetPaletteColor(unsigned char index);
    // Copies src's table when both images have the same depth of 8 bits or less.
    void CopyPalette(const CKivObjImage& src);
    // Entry i becomes the grey (i * (255 / (entries - 1))) % 256, reserved bytes kept.
    void SetGrayPalette();
    // True when entry i is the grey i for every entry (an identity ramp).
    bool IsGrayScale();
    // The entry nearest to c by squared distance, among the first biClrImportant
    // entries (all when 0); the first of equals; 0 without a table.
    unsigned char GetNearestIndex(RGBQUAD c);

    // ---- Pixel access ---------------------------------------------------------------
    // The stored value: the index, the 16-bit word, 0x00RRGGBB or 0xAARRGGBB; 0
    // outside the image.
    unsigned long GetPixelData(int x, int y) const;
    // Stores v the same way (its low bytes); ignored outside the image.
    void SetPixelData(int x, int y, unsigned long v);
    // The index at (x, y); 0 outside the image or without a table.
    unsigned char GetPixelIndex(long x, long y);
    // The index at (x, y) with no checks: the image must have 8 bits or less and (x, y)
    // must be inside.
    unsigned char BlindGetPixelIndex(long x, long y);
    // Writes an index (checked as SetPixelIndex; the blind form checks too).
    void SetPixelIndex(long x, long y, unsigned char i);
    void BlindSetPixelIndex(long x, long y, unsigned char i);
    // The colour at (x, y) clamped into the image, reserved byte 0: from the table (black
    // for an index past it), from 5-5-5 or 5-6-5 words, or the stored bytes. Black for
    // an empty image. The last parameter is not used.
    RGBQUAD GetPixelColor(long x, long y, bool ignored = false);
    // Writes a colour (the nearest entry at 8 bits or less, a 5-5-5 or 5-6-5 word at
    // 16); ignored outside the image. The alpha byte of 32-bit pixels is kept.
    void SetPixelColor(long x, long y, RGBQUAD c, bool ignored = false);
    // The same with a colour reference 0x00BBGGRR (red in the low byte).
    void SetPixelColor(long x, long y, unsigned long colorref);

    // ---- Running a pixel process ------------------------------------------------------
    // Runs `process` over the image: 0 when it refuses the depth, when its
    // OnEnterProcess fails, when the host cancels through `progress` (null: no reports)
    // or when a whole-image process fails; otherwise 1 (or the whole-image result).
    int SinglePixelProcessProc(CKivInterfacePixelProcess& process, CKivCommonProgress* progress);

    // ---- Block copies (8 bits or more unless said) -------------------------------------
    // A copy of rc clipped to the image into dst (replacing it; not this image); false
    // when the clipped rectangle is empty or without memory, dst then unchanged.
    bool GetSubBlock(CKivObjImage* dst, RECT rc) const;
    // Copies src (at most cx x cy of it) with its top-left corner at (x, y), clipped;
    // false when the depths differ or nothing overlaps. src may be this image.
    bool CoverBlock(const CKivObjImage& src, int x, int y);
    bool CoverBlock(const CKivObjImage& src, int x, int y, int cx, int cy);
    // The same for the alpha bytes only, 32-bit images both.
    bool CoverBlockAlphaChannel(const CKivObjImage& src, int x, int y);
    // Covers the image with copies of src, the first placed at (x, y).
    void TileBlock(const CKivObjImage& src, int x, int y);
    // The part between columns left and right and between rows top and bottom counted
    // from the bottom edge (clamped; any depth), into dst or, when null, into this
    // image. False for an empty part or without memory, nothing changed.
    bool Crop(long left, long top, long right, long bottom, CKivObjImage* dst);
    bool Crop(const RECT& rc, CKivObjImage* dst);

    // ---- Alpha byte of 32-bit images (other images are left alone) ---------------------
    // Sets every alpha byte to value (its low byte).
    void SetAlphaChannelValue(int value);
    // Sets the alpha bytes from an 8-bit image of the same size.
    void AppendAlphaChannel(const CKivObjImage& alpha);
    // The alpha bytes as an 8-bit image (zero table) in out; out unchanged on failure.
    void GetAlphaChannel(CKivObjImage* out) const;

    // ---- Blending onto this image --------------------------------------------------------
    // Draws srcRect of a 32-bit src stretched onto dstRect (clipped) of a 24- or 32-bit
    // image: colour d + (s - d) a / 255 with a = As * opacity / 100 (opacity 0 ... 100);
    // the alpha bytes are kept. Nothing for a source rectangle outside src.
    void AlphaBlend(const CKivObjImage& src, const RECT& dstRect, const RECT& srcRect, int opacity);
    // Lays 32-bit src over this 32-bit image at (x, y), "source over" with its alpha
    // scaled by opacity / 100.
    void CombineImage(const CKivObjImage& src, int x, int y, int opacity);
    // Combines the bytes of src (same depth, 8 bits or more, not this image) at (x, y):
    // and, or, xor, or set to 255 / clear to 0 where the source byte is 255.
    void LogicalBlend(const CKivObjImage& src, LOGICAL_OP op, int x, int y);

    // ---- Frame and depth ------------------------------------------------------------------
    // Enlarges the image by the given non-negative margins (8 bits or more); the new
    // border is zero, or with `replicate` the nearest edge pixel. Unchanged on failure.
    void ExpandFrame(bool replicate, int left, int top, int right, int bottom);
    // Converts to 24 or 32 bits (alpha 255); unchanged without memory.
    void ConvertTo24Bit();
    void ConvertTo32Bit();
    // Converts to 8-bit grey (weights 306, 601, 117 of 1024) on the identity ramp; an
    // 8-bit image with a full table is mapped in place. False without memory (unchanged).
    bool GrayScale();

    // ---- Scaling --------------------------------------------------------------------------------
    // Nearest-pixel resize to width x height (8 bits or more); unchanged on bad sizes or
    // without memory.
    void Stretch(int width, int height);
    // Bilinear resize of a 24- or 32-bit image: 1 when done (or already that size), 0 on
    // bad sizes, another depth, cancellation or without memory (unchanged, except after
    // a cancel).
    int Stretch_Smooth(int width, int height, CKivCommonProgress* progress);
    // Resize to width x height into out (or this image when null). mode 1: nearest
    // pixel; 2: B-spline; otherwise bilinear, or the area average when a 24-bit image
    // shrinks both ways. False for a zero or negative size, an empty image or without
    // memory, out unchanged.
    bool Resample(long width, long height, int mode, CKivObjImage* out);

    // ---- Thresholding ----------------------------------------------------------------------------
    // Makes the image 1-bit (black, white): white where its grey level exceeds the
    // index of the grey `thresholds` image of the same size. True for a 1-bit image;
    // false, unchanged, when the thresholds do not fit or without memory.
    bool Threshold(CKivObjImage* thresholds);
    // The threshold of the histogram of an 8-bit image, within `box` (rows from bottom
    // to top; null: all) and where the grey mask of the same size is non-zero (null:
    // everywhere). method 1: least within-class variance; 2: maximum likelihood; 3:
    // maximum entropy; 4: balanced moments; other: the mean of the four. The result
    // lies strictly between the lowest and highest levels counted (their middle when no
    // criterion does); one level l gives l - 1 (0 for 0). 0 for an empty image; -1 for
    // another depth, an unfit mask or nothing counted.
    int OptimalThreshold(long method, RECT* box, CKivObjImage* mask);
    // Makes the image 1-bit by thresholds found per boxSize-square tile (at least 8),
    // blended with the global one by globalWeight (0 ... 1), plus offset, smoothed
    // between tiles. False, unchanged, for an empty image, an unfit mask or on failure.
    bool AdaptiveThreshold(long method, long boxSize, CKivObjImage* mask, long offset, float globalWeight);

private:
    void __InitClassMember();
    void __ReleaseOwned();
    void __SetGrayPalette();
    void __ConvertToTrueColor(int bits);
    static void __FillImageRect(const CKivObjImage& image, const RECT& rc, const void* pixel);
    // The word alone does not reveal its layout, so the caller must choose the right split: 0x7FFF
    // is white in 5-5-5, but in 5-6-5 its red is only 15 of 31.
    static RGBQUAD __Split16Bit_555(unsigned short w);
    static RGBQUAD __Split16Bit_565(unsigned short w);
};

}  // namespace KivImageTransform
