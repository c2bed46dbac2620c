// The folder a gallery is built in: a fresh one beside the target, moved into place
// once complete and removed in the end, so Ctrl-C or a failure never leaves a
// partial gallery.
#pragma once

#include <filesystem>
#include <string>

namespace kivimg {

class GalleryBuild {
public:
    explicit GalleryBuild(const std::filesystem::path& target);
    GalleryBuild(const GalleryBuild&) = delete;
    GalleryBuild& operator=(const GalleryBuild&) = delete;
    ~GalleryBuild();
    // Empty when the folder could not be made.
    const std::filesystem::path& Dir() const { return m_temp; }
    // Puts the built gallery in place: the folder renamed onto the target when there
    // is none yet, else each file renamed into it (other files there are left alone).
    bool Publish(std::string& error);

private:
    std::filesystem::path m_target, m_temp;
};

}  // namespace kivimg
