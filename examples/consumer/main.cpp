// Uses the installed library: inverts a small image through the process driver.
#include <cstdio>
#include <string>

#include <KivImageTransform/KivImageTransform.h>

using namespace KivImageTransform;

namespace {

class Invert : public CKivSinglePixelProcessBase {
public:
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
    std::puts("consumer: ok");
    return 0;
}
