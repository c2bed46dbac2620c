// The manual page of kivimg in roff (man(7) macros), written from the command and
// process registries so that it lists exactly what the tool runs.
#pragma once

#include <cstdio>

namespace kivimg {

void PrintManPage(std::FILE* out);

}  // namespace kivimg
