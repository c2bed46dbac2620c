#!/usr/bin/env python3
"""256-colour quantization with Floyd-Steinberg dithering: kivimg next to ImageMagick.

Both tools turn the same side x side photograph (astronaut.png from ../shared/images,
scaled up bilinearly by kivimg) into an 8-bit palette picture, one thread each
(`-limit thread 1` for ImageMagick):

    kivimg convert --depth 8 --colors 256 --dither floyd IN OUT
    convert IN -colors 256 -dither FloydSteinberg OUT

Input and outputs are BMP files. Each time is also shown net of a plain copy of the
input through the same tool (load and save). The PSNR of each result against the
original comes from ImageMagick's `compare`; ImageMagick also reads kivimg's result
back and must find it equal to kivimg's own 24-bit rendering of it. The script exits
non-zero when kivimg is slower or its PSNR is more than 0.5 dB below ImageMagick's,
and skips (exit 0) when ImageMagick is not installed (Debian: imagemagick).

    bench/quantize_vs_imagemagick.py [--kivimg PATH] [--side 4096] [--repeat 3]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def best_time(command, repeat, env=None):
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def compare(metric, a, b):
    # compare prints the metric on stderr and exits 1 when the pictures differ.
    run = subprocess.run(["compare", "-metric", metric, a, b, "null:"], capture_output=True, text=True)
    return run.stderr.strip().split()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kivimg", default=os.path.join(ROOT, "build", "tools", "kivimg", "kivimg"))
    parser.add_argument("--side", type=int, default=4096)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    convert = next((p for p in map(shutil.which, ("convert-im6.q16", "convert-im6", "/usr/bin/convert")) if p), None)
    if not convert or not shutil.which("compare"):
        print("skipped: ImageMagick (convert, compare) is not installed")
        return 0
    photo = os.environ.get("KIV_SAMPLE_IMAGES", os.path.join(ROOT, "..", "shared", "images"))
    photo = os.path.join(photo, "astronaut.png")
    if not os.path.exists(photo) or not os.path.exists(args.kivimg):
        print(f"skipped: needs {photo} and {args.kivimg}")
        return 0

    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.bmp")
        subprocess.run([args.kivimg, "resize", "--mode", "bilinear", f"{args.side}x{args.side}", photo, src],
                       check=True)
        ours, theirs = os.path.join(tmp, "kivimg.bmp"), os.path.join(tmp, "magick.bmp")
        copy = os.path.join(tmp, "copy.bmp")
        env = dict(os.environ, MAGICK_THREAD_LIMIT="1", OMP_NUM_THREADS="1", KIV_THREADS="1")
        im = [convert, "-limit", "thread", "1"]
        t_ours = best_time([args.kivimg, "convert", "--depth", "8", "--colors", "256", "--dither", "floyd", src,
                            ours], args.repeat, env)
        t_theirs = best_time(im + [src, "-colors", "256", "-dither", "FloydSteinberg", theirs], args.repeat, env)
        c_ours = best_time([args.kivimg, "convert", src, copy], args.repeat, env)
        c_theirs = best_time(im + [src, copy], args.repeat, env)
        psnr_ours, psnr_theirs = float(compare("PSNR", src, ours)), float(compare("PSNR", src, theirs))
        wide = os.path.join(tmp, "kivimg24.bmp")
        subprocess.run([args.kivimg, "convert", "--depth", "24", ours, wide], check=True)
        same = compare("AE", ours, wide) == "0"

    print(f"{args.side} x {args.side}, 256 colours, Floyd-Steinberg, one thread, best of {args.repeat}")
    print(f"{'':12} {'time s':>8} {'net s':>8} {'PSNR dB':>8}")
    print(f"{'kivimg':12} {t_ours:8.3f} {t_ours - c_ours:8.3f} {psnr_ours:8.2f}")
    print(f"{'ImageMagick':12} {t_theirs:8.3f} {t_theirs - c_theirs:8.3f} {psnr_theirs:8.2f}")
    print(f"ImageMagick reads kivimg's palette picture as kivimg does: {'yes' if same else 'NO'}")
    ok = t_ours < t_theirs and psnr_ours >= psnr_theirs - 0.5 and same
    print("kivimg is faster and within 0.5 dB" if ok else "FAILED: kivimg is slower or more than 0.5 dB below")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
