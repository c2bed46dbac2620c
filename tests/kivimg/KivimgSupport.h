// Helpers of the kivimg tests: scratch directories, image fixtures built from
// bytes, and in-process runs of the command line with captured output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Command.h"
#include "ImageFile.h"
#include "Interrupt.h"
#include "TestSupport.h"

namespace kivtest {

namespace fs = std::filesystem;

// The picture stored in `path`; a load failure fails the test.
inline CKivObjImage LoadPicture(const std::string& path) {
    CKivObjImage image;
    std::string error;
    EXPECT_TRUE(kivimg::LoadImageFile(path, image, error)) << error;
    return image;
}

// A fresh directory below the system's temporary directory, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "kivimg-test-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return (fs::path(m_path) / name).string(); }
    // Names of the files in the directory.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_path)) names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::string m_path;
};

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An image of the given depth filled with a fixed pattern: palette images get
// `entries` distinct colours (reserved bytes 0) and indices below `entries`; the
// bits past the last pixel of each row are zero.
inline CKivObjImage PatternImage(int width, int height, int bits, int entries = 0, bool masks565 = false) {
    const int table = bits <= 8 ? (entries ? entries : 1 << bits) : (masks565 ? 3 : 0);
    BITMAPINFOHEADER* h = NewDib(width, height, bits, bits <= 8 && entries != (1 << bits) ? entries : 0,
                                 masks565 ? 3 : 0, table);
    unsigned char* t = Bytes(h) + 40;
    if (masks565) {
        const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(t, masks, sizeof masks);
    } else if (bits <= 8) {
        FillPattern(t, 4 * static_cast<std::size_t>(table), 7);
        for (int i = 0; i < table; ++i) t[4 * i + 3] = 0;
    }
    const int tableBytes = 4 * table;
    const int used = (width * bits + 7) / 8;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = Row(h, y, tableBytes);
        FillPattern(row, static_cast<std::size_t>(used), 100 + y);
        if (bits == 8 && table < 256) {
            for (int x = 0; x < width; ++x) row[x] = static_cast<unsigned char>(row[x] % table);
        }
        if (bits == 4 && table < 16) {
            for (int i = 0; i < used; ++i) {
                row[i] = static_cast<unsigned char>(((row[i] >> 4) % table) << 4 | (row[i] & 15) % table);
            }
        }
        const int spare = used * 8 - width * bits;
        if (spare) row[used - 1] = static_cast<unsigned char>(row[used - 1] & (0xFF << spare));
    }
    return CKivObjImage(h, 0);
}

inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct ToolRun {
    int status = 0;
    std::string out, err;
    int ErrLines() const { return static_cast<int>(std::count(err.begin(), err.end(), '\n')); }
};

// Runs the command line in this process and captures what it prints.
inline ToolRun RunTool(const std::vector<std::string>& args) {
    ToolRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = kivimg::RunCommandLine(args);
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    kivimg::ClearInterrupted();
    return run;
}

// A command line the tool must refuse: its exit status and a part of its one line.
struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string message;
};

// Runs every refusal: one "kivimg: " line holding the message, nothing on standard
// output and no file of `dir` added or removed.
inline void ExpectRefusals(const std::vector<Refusal>& cases, const ScratchDir& dir) {
    const auto files = [&dir] {
        std::vector<std::string> names = dir.Files();
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = files();
    for (const Refusal& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.ErrLines(), 1) << run.err;
        EXPECT_EQ(run.err.rfind("kivimg: ", 0), 0u) << run.err;
        EXPECT_TRUE(Has(run.err, c.message)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(files(), before);
    }
}

// The directory of sample photographs: $KIV_SAMPLE_IMAGES, else the build's.
inline std::string PhotoDir() {
    if (const char* env = std::getenv("KIV_SAMPLE_IMAGES")) return env;
    return SampleImagesDir();
}

}  // namespace kivtest
