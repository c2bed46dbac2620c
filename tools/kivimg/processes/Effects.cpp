// Whole-image effects.
#include <cstdio>
#include <string>
#include <utility>

#include "ImageFile.h"
#include "SecondPicture.h"

namespace kivimg {

namespace {

// Registers the shadow, bevel, soft edge, brush, tile, knockout and text export processes.
// Factories read the parsed values, with whole numbers narrowed through this helper, and build
// library processes or small subclasses of them. Two subclasses keep something the library class
// needs in a private base, which is built before the library base that uses it. Another adds a
// grey palette when the run ends. The text export writes to a replacement file that is committed
// after a successful run, and it refuses an empty path.
int IntOf(const ParamValues& v, const std::string& name) { return static_cast<int>(v.Int(name)); }

// The knockout reads the alpha of a 32-bit picture of the same size; a picture
// without alpha is widened to 32 bits (fully opaque).
class ToolKnockout : private HeldPicture, public CKivPixelKnockout {
public:
    // Bases are built in the order of the class line, so the held picture exists by the time the
    // knockout base receives it. As an ordinary member it would be built after both bases, and the
    // knockout would get an image that does not exist yet. The private base must therefore stay
    // first.
    explicit ToolKnockout(const CKivObjImage& knock)
        : HeldPicture{TrueColourCopy(knock)}, CKivPixelKnockout(held) {}
};

// Wraps the file in a struct so that it can serve as a first base, for the same reason as the held
// picture above.
struct HeldReplacement {
    ReplacementFile text;
};

// The export opens its text file as soon as it is built, before the picture is
// checked. It writes to a file beside the one asked for, which replaces it only when a
// run completes: a refused, failed or interrupted run leaves the old file (or none).
class ToolExportAscII : private HeldReplacement, public CKivPixelExportAscII {
public:
    // The library base is given the path of the stand-by file, not the one the user asked for.
    // Destruction runs the other way round: the library base goes first and lets go of its open
    // file before the replacement object is destroyed.
    explicit ToolExportAscII(const std::string& path)
        : HeldReplacement{ReplacementFile(path)}, CKivPixelExportAscII(text.Path().c_str()) {}
    int ProcessWholeImage(CKivObjImage* image, CKivCommonProgress* progress) override {
        // A failed run leaves before Commit, so the file that was asked for is not touched.
        if (!CKivPixelExportAscII::ProcessWholeImage(image, progress)) return 0;
        m_file.reset();  // closed before it takes the name
        std::string error;
        // The run counts as successful only if the file also took its final name; otherwise it
        // returns 0 although the characters were written.
        return text.Commit(error) ? 1 : 0;
    }
};

}  // namespace

KIVIMG_REGISTER(drop_shadow) {
    return ProcessEntry{
        "drop-shadow",
        "Enlarges the picture to hold a blurred shadow of it, offset underneath",
        {Param::Int("blur", 5, 2, 256, "size of the blur box in pixels: how soft the shadow is"),
         Param::Colour("colour", "4B4B4B", "shadow colour"),
         Param::Int("opacity", 75, 1, 100, "shadow opacity in percent"),
         Param::Int("offset-x", 5, -4096, 4096, "shadow offset to the right in pixels"),
         Param::Int("offset-y", 5, -4096, 4096, "shadow offset downwards in pixels")},
        [](const ParamValues& v) {
            SHADOWDATA data;
            data.nBlurSize = IntOf(v, "blur");
            // The mask keeps the 24 colour bits and the top byte is set to FF, so 4B4B4B becomes
            // FF4B4B4B. The strength of the shadow travels separately in nOpacity, not in this
            // byte.
            data.crShadow = static_cast<DWORD>(0xFF000000u | (v.Rgb("colour") & 0xFFFFFFu));
            data.nOpacity = IntOf(v, "opacity");
            data.nOffsetX = IntOf(v, "offset-x");
            data.nOffsetY = IntOf(v, "offset-y");
            return std::make_unique<CKivPixelAddShadow>(data);
        },
        nullptr};
}

KIVIMG_REGISTER(inner_bevel) {
    return ProcessEntry{
        "inner-bevel",
        "Lightens the top and left border and darkens the bottom and right",
        {Param::Int("width", 8, 1, 4096, "bevel width in pixels"),
         Param::Int("blur", 5, 2, 256, "size of the blur box in pixels that softens the bevel")},
        [](const ParamValues& v) {
            return std::make_unique<CKivPixelInnerBevel>(IntOf(v, "width"), IntOf(v, "blur"));
        },
        nullptr};
}

KIVIMG_REGISTER(smooth_edge) {
    return ProcessEntry{
        "smooth-edge",
        "Softens the alpha edge of the picture with a round halo",
        {Param::Int("radius", 3, 1, 256, "width of the softened band in pixels")},
        [](const ParamValues& v) { return std::make_unique<CKivPixelSmoothEdge>(IntOf(v, "radius")); },
        nullptr};
}

// The brush as a picture: its values are shown as grey levels.
class ToolHalo : public CKivPixelSmoothEdge::CKivPixelCreateHalo {
public:
    using CKivPixelCreateHalo::CKivPixelCreateHalo;
    // The base goes first because the brush has to be in place before it gets a palette; a palette
    // set earlier would land on the old picture.
    void OnLeaveProcess(CKivObjImage* image) override {
        CKivPixelCreateHalo::OnLeaveProcess(image);
        // The image may be null or hold nothing, for instance after a run that failed, and then
        // there is nothing to give a palette to.
        if (image && image->IsValidImage()) image->SetGrayPalette();
    }
};

KIVIMG_REGISTER(halo) {
    ProcessEntry entry{
        "halo",
        "Replaces the picture with an 8-bit round brush of side 2 x radius + 1 whose value runs from inner "
        "at the centre to outer at the radius",
        {Param::Real("radius", 16, 0, 4096, "radius of the brush in pixels"),
         Param::Int("inner", 255, 0, 255, "value at the centre"),
         Param::Int("outer", 0, 0, 255, "value at the radius and beyond"),
         Param::Int("centre-x", 16, -65536, 65536, "column of the centre in the brush"),
         Param::Int("centre-y", 16, -65536, 65536, "row of the centre in the brush")},
        [](const ParamValues& v) {
            // The default radius 16 makes a side of 2 x 16 + 1 = 33, with columns 0 to 32, so the
            // default centre 16, 16 is the exact middle. The centre does not follow the radius:
            // with radius 8 the side is 17, and column 16 is the last one, so the centre options
            // should be given along with a new radius.
            return std::make_unique<ToolHalo>(v.Real("radius"), IntOf(v, "inner"), IntOf(v, "outer"),
                                              IntOf(v, "centre-x"), IntOf(v, "centre-y"));
        },
        nullptr};
    entry.notInDemo = "it replaces the picture with a brush of its own";
    return entry;
}

KIVIMG_REGISTER(glass_tile) {
    return ProcessEntry{"glass-tile",
                        "A wall of glass blocks: each tile shows its centre at half size",
                        {Param::Int("width", 20, 2, 4096, "tile width in pixels"),
                         Param::Int("height", 20, 2, 4096, "tile height in pixels")},
                        [](const ParamValues& v) {
                            return std::make_unique<CKivPixelGlasstile>(IntOf(v, "width"),
                                                                        IntOf(v, "height"));
                        },
                        nullptr};
}

KIVIMG_REGISTER(knockout) {
    return ProcessEntry{"knockout",
                        "Removes the alpha where a second picture of the same size is opaque",
                        {Param::Image("knock", "picture of the same size whose alpha is cut out")},
                        [](const ParamValues& v) { return std::make_unique<ToolKnockout>(v.Image("knock")); },
                        nullptr};
}

KIVIMG_REGISTER(export_ascii) {
    ProcessEntry entry{"export-ascii",
                       "Writes the picture as a text file of characters (the picture is kept)",
                       {Param::Text("text", "", "path of the text file to write")},
                       [](const ParamValues& v) { return std::make_unique<ToolExportAscII>(v.Text("text")); },
                       nullptr};
    entry.notInDemo = "it writes a text file of its own (see the ascii command)";
    // Names the parameter that holds the output path, so it must match the "text" of the parameter
    // list.
    entry.writesFile = "text";
    entry.exampleOptions = "--text photo.txt";
    // The default path is empty, so in practice the option is required. The check matters because
    // the process opens its file while it is being built, not when it runs. An empty result means
    // no objection.
    entry.refuses = [](const ParamValues& v) {
        return v.Text("text").empty()
                   ? std::string("'export-ascii' needs --text FILE, the text file to write")
                   : std::string();
    };
    return entry;
}

}  // namespace kivimg
