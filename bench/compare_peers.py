#!/usr/bin/env python3
"""Timings of kivimg next to vips and ImageMagick on one large picture.

Every operation runs through each tool on the same side x side photograph (scaled up
from ../shared/images), on the same number of threads each (--threads, one by
default; 0 for every core): KIV_THREADS for kivimg, VIPS_CONCURRENCY for vips and
`-limit thread N` for ImageMagick, with a resource policy that keeps its pixels in
memory. From each time the tool's own load of the input and save of the output is
subtracted: half a plain copy of each through that tool (BMP for kivimg and
ImageMagick, the native .v format for vips), and the table shows the net times and
the ratios kivimg / peer.
A peer that is not installed (Debian: libvips-tools, imagemagick) is skipped, and so
are the operations it has no counterpart for.

    bench/compare_peers.py [--kivimg PATH] [--side 4096] [--repeat 3] [--threads N] [--only WORD ...]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

IM_POLICY = """<policymap>
  <policy domain="resource" name="memory" value="16GiB"/>
  <policy domain="resource" name="map" value="16GiB"/>
  <policy domain="resource" name="area" value="16GP"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="disk" value="64GiB"/>
</policymap>
"""

# name, kivimg arguments, vips pipeline, ImageMagick options, input kind.
# "{in}" and "{out}" are the files of each tool; a vips pipeline is a list of commands,
# each reading the one before's .v file. None: the tool has no such operation.
# The automatic threshold has no counterpart in either peer: they run a grey
# conversion and a fixed threshold, which is the lower bound of that work.
OPERATIONS = [
    ("median 5 x 5", ["apply", "median", "--size", "5"], [["rank", "{in}", "{out}", "5", "5", "12"]],
     ["-statistic", "Median", "5x5"], "rgb"),
    ("median 9 x 9", ["apply", "median", "--size", "9"], [["rank", "{in}", "{out}", "9", "9", "40"]],
     ["-statistic", "Median", "9x9"], "rgb"),
    ("median 15 x 15", ["apply", "median", "--size", "15"], [["rank", "{in}", "{out}", "15", "15", "112"]],
     ["-statistic", "Median", "15x15"], "rgb"),
    ("Resample bilinear 2 x up", ["resize", "--mode", "bilinear", "{2w}x{2h}"],
     [["resize", "{in}", "{out}", "2", "--kernel", "linear"]], ["-filter", "Triangle", "-resize", "200%"], "rgb"),
    ("Resample B-spline 2 x up", ["resize", "--mode", "bspline", "{2w}x{2h}"],
     [["resize", "{in}", "{out}", "2", "--kernel", "cubic"]], ["-filter", "Spline", "-resize", "200%"], "rgb"),
    ("automatic threshold (Otsu)", ["threshold", "--method", "otsu"],
     [["colourspace", "{in}", "{out}", "b-w"], ["relational_const", "{in}", "{out}", "more", "128"]],
     ["-colorspace", "Gray", "-threshold", "50%"], "rgb"),
    ("recursive Gaussian sigma 3", ["apply", "blur-gauss", "--horizontal", "9", "--vertical", "9"],
     [["gaussblur", "{in}", "{out}", "3"]], ["-blur", "0x3"], "rgb"),
    ("box blur of size 11", ["apply", "blur-box", "--size", "11"],
     [["convsep", "{in}", "{out}", "{box11}", "--precision", "integer"]], ["-statistic", "Mean", "11x11"], "rgb"),
    ("whirl and pinch", ["apply", "whirl-pinch", "--whirl", "1", "--pinch", "0.3"], None,
     ["-implode", "0.3", "-swirl", "57"], "rgba"),
    ("wave", ["apply", "wave"], None, None, "rgba"),
    ("oil paint radius 2", ["apply", "oil-paint", "--radius", "2"], None, ["-paint", "2"], "rgb"),
    ("hue and saturation", ["apply", "hue-saturation", "--hue", "100", "--saturation", "150"], None,
     ["-modulate", "100,150,100"], "rgb"),
    ("edge smoothing of a noisy alpha", ["apply", "smooth-edge"], None, None, "noisy"),
]


def best_time(command, env, repeat):
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            raise RuntimeError("%s: %s" % (" ".join(command), done.stderr.decode(errors="replace").strip()))
        best = elapsed if best is None else min(best, elapsed)
        if elapsed > 5:
            break  # long enough to be read from one run
    return best


def find_imagemagick():
    for name in ("magick", "convert-im6.q16", "convert-im6"):
        path = shutil.which(name)
        if path:
            return [path, "convert"] if name == "magick" else [path]
    return None


class Tools:
    def __init__(self, args, work):
        self.work = work
        self.repeat = args.repeat
        self.kivimg = args.kivimg
        self.vips = shutil.which("vips")
        self.magick = find_imagemagick()
        threads = str(args.threads if args.threads > 0 else os.cpu_count() or 1)
        self.threads = threads
        self.env = dict(os.environ, KIV_THREADS=threads)
        self.vips_env = dict(self.env, VIPS_CONCURRENCY=threads)
        policy = os.path.join(work, "policy")
        os.makedirs(policy, exist_ok=True)
        with open(os.path.join(policy, "policy.xml"), "w") as f:
            f.write(IM_POLICY)
        self.im_env = dict(self.env, MAGICK_CONFIGURE_PATH=policy, MAGICK_THREAD_LIMIT=threads)

    def kiv(self, *args):
        subprocess.run([self.kivimg, *args], check=True, stdout=subprocess.DEVNULL)

    def path(self, name):
        return os.path.join(self.work, name)


def make_inputs(tools, side, source):
    """The pictures each tool reads: 24-bit, 32-bit and 32-bit with a noisy alpha."""
    files = {}
    rgb = tools.path("in-rgb.bmp")
    tools.kiv("resize", "--mode", "bilinear", "%dx%d" % (side, side), source, rgb)
    files["rgb"] = rgb
    rgba = tools.path("in-rgba.bmp")
    tools.kiv("convert", "--depth", "32", rgb, rgba)
    files["rgba"] = rgba
    # Every fifth pixel or so transparent, at random.
    with open(rgba, "rb") as f:
        data = bytearray(f.read())
    offset = int.from_bytes(data[10:14], "little")
    count = (len(data) - offset) // 4
    table = bytes(0 if b < 51 else 255 for b in range(256))
    data[offset + 3::4] = os.urandom(count).translate(table)
    noisy = tools.path("in-noisy.bmp")
    with open(noisy, "wb") as f:
        f.write(data)
    files["noisy"] = noisy
    if tools.vips:
        for kind in ("rgb", "rgba"):
            native = tools.path("in-%s.v" % kind)
            subprocess.run([tools.vips, "copy", files[kind], native], check=True, env=tools.vips_env)
            files["v-" + kind] = native
        box = tools.path("box11.mat")
        with open(box, "w") as f:
            f.write("11 1 11 0\n" + " ".join(["1"] * 11) + "\n")
        files["box11"] = box
    return files


class Copier:
    """Each tool's own load and save, timed as a plain copy of a file through it."""

    def __init__(self, tools):
        self.tools = tools

    def kivimg(self, path):
        return best_time([self.tools.kivimg, "convert", path, self.tools.path("copy.bmp")], self.tools.env,
                         self.tools.repeat)

    def vips(self, path):
        return best_time([self.tools.vips, "copy", path, self.tools.path("copy.v")], self.tools.vips_env,
                         self.tools.repeat)

    def magick(self, path):
        return best_time(self.tools.magick + ["-limit", "thread", self.tools.threads, path, self.tools.path("copy.bmp")],
                         self.tools.im_env, self.tools.repeat)


def net(total, copy, source, result):
    """The time of one step less its load of `source` and save of `result`: half a
    copy of each."""
    return total - (copy(source) + copy(result)) / 2


def run_operation(tools, files, side, op):
    name, kiv_args, vips_steps, im_args, kind = op
    copier = Copier(tools)
    result = {}
    in_kind = "rgba" if kind == "noisy" else kind
    args = [a.replace("{2w}", str(2 * side)).replace("{2h}", str(2 * side)) for a in kiv_args]
    out = tools.path("out.bmp")
    total = best_time([tools.kivimg, *args, files[kind], out], tools.env, tools.repeat)
    result["kivimg"] = net(total, copier.kivimg, files[kind], out)
    if tools.vips and vips_steps:
        source, spent = files["v-" + in_kind], 0.0
        for index, step in enumerate(vips_steps):
            target = tools.path("step%d.v" % index)
            fill = {"{in}": source, "{out}": target, "{box11}": files.get("box11", "")}
            line = [tools.vips] + [fill.get(a, a) for a in step]
            spent += net(best_time(line, tools.vips_env, tools.repeat), copier.vips, source, target)
            source = target
        result["vips"] = spent
    if tools.magick and im_args:
        line = tools.magick + ["-limit", "thread", tools.threads, files[kind]] + im_args + [out]
        result["magick"] = net(best_time(line, tools.im_env, tools.repeat), copier.magick, files[kind], out)
    return result


def ratio(ours, theirs):
    if theirs is None or theirs <= 0.005:
        return "-"
    return "%.2f" % (max(ours, 0.0) / theirs)


def seconds(value):
    return "-" if value is None else "%.3f" % value


def default_source():
    """astronaut.png from $KIV_SAMPLE_IMAGES or a shared/images folder beside the checkout."""
    folders = [os.environ.get("KIV_SAMPLE_IMAGES", "")]
    folders += [os.path.join(ROOT, *[".."] * up, "shared", "images") for up in (1, 2)]
    for folder in folders:
        path = os.path.join(folder, "astronaut.png")
        if folder and os.path.exists(path):
            return os.path.normpath(path)
    return "astronaut.png"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kivimg", default=os.path.join(ROOT, "build", "tools", "kivimg", "kivimg"))
    parser.add_argument("--source", default=default_source(), help="picture scaled up to the input")
    parser.add_argument("--side", type=int, default=4096)
    parser.add_argument("--repeat", type=int, default=3, help="runs per timing (one above 5 s); the fastest counts")
    parser.add_argument("--threads", type=int, default=1, help="threads of every tool; 0 for every core")
    parser.add_argument("--only", nargs="*", default=[], help="operations whose name holds one of these words")
    args = parser.parse_args()
    if not os.access(args.kivimg, os.X_OK):
        sys.exit("compare_peers: no kivimg at %s (build first or pass --kivimg)" % args.kivimg)
    source = os.path.abspath(args.source)
    if not os.path.exists(source):
        sys.exit("compare_peers: no source picture at %s" % source)
    with tempfile.TemporaryDirectory(prefix="kiv-peers-") as work:
        tools = Tools(args, work)
        for name, present in (("vips", tools.vips), ("ImageMagick", tools.magick)):
            if not present:
                print("(%s not installed: skipped)" % name)
        files = make_inputs(tools, args.side, source)
        copier = Copier(tools)
        print("%d x %d, %s thread(s) each, net of each tool's load and save; ratios are kivimg / peer\n" %
              (args.side, args.side, tools.threads))
        print("| work | kivimg s | vips s | ImageMagick s | / vips | / ImageMagick |")
        print("|---|---|---|---|---|---|")
        # The load and save rows are whole times: a no-op convert of the BMP (vips: a
        # copy of its .v file).
        for kind, bits in (("rgb", 24), ("rgba", 32)):
            copies = {"kivimg": copier.kivimg(files[kind])}
            if tools.vips:
                copies["vips"] = copier.vips(files["v-" + kind])
            if tools.magick:
                copies["magick"] = copier.magick(files[kind])
            print("| load + save (%d-bit; vips: .v) | %s | %s | %s | %s | %s |" %
                  (bits, seconds(copies["kivimg"]), seconds(copies.get("vips")), seconds(copies.get("magick")),
                   ratio(copies["kivimg"], copies.get("vips")), ratio(copies["kivimg"], copies.get("magick"))),
                  flush=True)
        for op in OPERATIONS:
            if args.only and not any(word in op[0] for word in args.only):
                continue
            r = run_operation(tools, files, args.side, op)
            print("| %s | %s | %s | %s | %s | %s |" %
                  (op[0], seconds(r["kivimg"]), seconds(r.get("vips")), seconds(r.get("magick")),
                   ratio(r["kivimg"], r.get("vips")), ratio(r["kivimg"], r.get("magick"))), flush=True)


if __name__ == "__main__":
    main()
