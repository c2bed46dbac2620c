// kivimg info FILE
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Command.h"
#include "GifFile.h"
#include "FileDetails.h"
#include "ImageFile.h"
#include "PixelRows.h"

namespace kivimg {

using namespace KivImageTransform;

namespace {

// Fully opaque pixels are counted in neither alpha field, so two zeros mean that the picture has
// no transparency.
struct ColourUse {
    std::uint64_t colours = 0;
    std::uint64_t transparent = 0;  // alpha 0
    std::uint64_t partial = 0;      // alpha 1 ... 254
};

// Counts distinct colours with one bit for each of the 2^24 possible RGB values, which takes
// 262144 words or 2 MiB whatever the size of the picture. Rows are decoded to four bytes a pixel
// first, so every depth goes through the same loop.
ColourUse CountColours(const CKivObjImage& image) {
    ColourUse use;
    std::vector<std::uint64_t> seen((1u << 24) / 64);
    std::vector<unsigned char> row(static_cast<std::size_t>(image.Width()) * 4);
    for (int y = 0; y < image.Height(); ++y) {
        DecodeRowBgra(image, y, row.data());
        for (int x = 0; x < image.Width(); ++x) {
            const unsigned char* p = &row[static_cast<std::size_t>(x) * 4];
            // Alpha is left out of the key, so pixels that differ only in alpha count as one
            // colour. A pixel with blue 200 and no green or red has key 200, which is bit 8 of
            // word 3.
            const std::uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
            std::uint64_t& word = seen[key >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (key & 63);
            // The colour is counted only when its bit is still clear, and the bit is set right
            // after.
            if (!(word & bit)) ++use.colours;
            word |= bit;
            if (p[3] == 0)
                ++use.transparent;
            else if (p[3] < 255)
                ++use.partial;
        }
    }
    return use;
}

std::string DepthText(CKivObjImage& image) {
    std::string text = std::to_string(image.ColorBits()) + " bits";
    // The mask 0x07E0 covers six bits, the wide green field of 5-6-5; any other mask is reported
    // as 5-5-5.
    if (image.ColorBits() == 16) text += image.GetBitField() == 0x07E0 ? " (5-6-5)" : " (5-5-5)";
    if (image.ColorBits() <= 8 && image.IsGrayScale()) text += " (grey)";
    return text;
}

// "none" means that the depth has no alpha channel, while "all opaque" means there is one but
// every pixel has 255 in it.
std::string AlphaText(const CKivObjImage& image, const ColourUse& use) {
    if (image.ColorBits() != 32) return "none";
    if (!use.transparent && !use.partial) return "all opaque";
    return std::to_string(use.transparent) + " transparent and " + std::to_string(use.partial) +
           " partly transparent pixels";
}

// A negative count stands for a file without a loop setting, which is different from 0, the value
// for endless looping.
std::string LoopText(int loop) {
    if (loop < 0) return "none (played once)";
    return loop == 0 ? "0 (forever)" : std::to_string(loop);
}

const char* DisposalText(int disposal) {
    static const char* const kNames[] = {"unspecified", "keep", "background", "previous"};
    // The range test keeps values outside the four names from reading past the array.
    return disposal >= 0 && disposal <= 3 ? kNames[disposal] : "unspecified";
}

// The frames of a GIF file, one line each, with the loop count; other files print nothing.
bool PrintFrames(const std::string& path, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes, error)) return false;
    // Not being a GIF is no error, so other formats return true and the command still succeeds.
    if (!IsGifSignature(bytes.data(), bytes.size())) return true;
    std::string lines;
    int n = 0;
    GifScreen screen;
    // The lines are gathered instead of printed, because the frame count and loop count above them
    // are known only when ReadGif has gone through the file. Frames are numbered from 0.
    const auto describe = [&](const GifScreen& s, const GifFrame& f, std::string&) {
        char line[200];
        const std::string label = "frame " + std::to_string(n++) + ":";
        // GIF delays are in hundredths of a second, so 7 is shown as 70 ms. A frame without a
        // table of its own uses the global one, and the size shown is that of the table in use.
        std::snprintf(line, sizeof line, "%-15s%d x %d at %d,%d; delay %d ms; disposal %s; %s table %zu",
                      label.c_str(), f.width, f.height, f.left, f.top, f.delay * 10, DisposalText(f.disposal),
                      f.table.empty() ? "global" : "local", GifFrameTable(s, f).size());
        lines += line;
        // A negative index means that the frame has no transparent colour.
        if (f.transparent >= 0) lines += "; transparent " + std::to_string(f.transparent);
        lines += f.interlaced ? "; interlaced\n" : "\n";
        return true;
    };
    // On failure nothing has been printed yet, so a damaged file shows no partial frame list.
    if (!ReadGif(bytes.data(), bytes.size(), screen, describe, error)) return false;
    std::printf("frames:        %d\n", n);
    std::printf("loop count:    %s\n", LoopText(screen.loopCount).c_str());
    std::fputs(lines.c_str(), stdout);
    return true;
}

// The colour table: how many entries the pixels use, then the entries, eight a line.
void PrintPalette(const CKivObjImage& image) {
    const int entries = image.GetPaletteEntryCount();
    if (entries == 0) return;
    PaletteIndexMap used;
    // One call both returns the number of used entries and fills `used`, which the loop below
    // needs for its marks.
    const int count = CPaletteFuns::GetColorsNumFromPaletteDib(image.GetImageBits(), &used);
    const bool grey = CPaletteFuns::IsGrayScaleImage(image.GetImageBits()) != 0;
    std::printf("palette:       %d of %d entries used%s\n", count, entries, grey ? ", grey ramp" : "");
    const RGBQUAD* table = image.GetPalette();
    for (int i = 0; i < entries; i += 8) {
        std::printf("  %3d:", i);
        // The second bound ends the line early when the number of entries is not a multiple of
        // eight.
        for (int k = i; k < entries && k < i + 8; ++k) {
            std::printf(" #%02X%02X%02X%s", table[k].rgbRed, table[k].rgbGreen, table[k].rgbBlue,
                        used.PLookup(k) ? "" : "-");
        }
        std::printf("\n");
    }
}

// The resolution and the colour profile the file states.
void PrintDetails(const FileDetails& details) {
    const Resolution& r = details.resolution;
    // Aspect is tested first because its numbers are a ratio and not a density.
    if (r.unit == Resolution::Unit::Aspect) {
        std::printf("resolution:    none; pixel aspect %g:%g\n", r.x, r.y);
    } else if (r.unit == Resolution::Unit::Centimetre) {
        // The stored values are per metre, so 3780 is shown as 37.8 per centimetre.
        std::printf("resolution:    %g x %g pixels per centimetre\n", r.x / 100.0, r.y / 100.0);
    } else if (r.Known()) {
        // Four significant digits hide rounding from unit conversion: 299.9994 prints as 300.
        std::printf("resolution:    %.4g x %.4g pixels per inch\n", r.XPerInch(), r.YPerInch());
    } else {
        std::printf("resolution:    none\n");
    }
    if (details.profile.empty()) {
        std::printf("profile:       none\n");
        return;
    }
    const std::string description = ProfileDescription(details.profile);
    // The comma and the quotes are left out together with the description when the profile has
    // none.
    std::printf("profile:       %zu bytes%s%s%s\n", details.profile.size(), description.empty() ? "" : ", \"",
                description.c_str(), description.empty() ? "" : "\"");
}

int RunInfo(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (const int status = SplitArgs(args, {}, {}, parsed); status != kExitOk) return status;
    if (parsed.positional.size() != 1) return UsageError("info needs one file");
    const std::string& path = parsed.positional[0];
    CKivObjImage image;
    std::string error;
    // The picture must load before anything is printed, so an unreadable file gives only the
    // error.
    if (!LoadImageFile(path, image, error)) return FileError(path, error);
    const ColourUse use = CountColours(image);
    std::printf("file:          %s\n", path.c_str());
    std::printf("size:          %d x %d\n", image.Width(), image.Height());
    std::printf("depth:         %s\n", DepthText(image).c_str());
    std::printf("colour table:  %d entries\n", image.GetPaletteEntryCount());
    std::printf("colours:       %llu\n", static_cast<unsigned long long>(use.colours));
    std::printf("alpha:         %s\n", AlphaText(image, use).c_str());
    // The details belong to the file LoadImageFile has just read, so this has to come after that
    // call. A null pointer means there are none, and the section is left out.
    if (const FileDetails* details = LoadedDetails()) PrintDetails(*details);
    PrintPalette(image);
    // This comes last and reads the file again, so an error in a later GIF frame is reported after
    // the general part has been printed.
    if (!PrintFrames(path, error)) return FileError(path, error);
    return kExitOk;
}

}  // namespace

KIVIMG_COMMAND(info) {
    return CommandEntry{"info",
                        "info FILE",
                        "Shows size, depth, colour table, number of colours and alpha use",
                        "  Palette pictures also list their colour table as #RRGGBB, eight\n"
                        "  entries a line; an entry no pixel uses is marked with '-'\n"
                        "  For a GIF: the first frame's picture, then the loop count and every frame\n"
                        "  with its rectangle, delay, disposal, colour table and transparent index.\n",
                        RunInfo,
                        "kivimg info photo.png"};
}

}  // namespace kivimg
