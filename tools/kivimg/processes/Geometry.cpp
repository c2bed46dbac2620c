// Geometry and channel filters.
#include "Registry.h"

namespace kivimg {

namespace {

// Splits out one channel and makes it the result: the library writes the channel
// into its own image, which replaces the picture when the run ends.
class SplitOneChannel : public CKivPixelSpliteChannelRGB {
public:
    // Exactly one of the three pointers is set for channels 0, 1 and 2; channel 1 passes null,
    // &m_out, null. The base is built before m_out, so what it receives here is just an address:
    // its constructor may keep it but must not use the image yet.
    explicit SplitOneChannel(int channel)
        : CKivPixelSpliteChannelRGB(channel == 0 ? &m_out : nullptr, channel == 1 ? &m_out : nullptr,
                                    channel == 2 ? &m_out : nullptr) {}
    // Once the run is over the channel takes the place of the picture. If the run produced no
    // channel, m_out is still invalid and the picture stays as it was.
    void OnLeaveProcess(CKivObjImage* image) override {
        if (m_out.IsValidImage()) image->Transfer(m_out);
    }

private:
    // The base holds the address of this member, so the object must stay where it was built. A
    // copied or moved one would still point into the old object; make_unique builds it in place.
    CKivObjImage m_out;
};

// A loaded channel picture as the 8-bit image the combination needs.
CKivObjImage* AsChannel(CKivObjImage& image) {
    // Converts the loaded picture itself, not a copy, and skips pictures that are already 8-bit.
    // An invalid image is left alone and still passed on. The result points at the caller's image,
    // which must outlive its use.
    if (image.IsValidImage() && image.ColorBits() != 8) image.GrayScale();
    return &image;
}

}  // namespace

KIVIMG_REGISTER(flip) {
    return ProcessEntry{"flip",
                        "Turns the picture upside down (vertical flip)",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelFlip>(); },
                        nullptr};
}

KIVIMG_REGISTER(mirror) {
    return ProcessEntry{"mirror",
                        "Mirrors the picture left to right",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelMirror>(); },
                        nullptr};
}

// Width and height change places: a 640 x 480 picture becomes 480 x 640.
KIVIMG_REGISTER(rotate_90) {
    return ProcessEntry{"rotate-90",
                        "A quarter turn clockwise",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelRotate90>(); },
                        nullptr};
}

// The same result as flip followed by mirror, in either order; the size stays as it is.
KIVIMG_REGISTER(rotate_180) {
    return ProcessEntry{"rotate-180",
                        "A half turn",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelRotate180>(); },
                        nullptr};
}

// Three clockwise quarter turns, so width and height change places here as well.
KIVIMG_REGISTER(rotate_270) {
    return ProcessEntry{"rotate-270",
                        "A quarter turn counter-clockwise",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelRotate270>(); },
                        nullptr};
}

KIVIMG_REGISTER(shift) {
    return ProcessEntry{
        "shift",
        "Shifts every row left or right by a random amount",
        {Param::Int("max-shift", 10, 0, 10000, "largest shift in pixels"), Param::ClockSeed()},
        [](const ParamValues& v) {
            // The process is built first and the seed set afterwards, directly before the return.
            // Nothing the constructor might draw can then use up numbers from the seeded sequence,
            // and the same seed gives the same row shifts.
            auto process = std::make_unique<CKivPixelShift>(static_cast<int>(v.Int("max-shift")));
            SeedFromValues(v);
            return process;
        },
        nullptr};
}

// The position in the enum is the channel number that SplitOneChannel compares with: red 0, green
// 1, blue 2. The order of the names must not change on its own.
KIVIMG_REGISTER(split_channel) {
    return ProcessEntry{
        "split-channel",
        "Replaces the picture by one colour channel as grey",
        {Param::Enum("channel", {"red", "green", "blue"}, "red", "channel to keep")},
        [](const ParamValues& v) { return std::make_unique<SplitOneChannel>(v.Enum("channel")); },
        nullptr};
}

KIVIMG_REGISTER(combine_channels) {
    ProcessEntry entry{"combine-channels",
                       "Builds an opaque picture from three channel pictures",
                       {Param::Image("red", "picture giving the red channel (made grey if needed)"),
                        Param::Image("green", "picture giving the green channel"),
                        Param::Image("blue", "picture giving the blue channel")},
                       [](const ParamValues& v) {
                           // The arguments go in the order red, green, blue. They are pointers to
                           // the pictures held by the parameter values, converted in place by
                           // AsChannel, so those values have to stay alive as long as the process
                           // uses them.
                           return std::make_unique<CKivPixelCombineChannelRGB>(AsChannel(v.Image("red")),
                                                                               AsChannel(v.Image("green")),
                                                                               AsChannel(v.Image("blue")));
                       },
                       nullptr};
    entry.notInDemo = "it takes three channel pictures";
    return entry;
}

KIVIMG_REGISTER(convert_to_16bit) {
    return ProcessEntry{"convert-to-16bit",
                        "Converts the picture to 16-bit 5-5-5",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelConvertTo16Bit>(); },
                        nullptr};
}

KIVIMG_REGISTER(convert_to_8bit_gray) {
    return ProcessEntry{"convert-to-8bit-gray",
                        "Converts to 8-bit grey levels (colour table left zero)",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelConvertTo8BitGray>(); },
                        nullptr};
}

KIVIMG_REGISTER(grayscale) {
    return ProcessEntry{"grayscale",
                        "Replaces each colour by its luminance",
                        {},
                        [](const ParamValues&) { return std::make_unique<CKivPixelGrayscale>(); },
                        nullptr};
}

KIVIMG_REGISTER(transparency) {
    return ProcessEntry{
        "transparency",
        "Lowers alpha by an amount (negative raises it; 32-bit images)",
        {Param::Int("amount", 128, -255, 255, "alpha levels of 0 ... 255 taken away; negative adds them")},
        [](const ParamValues& v) {
            // The sign is that of a subtraction: 128 takes alpha 255 down to 127, while -128
            // raises 0 to 128. The range of 255 either way is enough to go from one end of the
            // scale to the other.
            return std::make_unique<CKivPixelTransparency>(static_cast<int>(v.Int("amount")));
        },
        nullptr};
}

KIVIMG_REGISTER(combine_color) {
    return ProcessEntry{
        "combine-color",
        "Composites a translucent colour over every pixel (32-bit images)",
        {Param::Colour("colour", "FF8000", "colour laid over the picture"),
         Param::Int("alpha", 128, 0, 255, "opacity of the colour, 0 (none) ... 255 (opaque)")},
        [](const ParamValues& v) {
            // The colour is packed as RRGGBB with blue in the low byte.
            const unsigned long rgb = v.Rgb("colour");
            // RGBQUAD lists its bytes as blue, green, red and reserved, so the value is taken
            // apart from the low end. FF8000 gives blue 00, green 80 and red FF. The fourth byte
            // carries the opacity, and the declared range of 0 to 255 keeps the cast to BYTE from
            // cutting anything off.
            return std::make_unique<CKivPixelCombineColor>(
                RGBQUAD{static_cast<BYTE>(rgb & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF),
                        static_cast<BYTE>((rgb >> 16) & 0xFF), static_cast<BYTE>(v.Int("alpha"))});
        },
        nullptr};
}

}  // namespace kivimg
