#!/usr/bin/env python3
"""Animated GIF from whole frames: kivimg next to ImageMagick and gifsicle.

The script makes a 30-frame 512 x 512 sequence from a photograph (astronaut.png from
../shared/images): a slow pan over the picture, then a fade towards black while
the pan goes on. The same PNG frames go through

    kivimg gif [--palette global] [--dither none] f*.png ours.gif
    convert -delay 10 -loop 0 f*.png -layers optimize im.gif
    gifsicle -O3 -d 10 -l f*.gif -o gs.gif

where gifsicle, which reads GIF only, gets each frame as a 256-colour GIF made by
`kivimg convert --colors 256` (not timed with it). For each it prints the file size,
the time and the mean PSNR of its decoded frames (ImageMagick's -coalesce) against
the input frames. Our frames must decode exactly alike in ImageMagick, in Pillow and
in `kivimg frames`. The script exits non-zero when our GIF is not smaller than
ImageMagick's, more than 10 % larger than gifsicle's, slower than ImageMagick, or
decodes differently; it skips (exit 0) the peers that are not installed (Debian:
imagemagick, gifsicle, python3-pil).

    bench/gif_vs_peers.py [--kivimg PATH] [--photo PATH] [--frames 30] [--side 512]
                          [--palette global|local] [--dither none|floyd|...] [--keep DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

try:
    from PIL import Image, ImageSequence
except ImportError:  # the distribution's Python has python3-pil when another one runs first
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3") and "KIV_REEXEC" not in os.environ:
        os.environ["KIV_REEXEC"] = "1"
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    Image = None


def imagemagick():
    for name in ("/usr/bin/convert", "convert"):
        path = shutil.which(name)
        if not path:
            continue
        run = subprocess.run([path, "-version"], capture_output=True, text=True)
        if "ImageMagick" in run.stdout:
            return path
    return None


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def make_frames(convert, photo, count, side, work):
    """Frame i: a side x side window moving slowly over the photograph, darkened
    from the middle of the sequence on."""
    big = os.path.join(work, "big.png")
    subprocess.run([convert, photo, "-resize", f"{side + 2 * count}x{side + 2 * count}!", big], check=True)
    paths = []
    for i in range(count):
        fade = 100 if i < count // 2 else 100 - (i - count // 2) * 50 // (count - count // 2)
        path = os.path.join(work, f"f{i:02d}.png")
        subprocess.run([convert, big, "-crop", f"{side}x{side}+{2 * i}+{i}", "+repage",
                        "-modulate", f"{fade}", "-type", "TrueColor", "-define", "png:color-type=2", path],
                       check=True)
        paths.append(path)
    return paths


def psnr(convert, a, b):
    compare = os.path.join(os.path.dirname(convert), "compare")
    run = subprocess.run([compare, "-metric", "PSNR", a, b, "null:"], capture_output=True, text=True)
    value = run.stderr.strip().split()[0]
    return 99.0 if value == "inf" else float(value)


def coalesced(convert, gif, work, tag):
    pattern = os.path.join(work, f"{tag}-%03d.png")
    subprocess.run([convert, gif, "-coalesce", "-type", "TrueColor", pattern], check=True)
    return sorted(os.path.join(work, n) for n in os.listdir(work) if n.startswith(f"{tag}-"))


def rgb_bytes(path):
    with Image.open(path) as im:
        return im.convert("RGB").tobytes()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kivimg", default=os.path.join(ROOT, "build", "tools", "kivimg", "kivimg"))
    parser.add_argument("--photo", default=os.path.join(ROOT, "..", "shared", "images", "astronaut.png"))
    parser.add_argument("--frames", type=int, default=30)
    parser.add_argument("--side", type=int, default=512)
    parser.add_argument("--palette", default="global")
    parser.add_argument("--dither", default="none")
    parser.add_argument("--keep", help="keep the frames and results in this directory")
    args = parser.parse_args()

    convert = imagemagick()
    if not convert:
        print("skip: ImageMagick is not installed (it makes the frames)")
        return 0
    if not os.path.exists(args.photo):
        print(f"skip: no photograph at {args.photo}")
        return 0
    work = args.keep or tempfile.mkdtemp(prefix="kiv-gif-")
    os.makedirs(work, exist_ok=True)
    try:
        return run(args, convert, work)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def run(args, convert, work):
    frames = make_frames(convert, args.photo, args.frames, args.side, work)
    results = {}
    ours = os.path.join(work, "ours.gif")
    results["kivimg"] = (ours, timed([args.kivimg, "gif", "--palette", args.palette, "--dither", args.dither,
                                      "--delay", "100"] + frames + [ours]))
    im = os.path.join(work, "im.gif")
    results["ImageMagick"] = (im, timed([convert, "-limit", "thread", "1", "-delay", "10", "-loop", "0"] + frames +
                                        ["-layers", "optimize", im]))
    gifsicle = shutil.which("gifsicle")
    if gifsicle:
        singles = []
        for f in frames:
            singles.append(f[:-4] + ".gif")
            subprocess.run([args.kivimg, "convert", "--colors", "256", f, singles[-1]], check=True)
        gs = os.path.join(work, "gs.gif")
        results["gifsicle -O3"] = (gs, timed([gifsicle, "-O3", "-d", "10", "-l"] + singles + ["-o", gs]))
    else:
        print("gifsicle is not installed: its figures are skipped")

    print(f"{args.frames} frames of {args.side} x {args.side}, palette {args.palette}, dither {args.dither}")
    print(f"{'tool':<14}{'bytes':>10}{'seconds':>10}{'mean PSNR':>11}")
    for tool, (path, seconds) in results.items():
        decoded = coalesced(convert, path, work, tool.split()[0].lower())
        mean = sum(psnr(convert, a, b) for a, b in zip(frames, decoded)) / len(frames)
        print(f"{tool:<14}{os.path.getsize(path):>10}{seconds:>10.3f}{mean:>10.2f}")

    failures = check_exact(args, convert, ours, work)
    size = os.path.getsize(ours)
    if size >= os.path.getsize(im):
        failures.append("our GIF is not smaller than ImageMagick's")
    if gifsicle and size > 1.1 * os.path.getsize(results["gifsicle -O3"][0]):
        failures.append("our GIF is more than 10 % larger than gifsicle's")
    if results["kivimg"][1] >= results["ImageMagick"][1]:
        failures.append("kivimg is slower than ImageMagick")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


def check_exact(args, convert, ours, work):
    """Our frames as kivimg, ImageMagick and Pillow decode them must be equal."""
    out = os.path.join(work, "kivimg-frames")
    subprocess.run([args.kivimg, "frames", ours, out], check=True)
    own = [os.path.join(out, n) for n in sorted(os.listdir(out))]
    failures = []
    if len(own) != args.frames:
        failures.append(f"kivimg frames gives {len(own)} frames, not {args.frames}")
    magick = coalesced(convert, ours, work, "exact")
    compare = os.path.join(os.path.dirname(convert), "compare")
    for n, (a, b) in enumerate(zip(own, magick)):
        run = subprocess.run([compare, "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
        if run.stderr.strip().split()[0] != "0":
            failures.append(f"frame {n} differs in ImageMagick")
    if Image is None:
        print("Pillow is not installed: its check is skipped")
        return failures
    with Image.open(ours) as gif:
        for n, frame in enumerate(ImageSequence.Iterator(gif)):
            if n >= len(own) or frame.convert("RGB").tobytes() != rgb_bytes(own[n]):
                failures.append(f"frame {n} differs in Pillow")
    print(f"decoded alike: kivimg frames, ImageMagick and{'' if Image else ' no'} Pillow, {len(own)} frames")
    return failures


if __name__ == "__main__":
    sys.exit(main())
