// Exit status across every command: 2 for a usage error (an unknown option, a missing
// argument, a bad value), 1 for a file error (an input missing or unreadable, an
// output that cannot be written), each said in one line with nothing left behind.
#include "KivimgSupport.h"

namespace {

using namespace kivtest;

// One command: a command line that works (IN, IN2 and GIF stand for input files, OUT
// and OUTDIR for outputs), one with a bad value, and the message for each.
struct CommandShape {
    // The first word is the command's name; the test also runs that word alone to provoke the
    // missing-argument message.
    std::vector<std::string> good;
    // The inputs named here become good files when the line runs, so the bad value is the one
    // thing left to object to.
    std::vector<std::string> badValue;
    std::string badValueMessage;
    // Left empty where the test should not run the bare name: `list` alone, for instance, is
    // already a good line.
    std::string missingArgumentMessage;
};

// A new row gets its whole set of refusals without further code. The placeholders in its good line
// decide which file errors are tried, so a row such as `list`, which has none, gets usage errors
// only.
const CommandShape kShapes[] = {
    {{"apply", "invert", "IN", "OUT"},
     {"apply", "blur-gauss", "--horizontal", "0", "IN", "OUT"},
     "out of range",
     "apply needs a process name"},
    {{"ascii", "IN", "OUT.txt"}, {"ascii", "IN", "OUT"}, "ascii writes text", "ascii needs"},
    {{"bucket", "IN", "OUT"}, {"bucket", "--opacity", "101", "IN", "OUT"}, "--opacity", "bucket needs"},
    {{"composite", "IN", "IN2", "OUT"},
     {"composite", "--op", "paint", "IN", "IN2", "OUT"},
     "over",
     "composite needs"},
    {{"convert", "IN", "OUT"}, {"convert", "--depth", "7", "IN", "OUT"}, "--depth", "convert needs"},
    {{"denoise", "IN", "OUT"}, {"denoise", "IN", "OUT.xyz"}, "unsupported output format", "denoise needs"},
    {{"draw", "line", "--points", "0,0,3,2", "IN", "OUT"},
     {"draw", "line", "--points", "0,0,1", "IN", "OUT"},
     "--points",
     "draw needs"},
    {{"fill", "IN", "OUT"}, {"fill", "--alpha", "300", "IN", "OUT"}, "--alpha", "fill needs"},
    {{"frames", "GIF", "OUTDIR"}, {"frames", "GIF", "OUTDIR", "extra"}, "frames needs", "frames needs"},
    {{"gif", "IN", "OUT.gif"}, {"gif", "--loop", "-1", "IN", "OUT.gif"}, "--loop", "gif needs"},
    {{"gradient", "line", "IN", "OUT"},
     {"gradient", "line", "--first", "red", "IN", "OUT"},
     "not a colour",
     "gradient needs a kind"},
    {{"info", "IN"}, {"info", "IN", "IN2"}, "info needs one file", "info needs one file"},
    {{"layer", "IN", "IN2", "OUT"},
     {"layer", "--opacity", "200", "IN", "IN2", "OUT"},
     "--opacity",
     "layer needs"},
    {{"outline", "IN", "OUT.gif"},
     {"outline", "--frames", "0", "IN", "OUT.gif"},
     "--frames",
     "outline needs"},
    {{"push", "--frames", "2", "IN", "IN2", "OUT.gif"},
     {"push", "--direction", "up-ish", "IN", "IN2", "OUT.gif"},
     "--direction",
     "push needs"},
    {{"resize", "50%", "IN", "OUT"}, {"resize", "0x0", "IN", "OUT"}, "size must be", "resize needs"},
    {{"ripple", "--frames", "2", "IN", "OUT.gif"},
     {"ripple", "--drops", "x", "IN", "OUT.gif"},
     "--drops",
     "ripple needs"},
    {{"run", "IN", "OUT", "invert"},
     {"run", "IN", "OUT", "invert", ":", "blur-gauss", "--vertical", "0"},
     "out of range",
     "run needs"},
    {{"select-wand", "IN", "OUT"},
     {"select-wand", "--tolerance", "999", "IN", "OUT"},
     "--tolerance",
     "select-wand needs"},
    {{"shadow", "IN", "OUT"}, {"shadow", "--kind", "9", "IN", "OUT"}, "--kind", "shadow needs"},
    {{"threshold", "IN", "OUT"},
     {"threshold", "--box", "1", "IN", "OUT"},
     "--box must be 8",
     "threshold needs"},
    {{"transition", "--effect", "1", "--frames", "2", "IN", "IN2", "OUT.gif"},
     {"transition", "--effect", "9999", "IN", "IN2", "OUT.gif"},
     "9999",
     "transition needs"},
    {{"demo", "--out", "OUTDIR/g", "IN"},
     {"demo", "--out", "OUTDIR/g", "--to", "IN", "IN", "IN2"},
     "at most one",
     ""},
    {{"completion", "bash"}, {"completion", "fish"}, "bash or zsh", "completion needs the shell"},
    {{"help", "resize"}, {"help", "no-such-name"}, "no command or process named", ""},
    {{"list"}, {"list", "x"}, "list takes no arguments", ""},
    {{"list-effects"}, {"list-effects", "x"}, "list-effects takes no arguments", ""},
};

// `args` with the first input as `in`, the second as the good picture and the outputs
// as `out` (with OUT's extension, .png by default).
std::vector<std::string> Fill(const std::vector<std::string>& args, const std::string& in,
                              const std::string& out, const ScratchDir& dir) {
    // IN2 becomes this picture whatever `in` is, so a line run with a missing or damaged first
    // input has just one file at fault.
    const std::string good = dir / "good.bmp";
    std::vector<std::string> line;
    for (const std::string& a : args) {
        // The order of these tests matters. IN is compared whole, so IN2 does not fall into it,
        // and OUTDIR comes before OUT because it also begins with OUT. With `out` as "/t/out",
        // "OUTDIR/g" gives "/t/out/g", "OUT.gif" gives "/t/out.gif" and a plain "OUT" gives
        // "/t/out.png".
        if (a == "IN")
            line.push_back(in);
        else if (a == "IN2")
            line.push_back(good);
        else if (a == "GIF")
            line.push_back(in == good ? dir / "good.gif" : in);
        else if (a.rfind("OUTDIR", 0) == 0)
            line.push_back(out + a.substr(6));
        else if (a.rfind("OUT", 0) == 0)
            line.push_back(out + (a.size() > 3 ? a.substr(3) : ".png"));
        else
            line.push_back(a);
    }
    return line;
}

// True when an argument begins with `word`, so "IN" also finds IN2, and "OUT" finds OUT.gif and
// OUTDIR/g. Case counts, which keeps command names such as info and invert from being taken for
// inputs.
bool Mentions(const std::vector<std::string>& args, const char* word) {
    return std::find_if(args.begin(), args.end(),
                        [&](const std::string& a) { return a.rfind(word, 0) == 0; }) != args.end();
}

// The refusals are first gathered as plain command lines with the status and a piece of the
// message expected, then doubled with a global option in front, and run together at the end.
TEST(ExitStatus, EveryCommandSaysUsageAndFileErrorsApart) {
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(kivimg::SaveImageFile(dir / "good.bmp", PatternImage(6, 4, 24), error)) << error;
    ASSERT_TRUE(kivimg::SaveImageFile(dir / "good.gif", PatternImage(6, 4, 8, 16), error)) << error;
    // The eight signature bytes, a chunk length of 13 and half a chunk type: enough to be taken
    // for a PNG, too little to be read as one.
    WriteBytes(dir / "hostile.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H'});
    std::vector<Refusal> cases;
    const std::string good = dir / "good.bmp";
    for (const CommandShape& c : kShapes) {
        const std::string out = dir / "out";
        const std::string& name = c.good[0];
        // The unknown option goes at the end of a line that is otherwise good, so that nothing
        // else in it can cause the refusal.
        std::vector<std::string> bogus = Fill(c.good, good, out, dir);
        bogus.insert(bogus.end(), {"--bogus", "1"});
        // Lines without a placeholder touch no file and can fail through usage alone; the loop
        // leaves them after the usage cases.
        const bool files = Mentions(c.good, "IN") || Mentions(c.good, "GIF") || Mentions(c.good, "OUT");
        cases.push_back({bogus, 2, "unknown option '--bogus'"});
        cases.push_back({Fill(c.badValue, good, out, dir), 2, c.badValueMessage});
        if (!c.missingArgumentMessage.empty()) cases.push_back({{name}, 2, c.missingArgumentMessage});
        if (!files) continue;
        // The message must carry the file's name and a colon, which shows that the tool blames the
        // right one of several files.
        cases.push_back({Fill(c.good, dir / "missing.png", out, dir), 1, "missing.png: "});
        cases.push_back({Fill(c.good, dir / "hostile.png", out, dir), 1, "hostile.png: "});
        // A file where a folder should be: no output can be made there.
        if (Mentions(c.good, "OUT"))
            cases.push_back({Fill(c.good, good, good + "/out", dir), 1, "good.bmp/out"});
    }
    // The same whatever else is given.
    for (std::size_t i = 0, n = cases.size(); i < n; ++i) {
        // A copy, not a reference: the push_back below may move the vector's elements. The count
        // `n` was taken before the loop, so the added cases are not themselves doubled.
        Refusal threaded = cases[i];
        // The option goes before the command's name, so these lines also show that a command is
        // found when it is not the first word.
        threaded.args.insert(threaded.args.begin(), {"--threads", "2"});
        cases.push_back(threaded);
    }
    // These cases come after the doubling because they suit no row of the table; the first of them
    // gives --threads a bad value itself.
    const std::string missing = dir / "missing.def", out = dir / "out.png";
    cases.insert(cases.end(),
                 {{{"--threads", "x", "info", good}, 2, "--threads must be"},
                  {{"convert", "--format", "xyz", good, "-"}, 2, "--format must be"},
                  {{"convert", "--out-dir", dir / "", "-j", "x", good}, 2, "-j must be"},
                  {{"gradient", "radial", "--define", missing, out}, 1, "missing.def: "},
                  {{"apply", "gradient-radial", "--define", missing, good, out}, 1, "missing.def: "},
                  {{"apply", "gradient-radial", "--stops", "0:red", good, out}, 2, "colour stop '0:red'"},
                  {{"apply", "export-ascii", "--text", good + "/t.txt", good, out}, 1, "good.bmp/t.txt: "},
                  {{"apply", "colors-count", good, "-", "--format", "png"}, 2, "prints what it measures"}});
    // The cases hold paths only, so the good and the damaged input written above must still be in
    // the folder here.
    ExpectRefusals(cases, dir);
}

}  // namespace
