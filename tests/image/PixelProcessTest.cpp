// The process driver, the bases and the progress contract.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"

using namespace kivtest;

namespace {

// Appends the reported values in order and can cancel from inside a report, so a test can both
// check the sequence and stop the work at a chosen point.
class RecordingProgress : public CKivCommonProgress {
public:
    void SetProgress(float f) override {
        reports.push_back(f);
        // The new value is already counted here, so cancelAt = 1 cancels during the first report.
        // A negative cancelAt turns this off.
        if (cancelAt >= 0 && static_cast<int>(reports.size()) == cancelAt) Cancel();
    }
    std::vector<float> reports;
    int cancelAt = -1;
};

// Adds one to blue and records the calls the driver makes.
class CountingProcess : public CKivSinglePixelProcessBase {
public:
    void OnEnterProcess(CKivObjImage*) override { ++enters; }
    void OnLeaveProcess(CKivObjImage*) override { ++leaves; }
    // The pointer handed in must be the address of pixel (x, y) in the image's own storage, as the
    // increment writes straight through it.
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override {
        EXPECT_EQ(pixel, image->GetBits(x, y));
        ++pixel[0];
        ++pixels;
    }
    int enters = 0, leaves = 0, pixels = 0;
};

// On a 3 x 2 image the driver must visit 6 pixels between one enter and one leave call. A value of
// exactly 1 in the last pixel shows that it was visited once.
TEST(PixelProcessDriver, AcceptsTrueColourAndRejectsPaletteImagesUntouched) {
    CKivObjImage rgb(3, 2, 24);
    CountingProcess p;
    EXPECT_EQ(rgb.SinglePixelProcessProc(p, nullptr), 1);
    EXPECT_EQ(p.pixels, 6);
    EXPECT_EQ(p.enters, 1);
    EXPECT_EQ(p.leaves, 1);
    EXPECT_EQ(rgb.GetPixelData(2, 1), 1u);

    CKivObjImage eight(3, 2, 8);
    CountingProcess q;
    // A refused image must return 0 before the enter hook runs, so the sum of the three counters
    // stays 0.
    EXPECT_EQ(eight.SinglePixelProcessProc(q, nullptr), 0);
    EXPECT_EQ(q.enters + q.leaves + q.pixels, 0);
    CKivObjImage empty;
    EXPECT_EQ(empty.SinglePixelProcessProc(q, nullptr), 0);
}

// Reports are fractions cut down to whole hundredths: row 1 of 3 gives 0.33, not 0.3333. With 200
// rows the first report is 1/200, cut to 0.0, and the second is 0.01.
TEST(PixelProcessDriver, ReportsHundredthsPerRow) {
    struct Case {
        int rows;
        std::vector<float> firstReports;
    };
    const Case cases[] = {{3, {0.33f, 0.66f, 1.0f}}, {200, {0.0f, 0.01f}}, {1, {1.0f}}};
    for (const auto& c : cases) {
        CKivObjImage image(2, c.rows, 32);
        CountingProcess p;
        RecordingProgress progress;
        ASSERT_EQ(image.SinglePixelProcessProc(p, &progress), 1);
        // There is one report per row, even where neighbouring rows cut down to the same
        // hundredth.
        ASSERT_EQ(progress.reports.size(), static_cast<size_t>(c.rows));
        for (size_t i = 0; i < c.firstReports.size(); ++i) {
            EXPECT_FLOAT_EQ(progress.reports[i], c.firstReports[i]) << c.rows << " rows, " << i;
        }
        EXPECT_FLOAT_EQ(progress.reports.back(), 1.0f);
    }
}

// The cancel is raised in the report that follows row 0, so that row keeps its change and rows 1
// to 9 stay 0. The return value is 0, yet the leave hook must still run.
TEST(PixelProcessDriver, CancelStopsAfterTheReportedRowAndStillLeaves) {
    CKivObjImage image(4, 10, 24);
    CountingProcess p;
    RecordingProgress progress;
    progress.cancelAt = 1;
    EXPECT_EQ(image.SinglePixelProcessProc(p, &progress), 0);
    EXPECT_EQ(p.leaves, 1);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(image.GetPixelData(0, y), y == 0 ? 1u : 0u) << y;
}

class WholeImage : public CKivPixelWholeImageBase {
public:
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress*) override {
        // The backup has to be ready before this call and must own separate pixels; sharing the
        // image's storage would lose the original on the first write.
        sawBackup = m_backup.IsValidImage() && m_backup.GetImageBits() != image->GetImageBits();
        return result;
    }
    void OnLeaveProcess(CKivObjImage*) override { ++leaves; }
    int result = 7;
    bool sawBackup = false;
    int leaves = 0;
};

TEST(PixelProcessDriver, WholeImageResultPassesThrough) {
    CKivObjImage image(2, 2, 32);
    WholeImage p;
    RecordingProgress progress;
    EXPECT_EQ(image.SinglePixelProcessProc(p, &progress), 7);
    EXPECT_TRUE(p.sawBackup);
    EXPECT_EQ(p.leaves, 1);
    EXPECT_TRUE(progress.reports.empty());  // the driver reports nothing itself
    // A result of 0 has to come back as 0 too, so the driver may not replace it with its own
    // success value.
    p.result = 0;
    EXPECT_EQ(image.SinglePixelProcessProc(p, &progress), 0);
}

// Replaces each pixel by the backup's pixel to its right (wrapping).
class ShiftLeft : public CKivPixelBackupProcess {
public:
    // Reading the backup matters because of the wrap: in 7 8 9 the last pixel needs the original
    // 7, but column 0 of the image may already hold 8.
    void ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) override {
        const int sx = (x + 1) % image->Width();
        const unsigned char* src = m_backup.GetBits(sx, y);
        for (int i = 0; i < 3; ++i) pixel[i] = src[i];
    }
};

// One process object runs on two images of different widths. A backup kept from the first run
// would be 2 wide and hold the wrong pixels for the second.
TEST(PixelProcessBases, BackupIsTakenAtEveryRun) {
    CKivObjImage first = ImageFromRows(2, 24, {{1, 1, 1, 2, 2, 2}});
    CKivObjImage second = ImageFromRows(3, 24, {{7, 7, 7, 8, 8, 8, 9, 9, 9}});
    ShiftLeft p;
    ASSERT_EQ(first.SinglePixelProcessProc(p, nullptr), 1);
    EXPECT_EQ(first.GetBits(0)[0], 2);
    ASSERT_EQ(second.SinglePixelProcessProc(p, nullptr), 1);
    EXPECT_EQ(second.GetBits(0)[0], 8);
    // Byte 6 starts the third pixel, which wraps round to column 0 of the backup and gets 7.
    EXPECT_EQ(second.GetBits(0)[6], 7);
    EXPECT_EQ(p.m_backup.Width(), 3);
}

class SetTo255 : public CKivSinglePixelProcessBase {
public:
    // Writes four bytes, so it needs a four-byte pixel such as the array in the test below.
    void ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) override {
        for (int i = 0; i < 4; ++i) pixel[i] = 255;
    }
};

TEST(PixelProcessBases, SelectedPixelBlendsByLevel) {
    struct Case {
        unsigned char level, old, expected;
    };
    // The expected values fit (old * (255 - level) + 255 * level) / 255. For level 254 over 10
    // that is (10 + 64770) / 255, which gives 254.
    const Case cases[] = {{0, 0, 0}, {255, 0, 255}, {128, 0, 128}, {1, 0, 1}, {254, 10, 254}};
    for (const auto& c : cases) {
        SetTo255 p;
        unsigned char pixel[4] = {c.old, c.old, c.old, c.old};
        p.ProcessSelectedPixel(nullptr, 0, 0, pixel, c.level);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel[i], c.expected) << int(c.level);
    }
}

// Plain processing takes 24 and 32 bits, while work on a selection takes 32 bits only. A null
// image is refused.
TEST(PixelProcessBases, DepthRules) {
    CountingProcess p;
    const int depths[] = {1, 4, 8, 16, 24, 32};
    for (int bits : depths) {
        CKivObjImage image(2, 2, bits);
        EXPECT_EQ(p.ValidateColorBits(&image), bits >= 24) << bits;
        EXPECT_EQ(p.ValidateColorBits_Selection(&image), bits == 32) << bits;
    }
    EXPECT_FALSE(p.ValidateColorBits(nullptr));
}

// A LUT that adds 10 (wrapping to the low byte).
class AddTen : public CKivPixelLUTRoutine {
public:
    // Names the class whose per-pixel rule the row path stands for. A derived class inherits this
    // value, but its own dynamic type differs from it.
    explicit AddTen(IMAGE_CHANNEL c) : CKivPixelLUTRoutine(c) { m_rowOwner = &typeid(AddTen); }
    int InitLUTtable(int v) override { return v + 10; }
};

// A host class that derives from a library LUT and changes the per-pixel rule.
class HostAddTen : public AddTen {
public:
    HostAddTen() : AddTen(CHANNEL_RGB) {}
    void ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) override { pixel[0] = 1; }
};

TEST(PixelProcessBases, LutChannelsAndRowPathGiveThePerPixelBytes) {
    CKivObjImage image = ImageFromRows(2, 32, {{250, 20, 30, 40, 1, 2, 3, 4}});
    // The OR of two enumerators is an int, so it has to be cast back to the enum type.
    AddTen p(static_cast<IMAGE_CHANNEL>(CHANNEL_RED | CHANNEL_BLUE));
    ASSERT_NE(FindRowPath(p), nullptr);
    ASSERT_EQ(image.SinglePixelProcessProc(p, nullptr), 1);
    // Bytes 0 and 2 of a pixel are blue and red and gain 10; green and the fourth byte stay as
    // they were.
    const unsigned char expected[8] = {4, 20, 40, 40, 11, 2, 13, 4};  // 260 keeps its low byte
    EXPECT_EQ(0, std::memcmp(image.GetBits(0), expected, 8));

    CKivObjImage host = ImageFromRows(1, 24, {{5, 5, 5}});
    HostAddTen h;
    EXPECT_EQ(FindRowPath(h), nullptr);
    ASSERT_EQ(host.SinglePixelProcessProc(h, nullptr), 1);
    EXPECT_EQ(host.GetBits(0)[0], 1);
    // The row path would have turned this 5 into 15.
    EXPECT_EQ(host.GetBits(0)[1], 5);
}

// A step's share is multiplied by the shares of the steps around it, so 0.5 inside 0.5 is worth
// 0.25 of the whole.
TEST(Progress, NestedStepsScaleTheirShares) {
    RecordingProgress progress;
    progress.BeginStep(0.5f);
    EXPECT_FLOAT_EQ(progress.StepScale(), 0.5f);
    progress.BeginStep(0.5f);
    EXPECT_FLOAT_EQ(progress.StepScale(), 0.25f);
    progress.EndStep();
    EXPECT_FLOAT_EQ(progress.Done(), 0.25f);
    progress.EndStep();
    // The outer half is done; its nested quarter is not counted a second time.
    EXPECT_FLOAT_EQ(progress.Done(), 0.5f);
    EXPECT_EQ(progress.OpenSteps(), 0u);
    // With no step open, 0.5 is again a share of the whole, and the two halves add up to 1.
    progress.BeginStep(0.5f);
    progress.EndStep();
    EXPECT_FLOAT_EQ(progress.Done(), 1.0f);
}

}  // namespace
