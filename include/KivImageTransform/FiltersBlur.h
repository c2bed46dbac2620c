// Whole-image blurs: box, recursive Gaussian, spin, zoom and motion blurs, and the
// Gaussian blurs of the alpha channel and of 8-bit grey images.
#pragma once

#include <vector>

#include "PixelProcess.h"

namespace KivImageTransform {

// Direction of CPixelBlurMotion.
enum DIRECT_SYS {
    DIRECT_TO_RIGHT = 3,  // travels from the left edge to the right
    DIRECT_TO_LEFT = 4,   // travels from the right edge to the left
};

// Average over a size x size box with alpha weighting, by running window sums.
class KIV_API CKivPixelBlurBox : public CKivPixelWholeImageBase {
public:
    CKivPixelBlurBox(int size, bool replicateEdges);

    void OnEnterProcess(CKivObjImage* image) override;
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;

    int GetSize() const { return m_size; }

    int m_size;
    bool m_bReplicateEdges;

private:
    // Adds the pixel entering the window and removes the one leaving it.
    void in_UpdateSum(int& red, int& green, int& blue, int& alpha, const unsigned char* entering,
                      const unsigned char* leaving);
    // Writes the window average from the sums.
    void in_SetPixel(int red, int green, int blue, int alpha, unsigned char* pixel);
    template <typename Sum>
    int BlurRows(CKivObjImage* image, CKivCommonProgress* progress);
    // Rows first ... last - 1 with `column` as room for the column sums; reports each
    // row to `progress` (when not null) and returns 0 when the host cancels.
    template <typename Sum>
    int BlurBand(CKivObjImage* image, int first, int last, Sum* column, CKivCommonProgress* progress);

    // Per-run values set by ProcessWholeImage.
    bool m_bRunAlpha = false;
    int m_runArea = 1;
};

// Recursive (fourth-order IIR) approximation of a Gaussian blur, rows then columns.
class KIV_API CKivPixelBlurGaussIIR : public CKivPixelWholeImageBase {
public:
    CKivPixelBlurGaussIIR(int horizontalRadius, int verticalRadius);

    void OnEnterProcess(CKivObjImage* image) override;
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;

    int m_horizontalRadius;
    int m_verticalRadius;

private:
    // Coefficients of the fourth-order recursion for a deviation: numerators and
    // denominators of the causal (P) and anti-causal (M) parts and their edge terms.
    static void find_constants(double* nP, double* nM, double* dP, double* dM, double* bdP, double* bdM,
                               double deviation);
    // Filters every row, or every column, in place.
    int GaussIIRBlurImage(CKivObjImage* image, int radius, bool columns, CKivCommonProgress* progress);
};

// Spin blur around the image centre over the given angle.
class KIV_API CKivPixelBlurRadial : public CKivPixelWholeImageBase {
public:
    explicit CKivPixelBlurRadial(int angle);

    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;

    int m_angle;
};

// Zoom blur towards the image centre.
class KIV_API CKivPixelBlurZoom : public CKivPixelWholeImageBase {
public:
    explicit CKivPixelBlurZoom(int samples);

    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;

    int m_samples;
};

// Horizontal motion blur with a sliding window of `length` pixels.
class KIV_API CPixelBlurMotion : public CKivPixelWholeImageBase {
public:
    CPixelBlurMotion(int length, DIRECT_SYS direction);

    void OnEnterProcess(CKivObjImage* image) override;
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;

    int GetLength() const { return m_length; }

    DIRECT_SYS m_direction;
    int m_length;
};

// Gaussian blur of the alpha bytes of a 32-bit image; colour is kept.
class KIV_API CKivGaussianBlurAlphaChannel : public CKivSinglePixelProcessBase {
public:
    explicit CKivGaussianBlurAlphaChannel(double deviation);

    bool ValidateColorBits(const CKivObjImage* image) override;
    PROCESS_TYPE QueryProcessType() override { return PT_WHOLE_IMAGE; }
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;

    double m_deviation;

private:
    std::vector<int> MakeCurve(double deviation, int& halfWidth);
    void RunLengthEncode(const unsigned char* line, int* runs, int length);
    // Blurs one line of alpha values in place with the kernel's prefix sums.
    void BlurLine(unsigned char* line, int* runs, int length, const std::vector<long long>& sums,
                  int halfWidth);
};

// Separable Gaussian blur of an 8-bit grey image.
class KIV_API CKivGaussianBlurGrayImg : public CKivSinglePixelProcessBase {
public:
    explicit CKivGaussianBlurGrayImg(int radius);

    bool ValidateColorBits(const CKivObjImage* image) override;
    PROCESS_TYPE QueryProcessType() override { return PT_WHOLE_IMAGE; }
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override;

    int m_radius;

protected:
    std::vector<int> GaussianCurve();
    // The curve's taps no farther than `reach` from the centre.
    std::vector<int> GaussianCurve(int reach);
};

}  // namespace KivImageTransform
