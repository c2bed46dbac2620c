// Transitions for kivimg: the effects by name with the parameter each frame sweeps,
// the frames laid over the outgoing picture, and the writer of the frames as an
// animated GIF or as numbered PNG files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Command.h"
#include "GifAnimate.h"
#include "GifFile.h"

namespace kivimg {

// How a transition makes one frame.
enum class TransitionKind {
    Numbered,  // GeneralEffectFrame: the visible part of TO laid over FROM
    Push,      // GenerateRunPushEffect of TO over FROM
    Diamond,   // DiamondEffectDIB from FROM to TO
};

struct TransitionEffect {
    std::string name;
    int number = -1;  // effect number for Numbered
    TransitionKind kind = TransitionKind::Numbered;
    bool sweepsA = false;  // the frames sweep a (else b)
    // The swept parameter at 0 % and at 100 %; -1 as the end means the picture's half-width.
    long from = 0, to = 100;
    std::string fixed;  // what the other parameter means, "" when it has none
    long fixedDefault = 0;
    long fixedMax = 0;  // the other parameter runs 0 ... fixedMax
    std::string swept;  // what the swept parameter is
};

// Every effect, by number, then push and diamond.
const std::vector<TransitionEffect>& TransitionEffects();
// By name or by number; null when there is none.
const TransitionEffect* FindTransition(const std::string& nameOrNumber);

// The swept parameter of frame `index` of `count` (0 % ... 100 %).
long SweptValue(const TransitionEffect& effect, int index, int count, int width);

// Frame `index` of `count` of the transition from FROM to TO (32-bit, same size): a
// 24-bit picture of FROM's size. False with the reason.
bool RenderTransitionFrame(const TransitionEffect& effect, long fixed, const CKivObjImage& from,
                           const CKivObjImage& to, int index, int count, CKivObjImage& out,
                           std::string& error);

// Frame `index` of a running ripple: every tenth frame first gets `drops` random
// drops, then one step is simulated and rendered. False with the reason.
bool NextRippleFrame(KivImageTransform::CRippleEffect& ripple, int index, long drops, CKivObjImage& frame,
                     std::string& error);

// Collects frames and writes them: OUT ending in .gif becomes an animation made as
// `kivimg gif` makes one (each frame cut to what changed since the one before, the
// colours of `colours`); an existing directory, or a path ending in '/', gets
// frame-000.png ... instead.
class AnimationWriter {
public:
    // False with a usage message when OUT is neither.
    static bool Accepts(const std::string& out, std::string& error);
    // `colours` gives the palette options; its delay is `delayMs`.
    AnimationWriter(std::string out, int delayMs, GifOptions colours = {});
    // Adds a 24- or 32-bit frame; false with the reason.
    bool Add(const CKivObjImage& frame, std::string& error);
    // Writes the GIF (the PNGs are written as they come), the palette work reported to
    // `progress` when there is one; false with the reason.
    bool Finish(std::string& error, KivImageTransform::CKivCommonProgress* progress = nullptr);
    // Removes the PNG frames written so far, after a failure.
    void Abandon();
    // The file a failure is about.
    const std::string& Failed() const { return m_failed; }

private:
    std::string m_out, m_failed;
    bool m_gif = false;
    int m_count = 0;
    GifAnimator m_animator;
    std::vector<std::string> m_written;  // PNG frames
    bool m_madeDirectory = false;
};

// Makes frames 0 ... count - 1 with `make` and writes them to `out` (see
// AnimationWriter) with the palette options `colours`, with a progress bar labelled
// `label` on a terminal; returns the exit status (the failure reported on stderr).
using FrameMaker = std::function<bool(int index, CKivObjImage& frame, std::string& error)>;
int WriteAnimation(const std::string& label, int count, const std::string& out, int delayMs,
                   const GifOptions& colours, const FrameMaker& make);

// The transition of `effect` with its other parameter `fixed` from the positional
// FROM TO OUT of `parsed`, with --frames, --delay, --seed and the GIF colour options;
// the exit status.
int RunTransitionFrames(const TransitionEffect& effect, long fixed, const ParsedArgs& parsed);

// Reads --frames (1 ... 1000, default 30), --delay (0 ... 65535 ms, default 80) and
// the GIF colour options, and checks that `count` frames of width x height fit in
// memory; the exit status.
int AnimationOptions(const ParsedArgs& parsed, int width, int height, int& count, int& delayMs,
                     GifOptions& colours);

// The demo gallery's transitions.html in `dir`: every transition from `from` to `to`
// (stretched to from's size; when invalid, `from` upside down in negative) and the
// ripple, as animated GIFs, each made by the command the page shows. kExitOk, or the
// status of the failure it reported.
int WriteTransitionGallery(const CKivObjImage& from, const CKivObjImage& to, const std::string& dir);

}  // namespace kivimg
