/*
 * Reads ICC profile data, takes the write options out of a command line, and keeps track of the
 * details of loaded files. Profiles come as raw bytes with big-endian numbers; ProfileColourSpace
 * is the gate that the description and mismatch functions pass first, and its empty result means
 * an invalid profile. The write settings are one object for the whole process, while details
 * scopes form a chain for each thread, with the innermost one current.
 */
#include "FileDetails.h"

#include <algorithm>
#include <cstdint>

#include "Command.h"

namespace kivimg {

namespace {

// The innermost live scope of this thread, null outside of one; outer scopes are reached through
// m_outer.
thread_local DetailsScope* t_scope = nullptr;

// Needs four readable bytes. They are widened to unsigned before the shift, as a top byte of 0x80
// or more would not fit a signed int. 00 00 02 0C gives 524.
std::uint32_t Big32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The bytes of tag `signature` in the profile's tag table, or false when it is not
// there or lies outside the profile.
bool FindTag(const std::vector<unsigned char>& p, const char* signature, std::size_t& at, std::size_t& size) {
    if (p.size() < 132) return false;
    const std::uint32_t count = Big32(p.data() + 128);
    // Bounded by the bytes present as well as by the stated count: a 144-byte profile has room for
    // one 12-byte entry after the first 132 bytes, whatever its count says.
    for (std::uint64_t i = 0; i < count && 132 + 12 * (i + 1) <= p.size(); ++i) {
        const unsigned char* entry = p.data() + 132 + 12 * i;
        if (std::string(reinterpret_cast<const char*>(entry), 4) != signature) continue;
        const std::uint64_t offset = Big32(entry + 4), length = Big32(entry + 8);
        // The 64-bit sum cannot wrap; in 32 bits, 0xFFFFFFF0 + 0x20 would come out as 0x10 and
        // pass.
        if (offset + length > p.size()) return false;
        at = static_cast<std::size_t>(offset);
        size = static_cast<std::size_t>(length);
        return true;
    }
    return false;
}

// Printable ASCII of a description, other characters as '?'.
std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == 0) break;
        out += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return out;
}

// A 'desc' tag of the older kind: an ASCII count and text.
std::string TextDescription(const unsigned char* tag, std::size_t size) {
    if (size < 12) return "";
    const std::uint64_t count = Big32(tag + 8);
    // The stated length is cut to what the tag holds: a 20-byte tag that claims 100 characters
    // gives 8.
    const std::size_t n = static_cast<std::size_t>(count < size - 12 ? count : size - 12);
    return Printable(std::string(reinterpret_cast<const char*>(tag + 12), n));
}

// A 'mluc' tag: the first record's UTF-16 text, its ASCII part kept.
std::string LocalisedDescription(const unsigned char* tag, std::size_t size) {
    // 28 bytes reach to the end of the first record, whose text length is at 20 and its offset,
    // counted from the tag's start, at 24.
    if (size < 28 || Big32(tag + 8) == 0) return "";
    const std::uint64_t length = Big32(tag + 20), offset = Big32(tag + 24);
    if (offset + length > size) return "";
    std::string text;
    // Goes by pairs of bytes, so an odd last byte is dropped: a length of 5 gives two characters.
    for (std::uint64_t i = 0; i + 1 < length; i += 2) {
        const unsigned unit = unsigned{tag[offset + i]} << 8 | tag[offset + i + 1];
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return Printable(text);
}

}  // namespace

// 72 per inch is about 2834.6 per metre.
double PerMetreOfInch(double perInch) { return perInch / 0.0254; }
double PerMetreOfCentimetre(double perCentimetre) { return perCentimetre * 100.0; }

std::string ProfileColourSpace(const std::vector<unsigned char>& profile) {
    // The size stated in the first four bytes must equal the real one, so a truncated or padded
    // profile is refused.
    if (profile.size() < 132 || Big32(profile.data()) != profile.size()) return "";
    if (std::string(reinterpret_cast<const char*>(profile.data() + 36), 4) != "acsp") return "";
    return std::string(reinterpret_cast<const char*>(profile.data() + 16), 4);
}

std::string ProfileDescription(const std::vector<unsigned char>& profile) {
    std::size_t at = 0, size = 0;
    if (ProfileColourSpace(profile).empty() || !FindTag(profile, "desc", at, size) || size < 8) return "";
    const unsigned char* tag = profile.data() + at;
    const std::string type(reinterpret_cast<const char*>(tag), 4);
    if (type == "desc") return TextDescription(tag, size);
    if (type == "mluc") return LocalisedDescription(tag, size);
    return "";
}

std::string ProfileMismatch(const std::vector<unsigned char>& profile, bool grey) {
    const std::string space = ProfileColourSpace(profile);
    if (space.empty()) return "not a valid ICC profile";
    // Colour space names fill four characters, hence the blank in "RGB "; it is stripped below for
    // the message.
    if (space == (grey ? "GRAY" : "RGB ")) return "";
    std::string name = space;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string why = name == "RGB" ? "an " : "a ";
    why += name;
    why += " profile does not fit ";
    why += grey ? "a grey picture" : "an RGB picture";
    return why;
}

WriteSettings& CurrentWriteSettings() {
    static WriteSettings settings;
    return settings;
}

// Removes the write options from `args` and leaves the rest in order. The settings restart from
// their defaults, and a repeated --quality takes the last value. On an error `args` stays
// unchanged, as the swap comes last.
int TakeWriteSettings(std::vector<std::string>& args) {
    WriteSettings& settings = CurrentWriteSettings();
    settings = WriteSettings{};
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--lossless") {
            settings.lossless = true;
            continue;
        }
        if (a != "--quality" && a.rfind("--quality=", 0) != 0) {
            rest.push_back(a);
            continue;
        }
        if (a == "--quality" && i + 1 >= args.size()) return UsageError("option '--quality' needs a value");
        const std::string v = a == "--quality" ? args[++i] : a.substr(10);
        // At most three digits, checked before std::stoi, so the conversion can neither throw nor
        // overflow.
        const bool digits = !v.empty() && v.size() <= 3 &&
                            std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || std::stoi(v) < 1 || std::stoi(v) > 100)
            return UsageError("--quality must be 1 ... 100, not '" + v + "'");
        settings.quality = std::stoi(v);
    }
    args.swap(rest);
    return kExitOk;
}

// Remembers the scope it covers, which the destructor restores; scopes must therefore end in
// reverse order on the thread that made them.
DetailsScope::DetailsScope() : m_outer(t_scope) { t_scope = this; }

DetailsScope::~DetailsScope() { t_scope = m_outer; }

DetailsScope* CurrentDetailsScope() { return t_scope; }

// Points into the current scope, so the result must not be kept after that scope ends.
const FileDetails* LoadedDetails() { return t_scope && t_scope->loaded ? &t_scope->details : nullptr; }

}  // namespace kivimg
