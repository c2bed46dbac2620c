// The commands the demo gallery shows besides the processes, each as the command
// line that makes its picture.
#pragma once

#include <vector>

#include "GalleryPage.h"

namespace kivimg {

// The command items for a `width` x `height` original.png, in the order they must
// run: some read the result of one before them.
std::vector<GalleryItem> DemoCommandItems(int width, int height);

}  // namespace kivimg
