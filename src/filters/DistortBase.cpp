// The distortion base: source copy, shared inverse-mapping step and the sampler.
#include "filters/DistortRow.h"
#include "filters/DistortSize.h"
#include "image/BlockOps.h"

namespace KivImageTransform {

void SampleBilinear(double fx, double fy, const unsigned char* a, const unsigned char* b,
                    const unsigned char* c, const unsigned char* d, bool alphaMode, unsigned char* result) {
    distort::Sample(fx, fy, a, b, c, d, alphaMode, result);
}

bool CKivPixelBilinearDistord::ValidateColorBits(const CKivObjImage* image) {
    // The sampler blends a 2 x 2 neighbourhood, hence the minimum size: at width 2 the clamp stops
    // sx at 0.9, so columns 0 and 1 are both read inside the source.
    return image && image->IsValidImage() && image->ColorBits() > 24 && image->Width() >= 2 &&
           image->Height() >= 2;
}

void CKivPixelBilinearDistord::OnEnterProcess(CKivObjImage* image) {
    // Pixels are overwritten in place while later ones still sample the source, so the run needs
    // its own copy.
    if (image && image->IsValidImage()) m_bEnterFailed = !blocks::CopyInBands(m_backup, *image);
}

void CKivPixelBilinearDistord::SampleSource(const CKivObjImage* image, double sx, double sy,
                                            unsigned char* pixel) const {
    distort::SourceView view;
    // If the view cannot be opened, the pixel keeps its bytes.
    if (image && pixel && view.Open(m_backup, *image)) view.SampleInto(sx, sy, pixel);
}

void CKivPixelBilinearDistord::ProcessPixel(CKivObjImage* image, int x, int y, unsigned char* pixel) {
    double sx, sy;
    // A position the mapping rejects leaves the target pixel as it was, which is 0 where the image
    // was re-created zero-filled.
    if (calc_undistorted_coord(x, y, sx, sy)) SampleSource(image, sx, sy, pixel);
}

void CKivPixelBilinearDistord::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) {
    if (!image) return;
    const int step = image->ColorBits() / 8;
    for (int x = 0; x < width; ++x, row += step) ProcessPixel(image, x, y, row);
}

bool ProcessKeepsImageSize(CKivInterfacePixelProcess& process) {
    const auto* distortion = dynamic_cast<const CKivPixelBilinearDistord*>(&process);
    // The pointer cast yields null for a process that is not a distortion, and that counts as
    // keeping the size.
    return !distortion || distortion->KeepsImageSize();
}

}  // namespace KivImageTransform
