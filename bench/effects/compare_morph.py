#!/usr/bin/env python3
"""Every kivimg transition as a 30-frame animated GIF at 512 x 512, beside ImageMagick.

Each effect of `kivimg list-effects` (and the ripple) is rendered from one picture to
another as 30 frames written as a GIF; ImageMagick's `convert FROM TO -morph 28
OUT.gif` makes the same number of frames of the same pictures in the same run. The
table shows the best of --repeat runs per effect and the ratio to ImageMagick. The
pictures are astronaut.png and camera.png from ../shared/images when present, else two
generated ones. Skips (exit 0) when ImageMagick (Debian: imagemagick) is absent.

    bench/effects/compare_morph.py [--kivimg PATH] [--repeat 3]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PHOTOS = os.path.join(ROOT, "..", "shared", "images")


def best_time(args, repeat):
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def pictures(kivimg, magick, work):
    """Two 512 x 512 PNG pictures."""
    a, b = os.path.join(work, "from.png"), os.path.join(work, "to.png")
    photos = [os.path.join(PHOTOS, n) for n in ("astronaut.png", "camera.png")]
    if all(os.path.exists(p) for p in photos):
        for src, dst in zip(photos, (a, b)):
            subprocess.run([kivimg, "resize", "512x512", src, dst], check=True)
    else:
        subprocess.run([magick, "-size", "512x512", "gradient:red-blue", a], check=True)
        subprocess.run([magick, "-size", "512x512", "plasma:fractal", "-seed", "1", b], check=True)
    return a, b


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kivimg", default=os.path.join(ROOT, "build", "tools", "kivimg", "kivimg"))
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    magick = next((p for p in map(shutil.which, ("convert-im6.q16", "convert-im6", "/usr/bin/convert")) if p), None)
    if not magick:
        print("ImageMagick (convert) is not installed: skipped")
        return 0
    if not os.path.exists(args.kivimg):
        print(f"no kivimg at {args.kivimg}: build first", file=sys.stderr)
        return 1
    listing = subprocess.run([args.kivimg, "list-effects"], check=True, capture_output=True, text=True).stdout
    effects = [line.split()[1] for line in listing.splitlines() if line[:1] != " " and len(line.split()) > 1]
    with tempfile.TemporaryDirectory() as work:
        a, b = pictures(args.kivimg, magick, work)
        out = os.path.join(work, "out.gif")
        morph = best_time([magick, a, b, "-morph", "28", out], args.repeat)
        print(f"ImageMagick -morph 28 (30 frames): {morph * 1000:.0f} ms\n")
        print(f"{'effect':<18}{'kivimg ms':>10}{'/ morph':>9}")
        slower = 0
        for name in effects:
            cmd = [args.kivimg, "transition", "--effect", name, "--frames", "30", a, b, out]
            t = best_time(cmd, args.repeat)
            slower += t >= morph
            print(f"{name:<18}{t * 1000:>10.0f}{t / morph:>9.2f}")
        t = best_time([args.kivimg, "ripple", "--frames", "30", b, out], args.repeat)
        slower += t >= morph
        print(f"{'ripple':<18}{t * 1000:>10.0f}{t / morph:>9.2f}")
        print("\nevery effect faster than ImageMagick" if not slower else f"\n{slower} effects not faster")
    return 0


if __name__ == "__main__":
    sys.exit(main())
