// The host class-library stand-ins: the hash map and the file classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "TestSupport.h"

using namespace kivtest;

namespace {

// The fixed seed makes the 20000 steps repeatable. About one step in three removes a key and the
// others insert or overwrite, so removals hit both present and absent keys.
TEST(CMapTest, AgreesWithReferenceMapUnderRandomInsertAndRemove) {
    ColorIndexMap map;
    std::map<std::uint32_t, int> reference;
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t key = rng() % 3000;  // many collisions and re-insertions
        if (rng() % 3 == 0) {
            EXPECT_EQ(map.RemoveKey(key), reference.erase(key) == 1);
        } else {
            map[key] = i;
            reference[key] = i;
        }
    }
    // Equal counts matter because the loop below only looks up keys the reference holds; an extra
    // key left in the map would show up only here.
    ASSERT_EQ(map.GetCount(), static_cast<int>(reference.size()));
    for (const auto& [key, value] : reference) {
        int found = -1;
        ASSERT_TRUE(map.Lookup(key, found)) << key;
        EXPECT_EQ(found, value);
    }
    // Keys come from rng() % 3000, so 5000 was never inserted.
    int missing;
    EXPECT_FALSE(map.Lookup(5000, missing));

    // Both ways of visiting see every pair once.
    std::map<std::uint32_t, int> visited;
    POSITION pos = map.GetStartPosition();
    while (pos) {
        std::uint32_t key;
        int value;
        map.GetNextAssoc(pos, key, value);
        // emplace reports false for a key already seen, so a pair visited twice fails here.
        EXPECT_TRUE(visited.emplace(key, value).second);
    }
    EXPECT_EQ(visited, reference);
    std::size_t ranged = 0;
    // Adds one for each matching pair; at() throws on a key the reference lacks.
    for (const auto& pair : map) ranged += reference.at(pair.key) == pair.value;
    EXPECT_EQ(ranged, reference.size());

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    map.SetAt(1, 2);
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(CMemFileTest, WritesGrowAndReadsStopAtTheEnd) {
    CMemFile file;
    file.Write("abcdef", 6);
    EXPECT_EQ(file.GetLength(), 6u);
    file.SeekToBegin();
    char buf[8] = {};
    EXPECT_EQ(file.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    // Four of the six bytes are gone, so a request for eight yields the last two, and the next one
    // yields 0.
    EXPECT_EQ(file.Read(buf, 8), 2u);
    EXPECT_EQ(file.Read(buf, 8), 0u);

    const unsigned char bytes[3] = {1, 2, 3};
    CMemFile over(bytes, 3);
    CFile& base = over;  // used through the base class, as loaders do
    unsigned char out[3] = {};
    EXPECT_EQ(base.Read(out, 3), 3u);
    EXPECT_EQ(out[2], 3);
}

TEST(CFileTest, DiskFileRoundTripAndMissingFile) {
    const std::string path = ::testing::TempDir() + "kiv_cfile_test.bin";
    {
        // The inner scope destroys the writer before the path is opened again for reading.
        CFile out;
        ASSERT_TRUE(out.Open(path.c_str(), CFile::modeWrite | CFile::modeCreate));
        out.Write("xyz", 3);
        EXPECT_FALSE(out.HasWriteError());
    }
    CFile in(path.c_str(), CFile::modeRead);
    ASSERT_TRUE(in.IsOpen());
    char buf[4] = {};
    // Only three bytes arrive, so the zeroed fourth one still ends the string for the comparison
    // below.
    EXPECT_EQ(in.Read(buf, 4), 3u);
    EXPECT_STREQ(buf, "xyz");
    std::remove(path.c_str());

    CFile missing;
    EXPECT_FALSE(missing.Open("/nonexistent-dir/file", CFile::modeRead));
    EXPECT_EQ(missing.Read(buf, 1), 0u);
}

}  // namespace
