// The GIF reader: any file is read into frames that fit the model (indices of the
// rectangle's size, each with a colour unless it is the transparent one) or refused
// with one line; the frames are composed, written again and read back with the same
// indices, tables and composed screens. One picture of the file is read as well.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzPictures.h"
#include "GifFile.h"

namespace {

using kivimg::GifAnimation;
using kivimg::GifFrame;

void CheckFrameModel(const kivimg::GifScreen& screen, const GifFrame& f) {
    KIV_FUZZ_CHECK(f.width > 0 && f.height > 0 && f.left >= 0 && f.top >= 0);
    KIV_FUZZ_CHECK(f.indices.size() == static_cast<std::size_t>(f.width) * f.height);
    KIV_FUZZ_CHECK(f.transparent >= -1 && f.transparent <= 255);
    KIV_FUZZ_CHECK(f.disposal >= 0 && f.disposal <= 3 && f.delay >= 0);
    const std::size_t entries = kivimg::GifFrameTable(screen, f).size();
    for (const unsigned char i : f.indices) KIV_FUZZ_CHECK(i < entries || i == f.transparent);
}

bool SameColours(const std::vector<KivImageTransform::RGBQUAD>& a,
                 const std::vector<KivImageTransform::RGBQUAD>& b) {
    if (a.size() > b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].rgbBlue != b[i].rgbBlue || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbRed != b[i].rgbRed)
            return false;
    return true;
}

// Every composed screen, as BGRA bytes.
std::vector<std::vector<unsigned char>> Composed(const GifAnimation& a) {
    kivimg::GifComposer composer;
    KIV_FUZZ_CHECK(composer.Start(a.screen));
    std::vector<std::vector<unsigned char>> screens;
    for (const GifFrame& f : a.frames) {
        KIV_FUZZ_CHECK(composer.Add(f));
        const auto& p = composer.Picture();
        KIV_FUZZ_CHECK(p.Width() == a.screen.width && p.Height() == a.screen.height && p.ColorBits() == 32);
        std::vector<unsigned char> bytes;
        for (int y = 0; y < p.Height(); ++y)
            bytes.insert(bytes.end(), p.GetBits(y), p.GetBits(y) + static_cast<std::size_t>(p.Width()) * 4);
        screens.push_back(std::move(bytes));
    }
    return screens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GifAnimation a;
    std::string error;
    if (!kivimg::DecodeGif(data, size, a, error)) {
        kivfuzz::CheckRefusal(error);
        KivImageTransform::CKivObjImage picture;
        std::string again;
        KIV_FUZZ_CHECK(!kivimg::DecodeGifPicture(data, size, 0, picture, again));
        kivfuzz::CheckRefusal(again);
        return 0;
    }
    KIV_FUZZ_CHECK(a.screen.width > 0 && a.screen.height > 0 && !a.frames.empty());
    for (const GifFrame& f : a.frames) CheckFrameModel(a.screen, f);
    // A few bytes can declare a screen of millions of pixels; composing every frame of
    // such a file costs more than it finds, so the round trip is left to smaller ones.
    if (std::int64_t{a.screen.width} * a.screen.height * static_cast<std::int64_t>(a.frames.size()) >
        (1 << 16))
        return 0;
    const auto screens = Composed(a);

    KivImageTransform::CKivObjImage picture;
    KIV_FUZZ_CHECK(kivimg::DecodeGifPicture(data, size, 0, picture, error));
    kivfuzz::CheckPictureModel(picture);
    KIV_FUZZ_CHECK(picture.Width() == a.screen.width && picture.Height() == a.screen.height);

    std::vector<unsigned char> file;
    KIV_FUZZ_CHECK(kivimg::EncodeGif(a, file, error));
    GifAnimation back;
    KIV_FUZZ_CHECK(kivimg::DecodeGif(file.data(), file.size(), back, error));
    KIV_FUZZ_CHECK(back.screen.width == a.screen.width && back.screen.height == a.screen.height);
    KIV_FUZZ_CHECK(back.frames.size() == a.frames.size());
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        const GifFrame &f = a.frames[i], &g = back.frames[i];
        KIV_FUZZ_CHECK(f.left == g.left && f.top == g.top && f.width == g.width && f.height == g.height);
        KIV_FUZZ_CHECK(f.indices == g.indices && f.transparent == g.transparent);
        KIV_FUZZ_CHECK(f.disposal == g.disposal && f.delay == g.delay);
        // The stored table may be padded to a power of two; the colours used stay.
        KIV_FUZZ_CHECK(
            SameColours(kivimg::GifFrameTable(a.screen, f), kivimg::GifFrameTable(back.screen, g)));
    }
    KIV_FUZZ_CHECK(Composed(back) == screens);
    return 0;
}
