#include "GalleryBuild.h"

#include <cstdlib>

#include "ImageFile.h"

namespace kivimg {

namespace fs = std::filesystem;

namespace {

// Renames each entry of `from` into `to`; a folder that `to` already has (the
// frames of an earlier gallery's animation, its thumbnails) is filled the same way.
bool MoveInto(const fs::path& from, const fs::path& to, std::error_code& ec) {
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const fs::path there = to / entry.path().filename();
        if (entry.is_directory(ec) && fs::is_directory(there, ec)) {
            if (!MoveInto(entry.path(), there, ec)) return false;
            continue;
        }
        fs::rename(entry.path(), there, ec);
        if (ec) return false;
    }
    return !ec;
}

}  // namespace

GalleryBuild::GalleryBuild(const fs::path& target) : m_target(target) {
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(parent, ec);
    std::string name = target.filename().string();
    name.insert(0, 1, '.');
    name += ".tmp-XXXXXX";
    std::string pattern = (parent / name).string();
    if (mkdtemp(pattern.data())) m_temp = pattern;
}

GalleryBuild::~GalleryBuild() {
    std::error_code ec;
    if (!m_temp.empty()) fs::remove_all(m_temp, ec);
}

bool GalleryBuild::Publish(std::string& error) {
    std::error_code ec;
    if (!fs::exists(m_target, ec)) {
        fs::rename(m_temp, m_target, ec);
        if (ec) return Fail(error, ec.message());
        m_temp.clear();
        return true;
    }
    return MoveInto(m_temp, m_target, ec) || Fail(error, ec.message());
}

}  // namespace kivimg
