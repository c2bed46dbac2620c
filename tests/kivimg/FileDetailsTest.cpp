// The colour profile and the resolution kept through runs of the tool, the warning
// when a format cannot hold them, and the writers' settings on the command line.
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "FileDetails.h"
#include "KivimgSupport.h"

namespace {

using namespace kivtest;

void Put32(std::vector<unsigned char>& p, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

void PutText(std::vector<unsigned char>& p, std::size_t at, const char* text) {
    std::memcpy(p.data() + at, text, std::strlen(text));
}

// A display profile of colour space `space` ("RGB " or "GRAY") whose one tag is its
// description, of the older ASCII kind.
std::vector<unsigned char> Profile(const char* space, const char* description) {
    const std::size_t textLength = std::strlen(description) + 1;
    const std::size_t tagSize = 12 + textLength + 8 + 70;
    std::vector<unsigned char> p(144 + ((tagSize + 3) & ~std::size_t{3}), 0);
    Put32(p, 0, static_cast<std::uint32_t>(p.size()));
    Put32(p, 8, 0x02100000);
    PutText(p, 12, "mntr");
    PutText(p, 16, space);
    PutText(p, 20, "XYZ ");
    PutText(p, 36, "acsp");
    Put32(p, 68, 0x0000F6D6);  // the D50 white point
    Put32(p, 72, 0x00010000);
    Put32(p, 76, 0x0000D32D);
    Put32(p, 128, 1);
    PutText(p, 132, "desc");
    Put32(p, 136, 144);
    Put32(p, 140, static_cast<std::uint32_t>(tagSize));
    PutText(p, 144, "desc");
    Put32(p, 152, static_cast<std::uint32_t>(textLength));
    PutText(p, 156, description);
    return p;
}

// A small PNG written with libpng: grey or RGB, with the profile (iCCP) and the pixels
// per metre (pHYs) when given.
void WriteSourcePng(const std::string& path, bool grey, const std::vector<unsigned char>& profile,
                    std::uint32_t perMetre) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    const int width = 8, height = 6, channels = grey ? 1 : 3;
    png_set_IHDR(png, info, width, height, 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!profile.empty())
        png_set_iCCP(png, info, "test", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                     static_cast<png_uint_32>(profile.size()));
    if (perMetre) png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    std::vector<unsigned char> row(width * channels);
    for (int y = 0; y < height; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(40 * (y % 3) + 20 * (i % 4));
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The PNG file at `path` with an iCCP chunk after its header, put there by hand: libpng
// would refuse a profile that does not suit the colour type.
void InsertIccp(const std::string& path, const std::vector<unsigned char>& profile) {
    std::vector<unsigned char> file = ReadBytes(path);
    std::vector<unsigned char> body = {'i', 'C', 'C', 'P', 'x', 0, 0};
    uLongf packedSize = compressBound(static_cast<uLong>(profile.size()));
    std::vector<unsigned char> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, profile.data(), static_cast<uLong>(profile.size())), Z_OK);
    body.insert(body.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    std::vector<unsigned char> chunk(4);
    Put32(chunk, 0, static_cast<std::uint32_t>(body.size() - 4));
    chunk.insert(chunk.end(), body.begin(), body.end());
    chunk.resize(chunk.size() + 4);
    Put32(chunk, chunk.size() - 4,
          static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    file.insert(file.begin() + 33, chunk.begin(), chunk.end());  // after the signature and IHDR
    WriteBytes(path, file);
}

// What libpng finds in a PNG's iCCP and pHYs chunks.
struct PngDetails {
    std::vector<unsigned char> profile;
    std::uint32_t perMetre = 0;
};

PngDetails ReadPngDetails(const std::string& path) {
    PngDetails d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return d;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &data, &length)) d.profile.assign(data, data + length);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x == y) d.perMetre = x;
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return d;
}

struct KeepCase {
    std::vector<std::string> step;  // the first run, before IN and OUT
    const char* ext;                // OUT's extension
    bool grey;
    bool profileKept, resolutionKept;
    std::string warnings;  // what the first run says on stderr, OUT standing for its output
};

// PNG -> X -> PNG: the profile and 300 pixels per inch come back where X holds them;
// the run that drops one says so once, in a line of its own.
TEST(FileDetails, ProfileAndResolutionSurviveRunsWhereTheFormatHoldsThem) {
    const KeepCase cases[] = {
        {{"convert"}, ".jpg", false, true, true, ""},
        {{"apply", "test-invert"}, ".jpg", false, true, true, ""},
        {{"convert"}, ".tif", false, true, true, ""},
        {{"resize", "50%"}, ".tiff", true, true, true, ""},
        {{"convert"}, ".webp", false, true, false, "kivimg: OUT: resolution dropped (WebP holds none)\n"},
        {{"convert"}, ".bmp", false, false, true, "kivimg: OUT: colour profile dropped (BMP holds none)\n"},
        {{"convert"},
         ".gif",
         false,
         false,
         false,
         "kivimg: OUT: colour profile dropped (GIF holds none)\nkivimg: OUT: resolution dropped (GIF holds "
         "none)\n"},
    };
    ScratchDir dir;
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.step[0] + " to " + c.ext + (c.grey ? " (grey)" : ""));
        const std::vector<unsigned char> profile = Profile(c.grey ? "GRAY" : "RGB ", "Test display");
        const std::string in = dir / "in.png", mid = dir / (std::string("mid") + c.ext),
                          back = dir / "back.png";
        WriteSourcePng(in, c.grey, profile, 11811);
        std::vector<std::string> first = c.step;
        first.insert(first.end(), {in, mid});
        const ToolRun run = RunTool(first);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string expected = c.warnings;
        for (std::size_t at; (at = expected.find("OUT")) != std::string::npos;) expected.replace(at, 3, mid);
        EXPECT_EQ(run.err, expected);
        const ToolRun again = RunTool({"convert", mid, back});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.err, "");
        const PngDetails kept = ReadPngDetails(back);
        EXPECT_EQ(kept.profile, c.profileKept ? profile : std::vector<unsigned char>{});
        EXPECT_EQ(kept.perMetre, c.resolutionKept ? 11811u : 0u);
    }
}

// A profile whose colour space does not suit the written pixels is left out, with why.
TEST(FileDetails, AProfileOfTheWrongColourSpaceIsDropped) {
    ScratchDir dir;
    const std::string in = dir / "in.png";
    WriteSourcePng(in, true, {}, 0);
    InsertIccp(in, Profile("RGB ", "Colour"));
    for (const char* ext : {".jpg", ".png", ".tif"}) {
        SCOPED_TRACE(ext);
        const std::string out = dir / (std::string("out") + ext);
        const ToolRun run = RunTool({"convert", in, out});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "kivimg: " + out +
                               ": colour profile dropped (an RGB profile does not fit a grey picture)\n");
        kivimg::FileDetails details;
        std::string error;
        ASSERT_TRUE(kivimg::ReadFileDetails(out, details, error)) << error;
        EXPECT_TRUE(details.profile.empty());
    }
}

// info names the resolution and the profile with its description.
TEST(FileDetails, InfoShowsResolutionAndProfile) {
    ScratchDir dir;
    const std::vector<unsigned char> profile = Profile("RGB ", "Test display");
    WriteSourcePng(dir / "in.png", false, profile, 11811);
    WriteSourcePng(dir / "plain.png", false, {}, 0);
    ASSERT_EQ(RunTool({"convert", dir / "in.png", dir / "in.jpg"}).status, 0);
    for (const char* name : {"in.png", "in.jpg"}) {
        const ToolRun run = RunTool({"info", dir / name});
        EXPECT_TRUE(Has(run.out, "resolution:    300 x 300 pixels per inch\n")) << name << run.out;
        EXPECT_TRUE(
            Has(run.out, "profile:       " + std::to_string(profile.size()) + " bytes, \"Test display\"\n"))
            << name << run.out;
    }
    const ToolRun plain = RunTool({"info", dir / "plain.png"});
    EXPECT_TRUE(Has(plain.out, "resolution:    none\nprofile:       none\n")) << plain.out;
}

// The demo writes grey and GIF results of a picture with a colour profile on purpose:
// it says nothing of the details they drop, while a command of its own still does.
TEST(FileDetails, TheDemoSaysNothingOfDetailsItsResultsDrop) {
    ScratchDir dir;
    WriteSourcePng(dir / "in.png", false, Profile("RGB ", "Test display"), 11811);
    const ToolRun demo = RunTool({"demo", "--out", dir / "gallery", dir / "in.png"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    EXPECT_EQ(demo.err, "");
    const ToolRun gif = RunTool({"convert", dir / "in.png", dir / "in.gif"});
    EXPECT_TRUE(Has(gif.err, "colour profile dropped (GIF holds none)")) << gif.err;
}

// In a batch each file keeps its own details, whichever thread runs it.
TEST(FileDetails, EachFileOfABatchKeepsItsOwn) {
    ScratchDir dir;
    const std::vector<unsigned char> profile = Profile("RGB ", "A");
    std::vector<std::string> line{"convert", "--out-dir", dir / "out", "--format", "tif", "-j", "4"};
    std::filesystem::create_directory(dir / "out");
    for (int i = 0; i < 8; ++i) {
        const std::string name = dir / ("f" + std::to_string(i) + ".png");
        WriteSourcePng(name, false, i % 2 ? profile : std::vector<unsigned char>{}, i % 2 ? 0 : 3937 + i);
        line.push_back(name);
    }
    const ToolRun run = RunTool(line);
    ASSERT_EQ(run.status, 0) << run.err;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        kivimg::FileDetails details;
        std::string error;
        ASSERT_TRUE(kivimg::ReadFileDetails(dir / ("out/f" + std::to_string(i) + ".tif"), details, error))
            << error;
        EXPECT_EQ(details.profile, i % 2 ? profile : std::vector<unsigned char>{});
        EXPECT_EQ(details.resolution.Known(), i % 2 == 0);
        if (i % 2 == 0) {
            EXPECT_NEAR(details.resolution.x, 3937 + i, 0.01);
        }
    }
}

// --quality is 1 ... 100 on any command, given anywhere; --lossless needs no value.
TEST(FileDetails, QualityOutsideItsRangeIsAUsageError) {
    ScratchDir dir;
    const std::string in = dir / "in.png";
    WriteSourcePng(in, false, {}, 0);
    std::vector<Refusal> cases;
    for (const char* bad : {"0", "101", "x", "-5", "1000"})
        cases.push_back({{"convert", in, dir / "out.jpg", "--quality", bad},
                         2,
                         "--quality must be 1 ... 100, not '" + std::string(bad) + "'"});
    cases.push_back(
        {{"resize", "50%", in, dir / "out.webp", "--quality"}, 2, "option '--quality' needs a value"});
    ExpectRefusals(cases, dir);
    const ToolRun run = RunTool({"convert", "--quality=100", "--lossless", in, dir / "out.webp"});
    EXPECT_EQ(run.status, 0) << run.err;
    const CKivObjImage source = LoadPicture(in), back = LoadPicture(dir / "out.webp");
    ASSERT_EQ(back.Width(), source.Width());
    for (int y = 0; y < source.Height(); ++y)
        EXPECT_EQ(
            0, std::memcmp(source.GetBits(y), back.GetBits(y), static_cast<std::size_t>(source.Width()) * 3));
}

// Profile descriptions of both kinds, and what does not count as a profile.
TEST(FileDetails, ProfilesAreReadWithCare) {
    std::vector<unsigned char> localised = Profile("RGB ", "");
    localised.resize(144 + 40, 0);
    Put32(localised, 0, static_cast<std::uint32_t>(localised.size()));
    Put32(localised, 140, 40);
    PutText(localised, 144, "mluc");
    Put32(localised, 152, 1);   // one record
    Put32(localised, 156, 12);  // of 12 bytes
    PutText(localised, 160, "enUS");
    Put32(localised, 164, 8);   // 8 bytes of text
    Put32(localised, 168, 28);  // 28 bytes into the tag
    const unsigned char utf16[] = {0, 'W', 0, 'i', 0x20, 0xAC, 0, 'd'};
    std::memcpy(localised.data() + 172, utf16, sizeof utf16);
    EXPECT_EQ(kivimg::ProfileDescription(localised), "Wi?d");
    EXPECT_EQ(kivimg::ProfileDescription(Profile("GRAY", "Grey 2.2")), "Grey 2.2");
    std::vector<unsigned char> wrongSize = Profile("RGB ", "x");
    wrongSize.pop_back();
    std::vector<unsigned char> tagOutside = Profile("RGB ", "x");
    Put32(tagOutside, 140, 100000);
    EXPECT_EQ(kivimg::ProfileColourSpace(wrongSize), "");
    EXPECT_EQ(kivimg::ProfileDescription(tagOutside), "");
    EXPECT_EQ(kivimg::ProfileMismatch(Profile("CMYK", "x"), false),
              "a CMYK profile does not fit an RGB picture");
    EXPECT_EQ(kivimg::ProfileMismatch(wrongSize, true), "not a valid ICC profile");
}

}  // namespace
