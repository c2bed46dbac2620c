// Uses the installed library: inverts a small image through the process driver, then
// inverts it back inside an elliptic selection and draws that selection's outline.
#include <cstdio>
#include <string>

#include <KivImageTransform/KivImageTransform.h>

using namespace KivImageTransform;

namespace {

class Invert : public CKivSinglePixelProcessBase {
public:
    // Changes the first three bytes in place, so in a 32-bit image the alpha byte would stay as it
    // is.
    void ProcessPixel(CKivObjImage*, int, int, unsigned char* pixel) override {
        for (int i = 0; i < 3; ++i) pixel[i] = static_cast<unsigned char>(255 - pixel[i]);
    }
};

}  // namespace

int main() {
    CKivObjImage image(4, 3, 24);
    image.SetPixelData(1, 1, 0x102030);
    Invert invert;
    if (image.SinglePixelProcessProc(invert, nullptr) != 1 || image.GetPixelData(1, 1) != 0xEFDFCF) {
        std::puts("consumer: unexpected result");
        return 1;
    }
    if (std::string(GetVersion()) != KIV_VERSION_STRING) {
        std::puts("consumer: headers and library of different versions");
        return 1;
    }
    // Inside a selection (32 bits): the ellipse's centre is inverted back, its corners
    // are not; the outline has points.
    CKivObjImage picture(8, 8, 32);
    picture.SetPixelData(4, 4, 0x102030);
    picture.SetPixelData(0, 0, 0x102030);
    CKivObjSelection ellipse;
    if (!ellipse.CreateEllipseSelection(0, 0, 8, 8, 0) ||
        ellipse.SinglePixelProcessProc(invert, picture, POINT{0, 0}, nullptr) != 1 ||
        (picture.GetPixelData(4, 4) & 0xFFFFFF) != 0xEFDFCF || picture.GetPixelData(0, 0) != 0x102030) {
        std::puts("consumer: unexpected result inside the selection");
        return 1;
    }
    ellipse.RecalculateEdge(1, true);
    CKivObjGraphics layer(picture.GetImageBits(), POINT{0, 0}, 0), cut;
    if (ellipse.GetEdges().empty() || !cut.CropSelection(layer, ellipse)) {
        std::puts("consumer: no outline or layer");
        return 1;
    }
    std::puts("consumer: ok");
    return 0;
}
