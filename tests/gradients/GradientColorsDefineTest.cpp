// The multi-stop definition: growth, equality and the stored form.
#include <climits>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "GradientFixtures.h"

namespace {

using namespace gradtest;

std::vector<unsigned char> Saved(CKivGradientColorsDefine& d) {
    CMemFile file;
    // A fatal ASSERT cannot be used here, because it returns without a value and this function
    // returns a vector.
    EXPECT_EQ(d.Saving2000(file), 1);
    return std::vector<unsigned char>(file.GetData(), file.GetData() + file.GetLength());
}

// The stored form of a definition with capacities 6/4, growth step 3, host value 7,
// the label "Hi", colour stops given and transparency stops given.
Bytes Stream(std::initializer_list<KivGradientColorStop> colors,
             std::initializer_list<KivGradientTransparencyStop> alphas) {
    Bytes b;
    // The field order is both capacities, the growth step in 16 bits, the host value, the label
    // length and then the label, two bytes per character with no terminator.
    b.I32(6).I32(4).I16(3).I32(7).I32(2).I16('H').I16('i');
    b.I16(static_cast<int>(colors.size()));
    // A colour stop takes 16 bytes. A transparency stop takes 12, as its opacity and reserved
    // fields are 16-bit.
    for (const auto& s : colors) b.I32(s.location).I32(s.midpoint).I32(s.color).I32(s.kind);
    b.I16(static_cast<int>(alphas.size()));
    for (const auto& s : alphas) b.I32(s.location).I32(s.midpoint).I16(s.opacity).I16(s.reserved);
    return b;
}

// The whole stream is 70 bytes: 22 up to the end of the label, 2 + 32 for the colour stops and 2 +
// 12 for the transparency stop.
Bytes TwoStopStream() { return Stream({Stop(0, 0x112233), Stop(4096, 0x445566, 30)}, {Alpha(100, 40)}); }

TEST(GradientColorsDefine, EmptyDefinitionStoresTwentyTwoBytesAndReadsBackEqual) {
    CKivGradientColorsDefine empty;
    // The fields are 4 + 4 + 2 + 4 + 4 + 2 + 2 bytes. The two that are not zero are the default
    // growth step 4 and the default host value 100.
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 100,
                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Saved(empty), expected);

    CMemFile file(expected.data(), expected.size());
    // The target already holds two stops, so loading must drop them for the comparison with an
    // empty definition to succeed.
    CKivGradientColorsDefine loaded = Define({Stop(0, 1), Stop(4096, 2)});
    ASSERT_EQ(loaded.Loading3000(file), 1);
    EXPECT_TRUE(loaded == empty);
}

TEST(GradientColorsDefine, LabelLengthBelowOneMeansNoLabel) {
    for (const int length : {0, -2}) {
        // Growth step 4 and host value 100 are the defaults, so the loaded result has to equal a
        // new definition. No label characters follow the length, and reading some would eat into
        // the counts.
        const Bytes stream = Bytes().I32(0).I32(0).I16(4).I32(100).I32(length).I16(0).I16(0);
        CMemFile file(stream.data.data(), stream.data.size());
        CKivGradientColorsDefine d = Define({Stop(0, 1), Stop(4096, 2)});
        ASSERT_EQ(d.Loading2000(file), 1) << length;
        EXPECT_EQ(d.m_pLabel, nullptr);
        EXPECT_TRUE(d == CKivGradientColorsDefine()) << length;
    }
}

TEST(GradientColorsDefine, StoredFormIsByteExactAndBothVersionsAgree) {
    const Bytes stream = TwoStopStream();
    CMemFile in(stream.data.data(), stream.data.size());
    CKivGradientColorsDefine d;
    ASSERT_EQ(d.Loading2000(in), 1);
    // The capacity comes from the stream and is kept at 6 although two stops are in use.
    EXPECT_EQ(d.m_nColorCapacity, 6);
    EXPECT_EQ(d.m_nGrowStep, 3);
    EXPECT_EQ(d.m_nHostValue, 7);
    ASSERT_EQ(d.m_nLabelLength, 2);
    EXPECT_EQ(d.m_pLabel[1], u'i');
    EXPECT_EQ(d.m_pColorStops[1].midpoint, 30);
    // Entries beyond the count are default stops.
    EXPECT_EQ(d.m_pColorStops[5].midpoint, 50);
    // Six entries are allocated and two are read, so the other four must be set to defaults and
    // not left with stray memory.
    EXPECT_EQ(d.m_pColorStops[5].kind, 2);

    // Saving what was loaded has to give back the same bytes, including the capacity and growth
    // step that loading kept.
    EXPECT_EQ(Saved(d), stream.data);
    CMemFile out;
    d.Saving3000(out);
    EXPECT_EQ(std::vector<unsigned char>(out.GetData(), out.GetData() + out.GetLength()), stream.data);
}

TEST(GradientColorsDefine, HostileStreamsFailWithoutCrashing) {
    const Bytes good = TwoStopStream();
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // The cuts count back from the end of the 70-byte stream. Cutting 36 leaves 10 bytes of the
    // first colour stop, cutting 5 leaves 7 of the 12 bytes of the transparency stop, and cutting
    // 13 leaves one byte of the two-byte count. INT_MAX colour stops of 16 bytes would need about
    // 34 GB, so a capacity cannot be taken at its word.
    const Case cases[] = {
        {"empty stream", {}},
        {"cut inside the first field", Bytes().I16(6).data},
        {"cut after the capacities", Bytes().I32(6).I32(4).data},
        {"negative colour capacity", Bytes().I32(-1).I32(0).I16(4).I32(0).I32(0).I16(0).I16(0).data},
        {"absurd colour capacity", Bytes().I32(INT_MAX).I32(0).I16(4).I32(0).I32(0).I16(0).I16(0).data},
        {"absurd transparency capacity",
         Bytes().I32(0).I32(0x10000000).I16(4).I32(0).I32(0).I16(0).I16(0).data},
        {"label longer than the stream",
         Bytes().I32(0).I32(0).I16(4).I32(0).I32(0x40000000).I16(0).I16(0).data},
        {"negative colour count", Bytes().I32(2).I32(0).I16(4).I32(0).I32(0).I16(-1).I16(0).data},
        {"colour count above capacity", Bytes().I32(1).I32(0).I16(4).I32(0).I32(0).I16(2).data},
        {"transparency count above capacity", Bytes().I32(0).I32(1).I16(4).I32(0).I32(0).I16(0).I16(2).data},
        {"negative transparency count", Bytes().I32(0).I32(1).I16(4).I32(0).I32(0).I16(0).I16(-3).data},
        {"cut in the colour stops", Bytes(good).Cut(2 + 12 + 2 + 20).data},
        {"cut in the transparency stops", Bytes(good).Cut(5).data},
        {"cut before the transparency count", Bytes(good).Cut(12 + 1).data},
    };
    for (const Case& c : cases) {
        // The memory file knows its length, while StreamFile just returns fewer bytes at its end.
        // Loading has to notice a short read in both.
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (inMemory ? " (memory file)" : " (stream)"));
            CMemFile mem(c.bytes.data(), c.bytes.size());
            StreamFile stream(c.bytes);
            // The cast gives both branches the type CFile&, so the reference binds to one of the
            // two files without a copy.
            CFile& file = inMemory ? static_cast<CFile&>(mem) : stream;
            CKivGradientColorsDefine d = Define({Stop(0, 1), Stop(4096, 2)});
            EXPECT_EQ(d.Loading2000(file), 0);
            // What is left may be copied, compared and loaded again.
            CKivGradientColorsDefine copy(d);
            // After a failed load the counts, capacities and pointers must still agree with each
            // other, or the copy, the comparison or the next load would touch memory that is not
            // there.
            EXPECT_TRUE(copy == d);
            CMemFile again(good.data.data(), good.data.size());
            EXPECT_EQ(d.Loading3000(again), 1);
        }
    }
}

TEST(GradientColorsDefine, GrowthKeepsStopsAndValidityNeedsTwo) {
    CKivGradientColorsDefine d;
    ASSERT_TRUE(d.SetSize(2, 2));
    EXPECT_TRUE(d.AddColorStop(Stop(0, 0x10)));
    EXPECT_FALSE(d.IsValid());
    EXPECT_TRUE(d.AddColorStop(Stop(4096, 0x20)));
    EXPECT_TRUE(d.IsValid());
    EXPECT_EQ(d.m_nColorCapacity, 2);
    EXPECT_TRUE(d.AddColorStop(Stop(2048, 0x30)));
    // The third stop exceeds capacity 2, so the array grows by the default step: 2 + 4 = 6.
    EXPECT_EQ(d.m_nColorCapacity, 6);
    EXPECT_EQ(d.m_pColorStops[0].color, 0x10u);
    EXPECT_EQ(d.m_pColorStops[1].color, 0x20u);
    // Stops keep the order in which they were added. Location 2048 stays third, after 4096.
    EXPECT_EQ(d.m_pColorStops[2].location, 2048);
    EXPECT_EQ(d.m_pColorStops[4].midpoint, 50);

    // A negative size is refused before anything is changed, so the three stops survive.
    EXPECT_FALSE(d.SetSize(-1, 2));
    EXPECT_EQ(d.m_nColorStops, 3);
    // Size zero is accepted. It drops the stops and leaves a null pointer, not an empty array.
    ASSERT_TRUE(d.SetSize(0, 0));
    EXPECT_EQ(d.m_nColorStops, 0);
    EXPECT_EQ(d.m_pColorStops, nullptr);
}

TEST(GradientColorsDefine, GrowthStepBelowOneStillGrowsAndCountStopsAtShortRange) {
    CKivGradientColorsDefine d;
    d.m_nGrowStep = 0;
    EXPECT_TRUE(d.AddTransparencyStop(Alpha(0, 50)));
    // A step of 0 would never make room, so growth is by at least one entry.
    EXPECT_EQ(d.m_nTransparencyCapacity, 1);

    // With this step the first stop already makes room for 32767 entries, and the loop below does
    // not reallocate at every stop.
    d.m_nGrowStep = SHRT_MAX;
    for (int i = 0; i < SHRT_MAX; ++i) ASSERT_TRUE(d.AddColorStop(Stop(i % 4097, 0)));
    // The count is stored in 16 bits, so a stop beyond 32767 is refused and the count stays put.
    EXPECT_FALSE(d.AddColorStop(Stop(0, 0)));
    EXPECT_EQ(d.m_nColorStops, SHRT_MAX);
}

TEST(GradientColorsDefine, EqualityComparesUsedContentOnly) {
    const Bytes stream = TwoStopStream();
    const auto load = [&] {
        CMemFile file(stream.data.data(), stream.data.size());
        CKivGradientColorsDefine d;
        EXPECT_EQ(d.Loading2000(file), 1);
        return d;
    };
    struct Case {
        const char* name;
        std::function<void(CKivGradientColorsDefine&)> change;
        bool equal;
    };
    // Two of six colour entries are in use. Lowering the capacity to 5 or changing entry 3
    // therefore touches nothing that counts, while the growth step and the reserved bytes do
    // count.
    const Case cases[] = {
        {"unchanged", [](CKivGradientColorsDefine&) {}, true},
        {"capacity", [](CKivGradientColorsDefine& d) { d.m_nColorCapacity = 5; }, true},
        {"unused entry", [](CKivGradientColorsDefine& d) { d.m_pColorStops[3].color = 9; }, true},
        {"host value", [](CKivGradientColorsDefine& d) { d.m_nHostValue = 8; }, false},
        {"label text", [](CKivGradientColorsDefine& d) { d.m_pLabel[0] = u'h'; }, false},
        {"stop kind", [](CKivGradientColorsDefine& d) { d.m_pColorStops[0].kind = 1; }, false},
        {"reserved bytes", [](CKivGradientColorsDefine& d) { d.m_pTransparencyStops[0].reserved = 1; },
         false},
        {"growth step", [](CKivGradientColorsDefine& d) { d.m_nGrowStep = 4; }, false},
        {"stop count", [](CKivGradientColorsDefine& d) { d.AddColorStop(Stop(4096, 0)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two are loaded separately, so equal results come from comparing content and not from
        // shared arrays.
        CKivGradientColorsDefine a = load(), b = load();
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
    }
    CKivGradientColorsDefine labelled = load();
    CKivGradientColorsDefine plain = labelled;
    // The copy owns its label, so freeing it leaves the label of the original alone. The length
    // stays 2 here, and the comparison must cope with a null label on one side.
    delete[] plain.m_pLabel;
    plain.m_pLabel = nullptr;
    EXPECT_FALSE(plain == labelled);
    plain.m_nLabelLength = 0;
    // Copying and comparing must also work with no label on either side.
    CKivGradientColorsDefine other = plain;
    EXPECT_TRUE(other == plain);
}

TEST(GradientColorsDefine, CopyAndAssignmentAreDeep) {
    CKivGradientColorsDefine a = Define({Stop(0, 1), Stop(4096, 2)}, {Alpha(0, 10)});
    CKivGradientColorsDefine b;
    b = a;
    ASSERT_TRUE(b == a);
    // With a shared array, the change to a below would show up in b, and both destructors would
    // free the same memory.
    EXPECT_NE(b.m_pColorStops, a.m_pColorStops);
    a.m_pColorStops[0].color = 5;
    EXPECT_FALSE(b == a);
    const CKivGradientColorsDefine& same = b;
    // This assigns b to itself. An assignment that freed the old arrays before copying would lose
    // the stops.
    b = same;
    EXPECT_EQ(b.m_pColorStops[0].color, 1u);
}

}  // namespace
