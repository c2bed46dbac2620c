// The transitions of kivimg: effect table, frame rendering and the animation writer.
#include "Transitions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Command.h"
#include "DepthChange.h"
#include "Interrupt.h"
#include "Progress.h"
#include "commands/Dib32Args.h"
#include "ImageFile.h"
#include "PixelRows.h"

namespace kivimg {

using namespace KivImageTransform;

namespace {

namespace fs = std::filesystem;

// `sweepsA` says which of the effect's two parameters moves from `from` to `to` over the
// animation; the other holds the fixed value. Effects without a choice leave `fixed` empty and its
// value at 0.
TransitionEffect Numbered(std::string name, int number, bool sweepsA, long from, long to, std::string swept,
                          std::string fixed = "", long fixedDefault = 0, long fixedMax = 0) {
    TransitionEffect e;
    e.name = std::move(name);
    e.number = number;
    e.sweepsA = sweepsA;
    e.from = from;
    e.to = to;
    e.swept = std::move(swept);
    e.fixed = std::move(fixed);
    e.fixedDefault = fixedDefault;
    e.fixedMax = fixedMax;
    return e;
}

// A `from` above `to`, as for door, sweeps downwards. The `to` of -1 in iris is not an end value:
// SweptValue replaces it with half the picture's width.
std::vector<TransitionEffect> MakeTable() {
    std::vector<TransitionEffect> t = {
        Numbered("door", EFFECT_GATE_3D, false, 90, 0, "opening angle, 90 to 0 degrees",
                 "hinge: 0 left, 1 top, 2 right, 3 bottom", 0, 3),
        Numbered("clock", EFFECT_SWEEP_CLOCK, false, 0, 360, "swept angle, 0 to 360 degrees",
                 "sense: 1 clockwise, 0 anticlockwise", 1, 1),
        Numbered("clocks", EFFECT_MULTI_SWEEP_CLOCK, false, 0, 360, "swept angle in each of 10 x 10 cells",
                 "sense: 1 clockwise, 0 anticlockwise", 1, 1),
        Numbered("star", EFFECT_STAR_WIPE, true, 0, 100, "size of the star, 0 to 100 %"),
        Numbered("spiral", EFFECT_SOLENOID_WIPE, false, 0, 720, "spiral angle, 0 to 720 degrees",
                 "sense: 1 reverses", 0, 1),
        Numbered("mosaic", EFFECT_MOSAIC, true, 0, 100, "random cells revealed, 0 to 100 %"),
        Numbered("directed-mosaic", EFFECT_DIRECTION_MOSAIC, false, 0, 100, "cells revealed, 0 to 100 %",
                 "direction: 0 from the left, 1 from the top, 2 from the right, 3 from the bottom", 0, 3),
        Numbered("spin", EFFECT_SPIN, false, 90, 0, "turn angle, 90 to 0 degrees",
                 "axis: 0 horizontal, 1 vertical", 1, 1),
        Numbered("film", EFFECT_PROGRESSIVE_FILM, false, 0, 100, "progress, 0 to 100 %",
                 "variant: 1 rolls sideways, 0 up and down", 1, 1),
        Numbered("iris", EFFECT_IRIS, true, 0, -1, "half-width of the opening, 0 to half the width"),
        Numbered("bar-slide", EFFECT_BAR_SLIDE, false, 0, 100, "progress, 0 to 100 %",
                 "orientation: 0 halves slide sideways, 1 up and down", 0, 1),
        Numbered("multi-bar-slide", EFFECT_MULTI_BAR_SLIDE, false, 0, 100, "progress, 0 to 100 %",
                 "orientation: 0 bars of rows, 1 bars of columns", 0, 1),
        Numbered("slide", EFFECT_SMOOTH_SLIDE, false, 0, 100, "progress, 0 to 100 %",
                 "direction: 0 left, 1 top-left, 2 top, 3 top-right, 4 right, 5 bottom-right, 6 bottom, "
                 "7 bottom-left",
                 0, 7),
        Numbered("spread", EFFECT_SMOOTH_SPREAD, false, 0, 100, "progress, 0 to 100 %",
                 "shape: 0 circle, 1 rectangle, 2 ellipse, 3 rounded rectangle, 4 diamond", 0, 4),
        Numbered("lines", EFFECT_NARROW_BAR, false, 0, 100, "lines revealed, 0 to 100 %",
                 "variant: 0 random columns, 1 random rows, 2 from the left, 3 from the right, 4 from the "
                 "top, 5 from the bottom",
                 0, 5),
        Numbered("blinds", EFFECT_JALOUSIE, false, 0, 100, "slat opening, 0 to 100 %",
                 "slats: 1 horizontal, 0 vertical", 1, 1),
        Numbered("thaw", EFFECT_THAWING, true, 100, 0, "mosaic block size, 100 to 0 % of 40 pixels"),
        Numbered("side-roll", EFFECT_SIDE_ROLL, false, 0, 100, "progress, 0 to 100 %",
                 "direction: 0 from the left, 1 from the top, 2 from the right, 3 from the bottom", 0, 3),
    };
    // Push and diamond have no effect number. The -1 keeps FindTransition from matching them by
    // number, and `kind` sends RenderTransitionFrame to their own functions.
    TransitionEffect push = Numbered("push", -1, false, 0, 100, "progress, 0 to 100 %",
                                     "direction: 0 leftwards, 1 upwards, 2 rightwards, 3 downwards", 0, 3);
    push.kind = TransitionKind::Push;
    TransitionEffect diamond = Numbered("diamond", -1, false, 0, 100, "progress, 0 to 100 %");
    diamond.kind = TransitionKind::Diamond;
    t.push_back(push);
    t.push_back(diamond);
    return t;
}

// Lays the 32-bit `part` over the 24-bit `canvas` at (left, top) by the part's alpha.
void LayOver(CKivObjImage& canvas, BITMAPINFOHEADER* part, const RECT& at) {
    // The 1 makes this a view that does not own the block, which RenderTransitionFrame releases
    // itself after the call.
    CKivObjImage view(part, 1);
    for (int y = 0; y < view.Height(); ++y) {
        const int cy = at.top + y;
        // The part may reach over any edge of the canvas, so rows here and columns below are
        // clipped one by one.
        if (cy < 0 || cy >= canvas.Height()) continue;
        const unsigned char* p = view.GetBits(y);
        unsigned char* c = canvas.GetBits(cy);
        for (int x = 0; x < view.Width(); ++x, p += 4) {
            const int cx = at.left + x;
            if (cx < 0 || cx >= canvas.Width() || p[3] == 0) continue;
            unsigned char* d = c + 3 * cx;
            // A weighted mean by alpha, rounded down: 200 at alpha 128 over 100 gives (25600 +
            // 12700) / 255 = 150. Alpha 255 replaces the canvas value completely.
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<unsigned char>((p[k] * p[3] + d[k] * (255 - p[3])) / 255);
        }
    }
}

// Takes over the block in `made`: with 0 as its second argument `owned` frees it on return, also
// when the conversion fails. A null block becomes an error message.
bool Take24(BITMAPINFOHEADER* made, CKivObjImage& out, std::string& error) {
    if (!made) return Fail(error, "the effect made no frame (out of memory?)");
    const CKivObjImage owned(made, 0);
    if (!ConvertDepth(owned, 24, out)) return Fail(error, "out of memory");
    return true;
}

// The animation's options: `colours` with every frame shown `delayMs`, for ever.
GifOptions Looping(GifOptions colours, int delayMs) {
    colours.delayMs = delayMs;
    colours.loopCount = 0;
    return colours;
}

}  // namespace

const std::vector<TransitionEffect>& TransitionEffects() {
    // Built at the first call and kept until the program ends, so the pointers FindTransition
    // returns into it stay valid.
    static const std::vector<TransitionEffect> table = MakeTable();
    return table;
}

const TransitionEffect* FindTransition(const std::string& key) {
    for (const TransitionEffect& e : TransitionEffects()) {
        // The key may be a name or a number in decimal. Without the test for a number of 0 or
        // more, the key "-1" would find push.
        if (e.name == key || (e.number >= 0 && key == std::to_string(e.number))) return &e;
    }
    return nullptr;
}

// Steps evenly so that frame 0 has `from` and the last frame has exactly the end value: door, 90
// to 0 in four frames, gives 90, 60, 30 and 0. For iris in a picture 101 wide the end is 50. A
// single frame shows the end, which also avoids dividing by zero. The product is taken in long
// long so that it does not overflow a 32-bit long.
long SweptValue(const TransitionEffect& effect, int index, int count, int width) {
    const long to = effect.to < 0 ? width / 2 : effect.to;
    if (count <= 1) return to;
    return effect.from + static_cast<long>((static_cast<long long>(to) - effect.from) * index / (count - 1));
}

// Leaves a 24-bit frame in `out` whichever way it is made. Push and diamond return a whole frame,
// which Take24 converts; the numbered effects return only a part of `to`, which is laid over a
// copy of `from`.
bool RenderTransitionFrame(const TransitionEffect& effect, long fixed, const CKivObjImage& from,
                           const CKivObjImage& to, int index, int count, CKivObjImage& out,
                           std::string& error) {
    const long swept = SweptValue(effect, index, count, from.Width());
    if (effect.kind == TransitionKind::Push)
        return Take24(GenerateRunPushEffect(to.GetImageBits(), from.GetImageBits(), static_cast<int>(fixed),
                                            static_cast<int>(swept)),
                      out, error);
    if (effect.kind == TransitionKind::Diamond)
        return Take24(DiamondEffectDIB(to.GetImageBits(), from.GetImageBits(), 0, 0, static_cast<int>(swept)),
                      out, error);
    BITMAPINFOHEADER* part = nullptr;
    RECT at{};
    // Puts the moving value into the parameter this effect sweeps: star passes the size as `a` and
    // its fixed value as `b`, while door passes the hinge as `a` and the angle as `b`.
    const long a = effect.sweepsA ? swept : fixed, b = effect.sweepsA ? fixed : swept;
    if (!GeneralEffectFrame(effect.number, to.GetImageBits(), a, b, &part, &at))
        return Fail(error, "the effect made no frame");
    // The result is kept instead of returning at once, so that `part` is released on failure as
    // well.
    const bool ok = ConvertDepth(from, 24, out);
    if (ok) LayOver(out, part, at);
    ReleaseBitmapBlock(part);
    return ok || Fail(error, "out of memory");
}

bool NextRippleFrame(CRippleEffect& ripple, int index, long drops, CKivObjImage& frame, std::string& error) {
    // A few random drops every ten frames keep the water moving.
    if (index % 10 == 9)
        for (long d = 0; d < drops; ++d) ripple.HeightBlob(-1, -1, 10, 200, 0);
    BITMAPINFOHEADER* next = ripple.NextToRipple();
    if (!next) return Fail(error, "out of memory");
    // Owns the new block until Transfer moves it into `frame`, so a failed transfer does not leak
    // it.
    CKivObjImage owned(next, 0);
    return frame.Transfer(owned) || Fail(error, "out of memory");
}

// An existing directory, or a path ending in a slash, means numbered PNG frames; the slash works
// for a directory that does not exist yet. Only the spellings .gif and .GIF are taken, so .Gif is
// refused. The error code overload keeps an unreadable path from throwing.
bool AnimationWriter::Accepts(const std::string& out, std::string& error) {
    std::error_code ec;
    if (!out.empty() && (out.back() == '/' || fs::is_directory(out, ec))) return true;
    const std::string ext = fs::path(out).extension().string();
    if (ext == ".gif" || ext == ".GIF") return true;
    return Fail(error, "OUT must be a .gif file or a directory for numbered PNG frames, not '" + out + "'");
}

// Expects a path that Accepts has approved: it must not be empty, because its last character is
// read. The mode is settled here once, so a directory made later by Add does not change it.
AnimationWriter::AnimationWriter(std::string out, int delayMs, GifOptions colours)
    : m_out(std::move(out)), m_animator(Looping(colours, delayMs)) {
    std::error_code ec;
    m_gif = !(m_out.back() == '/' || fs::is_directory(m_out, ec));
}

bool AnimationWriter::Add(const CKivObjImage& frame, std::string& error) {
    // Holds the path that an error message should name; in directory mode it is narrowed to the
    // frame's own file below.
    m_failed = m_out;
    if (!m_gif) {
        std::error_code ec;
        // create_directories returns true only when it really made the directory, so the flag
        // stays false for one that was there before. Later frames get false and leave the flag as
        // it is.
        if (fs::create_directories(m_out, ec)) m_madeDirectory = true;
        if (ec) return Fail(error, ec.message());
        char name[32];
        // At least three digits keep the names in order: frame-000.png, frame-001.png and so on up
        // to frame-999.png.
        std::snprintf(name, sizeof name, "frame-%03d.png", m_count++);
        m_failed = (fs::path(m_out) / name).string();
        if (!SaveImageFile(m_failed, frame, error)) return false;
        // Noted only after a successful save, so Abandon deletes the frames this run completed.
        m_written.push_back(m_failed);
        return true;
    }
    return m_animator.Add(frame, error);
}

// Does its best and ignores errors from the removals. In GIF mode the list is empty, because
// nothing reaches the disk before Finish.
void AnimationWriter::Abandon() {
    std::error_code ec;
    for (const std::string& file : m_written) fs::remove(file, ec);
    m_written.clear();
    if (m_madeDirectory) fs::remove(m_out, ec);  // only when empty
}

bool AnimationWriter::Finish(std::string& error, CKivCommonProgress* progress) {
    m_failed = m_out;
    if (!m_gif) return true;
    GifAnimation animation;
    std::vector<unsigned char> bytes;
    // Each step runs only if the one before succeeded, so the output file is touched only once the
    // whole GIF has been encoded.
    return m_animator.Finish(progress, animation, error) && EncodeGif(animation, bytes, error) &&
           WriteFileAtomically(m_out, bytes, error);
}

// Calls `make` for frames 0 to count - 1 in order and gives each to the writer before asking for
// the next. The return value is the command's exit status.
int WriteAnimation(const std::string& label, int count, const std::string& out, int delayMs,
                   const GifOptions& colours, const FrameMaker& make) {
    AnimationWriter writer(out, delayMs, colours);
    TerminalProgress progress(label);
    std::string error;
    // The frames take the first half of the bar, the palette work the second.
    progress.BeginStep(0.5f);
    // A run that does not finish leaves no frame behind.
    for (int i = 0; i < count; ++i) {
        CKivObjImage frame;
        const bool made = make(i, frame, error);
        if (!made || !writer.Add(frame, error)) {
            writer.Abandon();
            // A frame that could not be made is reported against the output path, one that could
            // not be stored against the file the writer was working on. An interrupt takes
            // precedence over both.
            return Interrupted() ? InterruptedExit() : FileError(made ? writer.Failed() : out, error);
        }
        progress.SetProgress(static_cast<float>(i + 1) / static_cast<float>(count));
        if (Interrupted() || progress.IsCancelled()) return writer.Abandon(), InterruptedExit();
    }
    progress.EndStep();
    progress.BeginStep(0.5f);
    const bool written = writer.Finish(error, &progress);
    progress.EndStep();
    progress.Finish();
    // Cancelling can also make Finish return false, so this is asked before `written`; otherwise
    // the user's own interrupt would be shown as a file error.
    if (Interrupted() || progress.IsCancelled()) return InterruptedExit();
    if (!written) return FileError(writer.Failed(), error);
    return kExitOk;
}

// Arguments and the output path are checked before the pictures are loaded, so a mistake in the
// command line costs no decoding.
int RunTransitionFrames(const TransitionEffect& effect, long fixed, const ParsedArgs& parsed) {
    if (parsed.positional.size() != 3) return UsageError(effect.name + " needs FROM, TO and OUT");
    const std::string &fromPath = parsed.positional[0], &toPath = parsed.positional[1],
                      &out = parsed.positional[2];
    std::string error;
    if (!AnimationWriter::Accepts(out, error)) return UsageError(error);
    long seed = 1;
    if (const int s = dib32cmd::OptionInt(parsed, "seed", 0, 2147483647L, seed); s != kExitOk) return s;
    CKivObjImage from, to;
    if (!dib32cmd::Load32(fromPath, from, error)) return FileError(fromPath, error);
    if (!dib32cmd::Load32(toPath, to, error)) return FileError(toPath, error);
    // The frames take their sweep from the width of FROM and combine both pictures pixel by pixel;
    // the tool does not scale one to fit the other here.
    if (from.Width() != to.Width() || from.Height() != to.Height())
        return FileError(toPath, "is " + std::to_string(to.Width()) + " x " + std::to_string(to.Height()) +
                                     ", FROM is " + std::to_string(from.Width()) + " x " +
                                     std::to_string(from.Height()) +
                                     ": the pictures must have the same size");
    int count = 0, delay = 0;
    GifOptions colours;
    if (const int s = AnimationOptions(parsed, from.Width(), from.Height(), count, delay, colours);
        s != kExitOk)
        return s;
    // Seeded once for the whole run and not for each frame, directly before the frames are made.
    KivSrand(static_cast<unsigned>(seed));
    // The lambda refers to local variables, which is sound because WriteAnimation calls it only
    // before returning.
    return WriteAnimation(effect.name, count, out, delay, colours,
                          [&](int i, CKivObjImage& frame, std::string& why) {
                              return RenderTransitionFrame(effect, fixed, from, to, i, count, frame, why);
                          });
}

int AnimationOptions(const ParsedArgs& parsed, int width, int height, int& count, int& delayMs,
                     GifOptions& colours) {
    long frames = 30, delay = 80;
    if (const int s = dib32cmd::OptionInt(parsed, "frames", 1, 1000, frames); s != kExitOk) return s;
    if (const int s = dib32cmd::OptionInt(parsed, "delay", 0, 65535, delay); s != kExitOk) return s;
    if (const int s = ParseGifColourOptions(parsed, colours); s != kExitOk) return s;
    // Every GIF frame is held until the file is written, at most the whole picture
    // each: at most 2^30 pixels of frames.
    if (static_cast<long long>(frames) * width * height > (1LL << 30))
        return UsageError("--frames " + std::to_string(frames) + " of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pictures is more than the tool holds");
    // Both fit an int by the ranges asked for above, and they are set only when all checks have
    // passed.
    count = static_cast<int>(frames);
    delayMs = static_cast<int>(delay);
    return kExitOk;
}

}  // namespace kivimg
