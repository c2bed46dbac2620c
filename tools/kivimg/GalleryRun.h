// Making a picture of the demo gallery by running its command line.
#pragma once

#include <filesystem>

#include "GalleryPage.h"

namespace kivimg {

// Runs the command of `item` on the files in `dir` (an argument naming a file there,
// or the result, gets the folder's path), keeps what it prints in `item.printed`,
// and makes the thumbnail of a still picture by area averaging. A failure marks the
// item skipped. kExitOk, or kExitInterrupted once Ctrl-C has been reported.
int RunGalleryItem(GalleryItem& item, const std::filesystem::path& dir);

}  // namespace kivimg
