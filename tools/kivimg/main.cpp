// kivimg: command-line front end of KivImageTransform.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "BmpFile.h"
#include "SamplePicture.h"

namespace {

int Usage(std::FILE* out) {
    std::fputs("usage: kivimg demo [--out DIR]\n", out);
    return out == stdout ? 0 : 2;
}

int Demo(int argc, char** argv) {
    std::string dir = "kivimg-demo";
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) dir = argv[++i];
        else return Usage(stderr);
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "kivimg: %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    const std::string path = (std::filesystem::path(dir) / "sample.bmp").string();
    std::string error;
    if (!kivimg::WriteBmp(path, kivimg::MakeSamplePicture(), error)) {
        std::fprintf(stderr, "kivimg: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage(stderr);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) return Usage(stdout);
    if (std::strcmp(argv[1], "demo") == 0) return Demo(argc - 2, argv + 2);
    std::fprintf(stderr, "kivimg: unknown command '%s'\n", argv[1]);
    return Usage(stderr);
}
