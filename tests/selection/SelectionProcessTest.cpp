// The selection driver against its definition, evaluated here: copy the selected part
// of the picture, run the process over the copy with the image driver, and blend the
// result into the picture by the level ((new L + old (255 - L)) / 255; 0 keeps the
// picture, 255 takes the result).
#include <functional>
#include <memory>

#include "SelectionSupport.h"

namespace {

using namespace kivtest;

// A host process built on a library filter: its own ProcessPixel keeps it off the row
// paths, so it is driven pixel by pixel.
class HostInvert : public CKivPixelInvert {
public:
    // The inherited inversion covers the colour channels only, so a change in alpha can come from
    // nowhere but the override below.
    HostInvert() : CKivPixelInvert(CHANNEL_RGB) {}
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override {
        CKivPixelInvert::ProcessPixel(image, x, y, pixel);
        // Exclusive-or undoes itself when repeated, so a pixel processed twice would show its old
        // alpha again and fail the comparison.
        pixel[3] = static_cast<unsigned char>(pixel[3] ^ 0x5A);
    }
};

// The picture after the run by the definition above. Canvas: picture at imagePos.
CKivObjImage Reference(const CKivObjImage& picture, POINT imagePos, const CKivObjSelection& mask,
                       CKivInterfacePixelProcess& process) {
    // The mask and the picture are cut against each other in canvas coordinates; each later access
    // subtracts the origin of the bitmap it reads. The two must overlap, since the size r - l by b
    // - t is used without a check.
    const RECT sel = mask.GetRect();
    const int l = std::max<int>(sel.left, imagePos.x), t = std::max<int>(sel.top, imagePos.y);
    const int r = std::min<int>(sel.right, imagePos.x + picture.Width());
    const int b = std::min<int>(sel.bottom, imagePos.y + picture.Height());
    BITMAPINFOHEADER* copy = NewDib(r - l, b - t, 32);
    for (int y = t; y < b; ++y)
        std::memcpy(Row(copy, y - t, 0), Px(picture, l - imagePos.x, y - imagePos.y), 4 * (r - l));
    // The process sees only the cut-out area, so a neighbourhood filter meets the edge of the copy
    // where the picture itself would go on. Running it over the whole picture would give other
    // values along that border.
    CKivObjImage processed(copy, 0);
    EXPECT_EQ(processed.SinglePixelProcessProc(process, nullptr), 1);
    CKivObjImage out(picture);
    const std::vector<unsigned char> levels = LevelsOf(mask);
    for (int y = t; y < b; ++y) {
        for (int x = l; x < r; ++x) {
            // The mask index counts from the selection's corner, not from the overlap's, because
            // the mask may start left of or above the picture.
            const int level = levels[(y - sel.top) * mask.Width() + (x - sel.left)];
            unsigned char* o = Px(out, x - imagePos.x, y - imagePos.y);
            const unsigned char* n = Px(processed, x - l, y - t);
            // Alpha is blended like the colours. Level 0 gives o * 255 / 255 = o and level 255
            // gives n, so both ends are exact and only levels between them truncate.
            for (int i = 0; i < 4; ++i)
                o[i] = static_cast<unsigned char>((n[i] * level + o[i] * (255 - level)) / 255);
        }
    }
    return out;
}

std::vector<unsigned char> PixelBytes(const CKivObjImage& image) {
    std::vector<unsigned char> out;
    // Copies the bytes of the pixels without the padding at the end of a row, whose content is not
    // part of the picture. Px steps four bytes per pixel, but at x = 0 that does not matter, so
    // 24-bit pictures work too.
    const int bytes = image.ColorBits() / 8 * image.Width();
    for (int y = 0; y < image.Height(); ++y) out.insert(out.end(), Px(image, 0, y), Px(image, 0, y) + bytes);
    return out;
}

// A 30 x 12 mask over the picture's top-left corner: rows all 0, all 255, and mixed
// levels with runs of 0 and 255.
CKivObjSelection MixedMask() {
    std::vector<unsigned char> levels(30 * 12);
    FillPattern(levels.data(), levels.size(), 77);
    // Rows 1 to 3 are uniform, and rows 5 and 6 put short runs of 0 or 255 between mixed levels.
    // Row 7 climbs in steps of 9 up to 252 at x = 28, then wraps: 29 * 9 = 261 becomes 5.
    for (int x = 0; x < 30; ++x) {
        levels[1 * 30 + x] = 0;
        levels[2 * 30 + x] = 255;
        levels[3 * 30 + x] = 255;
        if (x % 7 < 3) levels[5 * 30 + x] = 0;
        if (x % 5 < 2) levels[6 * 30 + x] = 255;
        levels[7 * 30 + x] = static_cast<unsigned char>(x * 9);
    }
    return MaskAt(-4, -3, 30, 12, levels);
}

struct ProcessCase {
    const char* name;
    // A factory instead of a finished object: every run gets a fresh process, so nothing one run
    // leaves in it can affect the next.
    std::function<std::unique_ptr<CKivInterfacePixelProcess>()> make;
};

TEST(SelectionProcess, BlendsTheProcessedCopyByTheLevel) {
    const std::vector<ProcessCase> cases = {
        {"table filter", [] { return std::make_unique<CKivPixelInvert>(CHANNEL_RGB); }},
        {"neighbourhood filter", [] { return std::make_unique<CKivPixelGaussianBlur3x3>(); }},
        {"distortion", [] { return std::make_unique<CKivPixelWave>(5, 3, 0.5); }},
        {"pixel-by-pixel host process", [] { return std::make_unique<HostInvert>(); }},
        {"hue and saturation", [] { return std::make_unique<CKivPixelHueSaturation>(40, 30); }},
        {"whole-image blur", [] { return std::make_unique<CKivPixelBlurBox>(3, true); }},
    };
    // The mask over part of the picture, and over all of it (then the run may work on
    // the picture itself).
    const struct {
        // In the first layout the overlap is x from -4 to 17 and y from -1 to 9, so 21 x 10
        // pixels, and the mask's two top rows lie above the picture. The second picture has the
        // mask's exact size and position, which brings in the all-zero row 1 as well.
        CKivObjImage picture;
        POINT imagePos;
    } layouts[] = {{Noise32(23, 17, 5), {-6, -1}}, {Noise32(30, 12, 6), {-4, -3}}};
    const CKivObjSelection mask = MixedMask();
    for (const auto& [picture, imagePos] : layouts) {
        for (const ProcessCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", picture " << picture.Width());
            for (const bool withProgress : {false, true}) {
                // A progress object that ignores its reports and does not cancel: the pixels must
                // be the same with and without one.
                struct Quiet : CKivCommonProgress {
                    void SetProgress(float) override {}
                } quiet;
                // The driver writes into the picture it is given, so each run works on a new copy
                // and the layout's picture stays usable for the reference.
                CKivObjImage image(picture);
                const auto driven = c.make(), reference = c.make();
                ASSERT_EQ(
                    mask.SinglePixelProcessProc(*driven, image, imagePos, withProgress ? &quiet : nullptr),
                    1);
                EXPECT_EQ(PixelBytes(image), PixelBytes(Reference(picture, imagePos, mask, *reference)));
            }
        }
    }
}

TEST(SelectionProcess, HalfLevelGivesTheTruncatedMidpoint) {
    CKivObjImage image = ImageFromRows(1, 32, {{10, 0, 255, 7}});
    const CKivObjSelection mask = MaskAt(0, 0, 1, 1, {128});
    CKivPixelInvert invert(CHANNEL_RGB);
    ASSERT_EQ(mask.SinglePixelProcessProc(invert, image, POINT{0, 0}, nullptr), 1);
    const unsigned char* p = Px(image, 0, 0);
    // (31360 + 1270) / 255 is 127.96, truncated to 127. The next two bytes divide evenly to 128
    // and 127, and alpha stays 7 because the inversion leaves it out.
    EXPECT_EQ(p[0], (245 * 128 + 10 * 127) / 255);
    EXPECT_EQ(p[1], (255 * 128) / 255);
    EXPECT_EQ(p[2], (255 * 127) / 255);
    EXPECT_EQ(p[3], 7);
}

// Counts the calls the driver makes, and can re-create its image on entry.
class Probe : public CKivPixelInvert {
public:
    explicit Probe(bool regrow) : CKivPixelInvert(CHANNEL_RGB), m_regrow(regrow) {}
    void OnEnterProcess(CKivObjImage* image) override {
        ++entered;
        CKivPixelInvert::OnEnterProcess(image);
        // One extra column is enough: the copy no longer has the size of the selected area, so its
        // pixels cannot be matched to the mask and the run has to be refused.
        if (m_regrow) image->Create(image->Width() + 1, image->Height(), 32, 0);
    }
    void OnLeaveProcess(CKivObjImage*) override { ++left; }
    int entered = 0, left = 0;

private:
    bool m_regrow;
};

TEST(SelectionProcess, RefusedRunsLeaveThePictureAsItWas) {
    const CKivObjImage picture = Noise32(8, 6, 9);
    CKivObjImage rgb(NewDib(8, 6, 24), 0);
    const CKivObjSelection mask = MaskAt(0, 0, 4, 4, std::vector<unsigned char>(16, 255));
    // Corners of a skew target 9 wide and 6 high, unlike the 4 x 4 area that is cut out.
    const POINT corners[4] = {{0, 0}, {9, 0}, {9, 6}, {0, 6}};
    CKivPixelSkew skew(corners);
    CKivPixelRotate rotate(30);
    CKivPixelRotate90 quarter;
    CKivPixelInvert invert(CHANNEL_RGB);
    Probe regrow(true), probe(false);
    const struct {
        const char* name;
        // References, so that nothing is copied into the table. The temporary selections in the
        // list live as long as the array, because brace initialisation binds them directly to this
        // member.
        const CKivObjSelection& mask;
        // The casts in the list are only there to fit this type: the loop copies the image before
        // a run and does not write through the reference.
        CKivObjImage& image;
        POINT at;
        CKivInterfacePixelProcess& process;
    } cases[] = {
        {"24-bit picture", mask, rgb, {0, 0}, invert},
        {"no overlap", mask, const_cast<CKivObjImage&>(picture), {4, 0}, invert},
        {"empty selection", CKivObjSelection(), const_cast<CKivObjImage&>(picture), {0, 0}, invert},
        {"skew re-creates the picture", mask, const_cast<CKivObjImage&>(picture), {0, 0}, skew},
        {"free rotation re-creates the picture", mask, const_cast<CKivObjImage&>(picture), {0, 0}, rotate},
        {"host process grows its copy", mask, const_cast<CKivObjImage&>(picture), {0, 0}, regrow},
        {"quarter turn of a 4 x 3 area",
         MaskAt(0, 3, 4, 3, std::vector<unsigned char>(12, 255)),
         const_cast<CKivObjImage&>(picture),
         {0, 0},
         quarter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKivObjImage image(c.image);
        const std::vector<unsigned char> before = PixelBytes(image);
        EXPECT_EQ(c.mask.SinglePixelProcessProc(c.process, image, c.at, nullptr), 0);
        EXPECT_EQ(PixelBytes(image), before);
    }
    // Entering and leaving stay paired even when the run fails after the process was entered, so a
    // process can release in the second call what it set up in the first.
    EXPECT_EQ(regrow.entered, 1);
    EXPECT_EQ(regrow.left, 1);
    // A run that is refused before the copy calls neither.
    CKivObjImage image(picture);
    EXPECT_EQ(mask.SinglePixelProcessProc(probe, image, POINT{100, 100}, nullptr), 0);
    EXPECT_EQ(probe.entered + probe.left, 0);
}

class CancelAt : public CKivCommonProgress {
public:
    explicit CancelAt(int reports) : m_reports(reports) {}
    void SetProgress(float) override {
        // Cancels at the given report and at every later one. The count starts at 0 and is raised
        // before the comparison, so 2 means the second report.
        if (++m_count >= m_reports) Cancel();
    }

private:
    int m_reports, m_count = 0;
};

TEST(SelectionProcess, CancellationKeepsThePictureOrTheRowsMerged) {
    const CKivObjImage picture = Noise32(6, 4, 3);
    const CKivObjSelection mask = MaskAt(0, 0, 6, 4, std::vector<unsigned char>(24, 255));
    {
        CKivObjImage image(picture);
        CKivPixelInvert invert(CHANNEL_RGB);
        CancelAt cancel(2);
        // The cancellation arrives while the inversion is still working on its copy, so nothing
        // has been merged yet and the picture must be unchanged.
        EXPECT_EQ(mask.SinglePixelProcessProc(invert, image, POINT{0, 0}, &cancel), 0);
        EXPECT_EQ(PixelBytes(image), PixelBytes(picture));
        // The cancelled run must also close the progress steps it opened, or the object could not
        // be used properly afterwards.
        EXPECT_EQ(cancel.OpenSteps(), 0u);
    }
    {
        // A whole-image process reports its own rows first, then the merge: cancelling at
        // the first merged row keeps that row merged and the others as they were.
        CKivObjImage image(picture);
        CKivPixelBlurBox blur(3, true), reference(3, true);
        CKivObjImage blurred(picture);
        ASSERT_EQ(blurred.SinglePixelProcessProc(reference, nullptr), 1);
        // With level 255 everywhere the merge takes the result unchanged, so this finished run
        // must equal the plain blur. That makes the blurred picture a valid source for the merged
        // row expected below.
        ASSERT_EQ(mask.SinglePixelProcessProc(blur, image, POINT{0, 0}, nullptr), 1);
        EXPECT_EQ(PixelBytes(image), PixelBytes(blurred));
        CKivObjImage again(picture);
        CKivPixelBlurBox blur2(3, true);
        struct AfterFirstStep : CKivCommonProgress {
            void SetProgress(float) override {
                // Waiting for the second half lets the blur finish its own reports; a cancellation
                // during those would leave no row merged.
                if (Done() >= 0.5f) Cancel();
            }
        } progress;
        EXPECT_EQ(mask.SinglePixelProcessProc(blur2, again, POINT{0, 0}, &progress), 0);
        const std::vector<unsigned char> got = PixelBytes(again), merged = PixelBytes(blurred),
                                         old = PixelBytes(picture);
        // Four bytes for each of the six pixels. A 32-bit row has no padding, so the first 24
        // bytes are exactly row 0.
        const std::size_t row = 4 * 6;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + row, merged.begin()));
        EXPECT_TRUE(std::equal(got.begin() + row, got.end(), old.begin() + row));
        // The progress reads complete after a cancelled run too, so only the return value 0 tells
        // that it stopped early.
        EXPECT_FLOAT_EQ(progress.Done(), 1.0f);
    }
}

}  // namespace
