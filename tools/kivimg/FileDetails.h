// What a picture file says beside its pixels, kept through a run: the colour profile
// (an ICC profile, stored whole) and the resolution. A command's first loaded picture
// gives the details that the pictures it saves carry, where their format can hold
// them; what a format cannot hold is named in a warning on stderr.
//
// Also the settings of the lossy writers (--quality, --lossless), which hold for every
// file a run writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kivimg {

struct Resolution {
    // How the file gave it: Aspect holds only the pixels' shape, the others a size.
    enum class Unit { None, Aspect, Inch, Centimetre, Metre };
    Unit unit = Unit::None;
    // Pixels per metre (for Aspect: the two numbers as the file gave them).
    double x = 0;
    double y = 0;

    bool Known() const { return unit != Unit::None && x > 0 && y > 0; }
    bool Absolute() const { return Known() && unit != Unit::Aspect; }
    // Pixels per inch (Absolute only).
    double XPerInch() const { return x * 0.0254; }
    double YPerInch() const { return y * 0.0254; }
};

// Pixels per metre of `perInch` (or `perCentimetre`) pixels per unit.
double PerMetreOfInch(double perInch);
double PerMetreOfCentimetre(double perCentimetre);

// Profiles larger than this are not read (the file size bounds them too).
constexpr std::size_t kMaxProfileBytes = std::size_t{4} << 20;

struct FileDetails {
    std::vector<unsigned char> profile;  // an ICC profile, or empty
    Resolution resolution;

    bool Empty() const { return profile.empty() && !resolution.Known(); }
};

// The four letters of the profile's colour space ("RGB ", "GRAY", "CMYK"), or "" when
// `profile` is not an ICC profile (too short, its size field wrong, no signature).
std::string ProfileColourSpace(const std::vector<unsigned char>& profile);
// The profile's description (its 'desc' tag, either kind), or "" when it has none.
std::string ProfileDescription(const std::vector<unsigned char>& profile);
// "" when the profile suits pixels that are grey (`grey`) or colour, else why not:
// "a CMYK profile does not fit an RGB picture".
std::string ProfileMismatch(const std::vector<unsigned char>& profile, bool grey);

// What a writer is asked to do beyond the pixels, and what it reports back.
struct WriteJob {
    FileDetails details;
    int quality = 90;       // lossy formats: 1 ... 100
    bool lossless = false;  // WebP: lossless instead of lossy
    // One line for each thing left out of the file ("colour profile dropped (...)").
    std::vector<std::string> dropped;

    void Drop(const std::string& what, const std::string& why) {
        dropped.push_back(what + " dropped (" + why + ")");
    }
};

// The writers' settings from the command line: --quality and --lossless.
struct WriteSettings {
    int quality = 90;
    bool lossless = false;
};
WriteSettings& CurrentWriteSettings();
// Takes "--quality N" (1 ... 100, default 90) and "--lossless" out of `args` wherever
// they stand into CurrentWriteSettings(); kExitOk or the usage error's status.
int TakeWriteSettings(std::vector<std::string>& args);

// While a DetailsScope lives on a thread, the first picture loaded there records its
// file's details (RecordLoadedDetails) and the pictures saved there take them
// (LoadedDetails). Outside any scope nothing is recorded and saves carry none.
class DetailsScope {
public:
    DetailsScope();
    DetailsScope(const DetailsScope&) = delete;
    DetailsScope& operator=(const DetailsScope&) = delete;
    ~DetailsScope();

    bool loaded = false;
    FileDetails details;

private:
    DetailsScope* m_outer;
};

// The scope of this thread, or null.
DetailsScope* CurrentDetailsScope();
// The details of the run's first loaded picture, or null when none was loaded.
const FileDetails* LoadedDetails();

}  // namespace kivimg
