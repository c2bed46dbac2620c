/*
 * Exercises the layer between the command line and the image processes: how a parameter's text is
 * checked, read back as a typed value and handed to the function that builds a process. The early
 * tests make up their own parameters and names, so they hold whatever is registered; the later
 * ones walk the live registry or look entries up by name, including the test processes linked into
 * the same program. CheckParamValue judges the text, while the ParamValues accessors turn given
 * text, or else the default, into values.
 */
#include <regex>
#include <set>

#include "KivimgSupport.h"
#include "Registry.h"
#include "Suggest.h"

namespace {

using namespace kivimg;

struct ValueCase {
    Param param;
    std::string value;
    std::string error;  // expected part of the message; "" when the value is fine
};

// Empty text is judged by type: a whole number or an image refuses it, a point list or free text
// takes it. Ranges include both ends, so 1 and +100 pass for 1..100. The twenty-digit size does
// not fit in 64 bits and has to be reported as no whole number, not as out of range.
TEST(Registry, ValuesAreCheckedByType) {
    const Param size = Param::Int("size", 3, 1, 100, "");
    const Param amount = Param::Real("amount", 0.5, 0, 1, "");
    const Param colour = Param::Colour("colour", "FF0000", "");
    const Param points = Param::Points("points", "", "");
    const Param mode = Param::Enum("mode", {"wrap", "clamp"}, "wrap", "");
    const ValueCase cases[] = {
        {size, "1", ""},
        {size, "+100", ""},
        {size, "0", "out of range 1..100"},
        {size, "101", "out of range"},
        {size, "3.5", "not a whole number"},
        {size, "", "not a whole number"},
        {size, "99999999999999999999", "not a whole number"},
        {amount, "0.25", ""},
        {amount, "1e-3", ""},
        {amount, "1.5", "out of range 0..1"},
        {amount, "nan", "not a number"},
        {amount, "x", "not a number"},
        {colour, "00ff80", ""},
        {colour, "#00FF80", ""},
        {colour, "8000FF80", ""},
        {colour, "#0F8", "not a colour"},
        {colour, "GG0000", "not a colour"},
        {points, "1,2;3,4", ""},
        {points, "-5,0", ""},
        {points, "", ""},
        {points, "1,2;3", "not a point list"},
        {points, "a,b", "not a point list"},
        {mode, "clamp", ""},
        {mode, "clmap", "did you mean 'clamp'?"},
        {mode, "x", "not one of wrap, clamp"},
        {Param::Image("other", ""), "", "needs an image file"},
        {Param::Text("t", "", ""), "", ""},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.param.name + " = '" + c.value + "'");
        const std::string why = CheckParamValue(c.param, c.value);
        // Acceptance is compared for equality because searching for an empty string succeeds in
        // any message and would let a refusal pass.
        if (c.error.empty())
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.error), std::string::npos) << why;
    }
}

TEST(Registry, AccessorsReadGivenValuesOrDefaults) {
    ProcessEntry e{
        "x",
        "",
        {Param::Int("n", 7, 0, 9, ""), Param::Real("r", 0.5, 0, 1, ""), Param::Colour("c", "#102030", ""),
         Param::Points("p", "1,2;-3,4", ""), Param::Enum("m", {"a", "b", "c"}, "b", "", {10, 20, 30}),
         Param::Enum("plain", {"a", "b"}, "b", ""), Param::Channels(), Param::Text("t", "hi", "")},
        nullptr};
    ParamValues v = DefaultValues(e);
    EXPECT_EQ(v.Int("n"), 7);
    EXPECT_DOUBLE_EQ(v.Real("r"), 0.5);
    EXPECT_EQ(v.Rgb("c"), 0x102030u);
    // A COLORREF keeps red in its lowest byte, so 102030 comes back as 0x302010.
    EXPECT_EQ(v.ColorRef("c"), 0x302010u);
    ASSERT_EQ(v.Points("p").size(), 2u);
    EXPECT_EQ(v.Points("p")[1].x, -3);
    // Codes given to an enum replace the position of the choice: b, at index 1, yields 20 in m but
    // 1 in plain, which has no codes.
    EXPECT_EQ(v.Enum("m"), 20);
    EXPECT_EQ(v.Enum("plain"), 1);
    EXPECT_EQ(v.Channels(), CHANNEL_RGB);
    EXPECT_EQ(v.Text("t"), "hi");
    EXPECT_FALSE(v.Has("n"));
    v.m_raw = {{"n", "2"}, {"c", "80FFFFFF"}, {"m", "c"}, {"channels", "red-blue"}};
    EXPECT_EQ(v.Int("n"), 2);
    EXPECT_EQ(v.Rgb("c"), 0x80FFFFFFu);
    // The eight-digit colour keeps its top byte in Rgb and loses it here.
    EXPECT_EQ(v.ColorRef("c"), 0xFFFFFFu);
    EXPECT_EQ(v.Enum("m"), 30);
    EXPECT_EQ(v.Channels(), CHANNEL_RED | CHANNEL_BLUE);
    EXPECT_TRUE(v.Has("n"));
    EXPECT_FALSE(v.Image("none").IsValidImage());
}

// Distance alone does not settle a suggestion: blur is four added letters away from blur-box and
// finds it, while gradient, four edits from radius, must find nothing. Swapping two neighbouring
// letters counts as one edit, hence 1 for clmap and clamp.
TEST(Registry, SuggestionsNameTheClosestName) {
    const std::vector<std::string> names{"blur-box", "blur-motion", "sharpen", "radius"};
    const std::pair<std::string, std::string> cases[] = {
        {"blur-bx", "blur-box"},   {"sharpne", "sharpen"},
        {"radious", "radius"},     {"blur-motoin", "blur-motion"},
        {"sharpening", "sharpen"}, {"zz", ""},
        {"gradient", ""},          {"blur", "blur-box"},
    };
    for (const auto& [word, expected] : cases) EXPECT_EQ(Closest(word, names), expected) << word;
    EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(EditDistance("clmap", "clamp"), 1u);
}

TEST(Registry, EveryRegisteredProcessIsUsableWithItsDefaults) {
    ASSERT_FALSE(Processes().empty());
    std::set<std::string> names;
    const std::regex kebab("[a-z0-9]+(-[a-z0-9]+)*");
    for (const ProcessEntry& e : Processes()) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(std::regex_match(e.name, kebab));
        EXPECT_TRUE(names.insert(e.name).second) << "registered twice";
        // Compares addresses: the lookup has to return the very element of the registry, not an
        // equal copy.
        EXPECT_EQ(FindProcess(e.name), &e);
        std::set<std::string> params;
        for (const Param& p : e.params) {
            EXPECT_TRUE(std::regex_match(p.name, kebab)) << p.name;
            EXPECT_TRUE(params.insert(p.name).second) << p.name;
            // An image parameter is left out because CheckParamValue refuses an empty file name,
            // so it has no usable default.
            if (p.type != ParamType::Image) {
                EXPECT_EQ(CheckParamValue(p, p.defaultValue), "") << p.name;
            }
        }
        // Fatal, so that an entry without a maker ends the test before it is probed for depths.
        ASSERT_TRUE(e.make);
        EXPECT_FALSE(AcceptedDepths(e).empty()) << "accepts no depth with its defaults";
    }
}

// Runs the registered bump map with `bump` as its height picture over a fixed image.
std::vector<unsigned char> BumpRun(const CKivObjImage& bump) {
    const ProcessEntry* entry = FindProcess("bump-map");
    // ASSERT_NE cannot be used in a function that returns a value, hence the soft check and the
    // early return.
    EXPECT_NE(entry, nullptr);
    if (!entry) return {};
    ParamValues values = DefaultValues(*entry);
    values.m_images["bump"] = std::make_shared<CKivObjImage>(bump);
    const auto process = entry->make(values);
    CKivObjImage image = kivtest::PatternImage(6, 5, 32);
    EXPECT_EQ(image.SinglePixelProcessProc(*process, nullptr), 1);
    // Row 4 is the bottom row and comes first in memory; at 32 bits rows have no padding, so 6 * 5
    // * 4 = 120 bytes from here hold the whole picture.
    const unsigned char* bits = image.GetBits(4);
    return {bits, bits + 6 * 5 * 4};
}

TEST(Registry, BumpHeightsAreGreyLevelsNotPaletteIndices) {
    // Scattered indices into a table whose every entry is the same grey: a flat relief,
    // lit like a true-colour picture of that grey.
    BITMAPINFOHEADER* indexed = kivtest::NewDib(6, 5, 8);
    for (int i = 0; i < 256; ++i) std::memset(kivtest::Bytes(indexed) + 40 + 4 * i, 100, 3);
    kivtest::FillPattern(kivtest::Row(indexed, 4, 1024), static_cast<std::size_t>(kivtest::Stride(6, 8)) * 5,
                         3);
    BITMAPINFOHEADER* plain = kivtest::NewDib(6, 5, 24);
    std::memset(kivtest::Row(plain, 4, 0), 100, static_cast<std::size_t>(kivtest::Stride(6, 24)) * 5);
    // If the indices themselves were taken as heights, the scattered ones would give a rough
    // relief and the two results would differ.
    EXPECT_EQ(BumpRun(CKivObjImage(indexed, 0)), BumpRun(CKivObjImage(plain, 0)));
}

// test-grey-only validates 8-bit pictures alone, and test-same-size has an accepts check that
// compares its second picture's size with the first.
TEST(Registry, AcceptedDepthsComeFromProbing) {
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"test-invert", {24, 32}},
        {"test-grey-only", {8}},
        {"test-same-size", {24, 32}},
    };
    for (const auto& [name, depths] : cases) {
        ASSERT_NE(FindProcess(name), nullptr);
        EXPECT_EQ(AcceptedDepths(*FindProcess(name)), depths) << name;
    }
    EXPECT_EQ(DepthList({24, 32}), "24 or 32");
    EXPECT_EQ(DepthList({1, 4, 8}), "1, 4 or 8");
    EXPECT_EQ(DepthList({}), "none");
}

}  // namespace
