// Small processes registered only in the test program, so that the commands can
// be exercised whatever the library's own processes are.
#include <csignal>

#include "Registry.h"

namespace {

using namespace KivImageTransform;
using kivimg::Param;
using kivimg::ParamValues;
using kivimg::ProcessEntry;

// XORs blue, green and red with `mask`.
class CTestInvert : public CKivSinglePixelProcessBase {
public:
    explicit CTestInvert(int mask) : m_mask(static_cast<unsigned char>(mask)) {}
    void ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) override {
        for (int i = 0; i < 3; ++i) pixel[i] ^= m_mask;
    }
    unsigned char m_mask;
};

// Accepts only 8-bit images and leaves them as they are.
class CTestGreyOnly : public CKivSinglePixelProcessBase {
public:
    bool ValidateColorBits(const CKivObjImage* image) override {
        return image->IsValidImage() && image->ColorBits() == 8;
    }
};

// Presses Ctrl-C while it processes the first pixel.
class CTestInterrupt : public CKivSinglePixelProcessBase {
public:
    void ProcessPixel(CKivObjImage*, int x, int y, unsigned char*) override {
        if (x == 0 && y == 0) std::raise(SIGINT);
    }
};

}  // namespace

KIVIMG_REGISTER(test_invert) {
    return ProcessEntry{
        "test-invert",
        "Inverts the colour channels",
        {Param::Int("mask", 255, 0, 255, "bits to flip")},
        [](const ParamValues& v) { return std::make_unique<CTestInvert>(static_cast<int>(v.Int("mask"))); }};
}

KIVIMG_REGISTER(test_grey_only) {
    return ProcessEntry{"test-grey-only", "Accepts grey pictures only", {}, [](const ParamValues&) {
                            return std::make_unique<CTestGreyOnly>();
                        }};
}

KIVIMG_REGISTER(test_same_size) {
    ProcessEntry e{"test-same-size",
                   "Needs a second picture of the same size",
                   {Param::Image("other", "second picture"), Param::Channels()},
                   [](const ParamValues&) { return std::make_unique<CTestInvert>(0); }};
    e.accepts = [](const ParamValues& v, const CKivObjImage& image) {
        const CKivObjImage& other = v.Image("other");
        return other.Width() == image.Width() && other.Height() == image.Height();
    };
    return e;
}

KIVIMG_REGISTER(test_interrupt) {
    ProcessEntry e{"test-interrupt", "Simulates Ctrl-C during the run", {}, [](const ParamValues&) {
                       return std::make_unique<CTestInterrupt>();
                   }};
    e.notInDemo = "it stops the run as Ctrl-C would";
    return e;
}
