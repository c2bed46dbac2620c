#!/usr/bin/env bash
# PSNR of each kivimg resize mode against `vips resize` (Lanczos 3) on the
# photographs, at a scale factor (default 0.5). Each photograph is first cropped to
# sides that the factor divides exactly ("even" rows): where it does not, vips puts
# the new pixels on another grid than new / old size, which costs 8-16 dB whatever
# the filter; the uncropped photographs are listed too. Skips (exit 0) when vips is
# absent.
#
#   bench/kivimg/resize-psnr.sh [KIVIMG] [SCALE] [PHOTO_DIR]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
KIVIMG="${1:-$ROOT/build/tools/kivimg/kivimg}"
SCALE="${2:-0.5}"
PHOTOS="${3:-$ROOT/../shared/images}"
command -v vips >/dev/null || { echo "skip: vips is not installed"; exit 0; }
[ -x "$KIVIMG" ] || { echo "no kivimg at $KIVIMG" >&2; exit 1; }
[ -d "$PHOTOS" ] || { echo "skip: no photographs at $PHOTOS"; exit 0; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
modes=(auto area nearest smooth bilinear bspline)
percent="$(awk -v s="$SCALE" 'BEGIN { printf "%g%%", s * 100 }')"

# PSNR in dB of b against a (same size, 8 bits per sample).
psnr() {
    vips subtract "$1" "$2" "$work/d.v"
    vips multiply "$work/d.v" "$work/d.v" "$work/sq.v"
    local mse
    mse="$(vips avg "$work/sq.v")"
    awk -v m="$mse" 'BEGIN { if (m == 0) print "inf"; else printf "%.1f", 10 * log(255 * 255 / m) / log(10) }'
}

printf "%-20s" "photo"; printf " %9s" "${modes[@]}"; echo
row() {  # name, photo
    local name="$1" photo="$2"
    vips resize "$photo" "$work/ref.png" "$SCALE"
    size="$percent"
    printf "%-20s" "$name"
    for mode in "${modes[@]}"; do
        "$KIVIMG" resize --mode "$mode" "$size" "$photo" "$work/$mode.png" 2>/dev/null ||
            { printf " %9s" "-"; continue; }
        printf " %9s" "$(psnr "$work/ref.png" "$work/$mode.png")"
    done
    echo
}

for photo in "$PHOTOS"/*.png; do
    name="$(basename "$photo" .png)"
    w="$(vipsheader -f width "$photo")" h="$(vipsheader -f height "$photo")"
    step="$(awk -v s="$SCALE" 'BEGIN { printf "%d", 1 / s + 0.5 }')"
    vips crop "$photo" "$work/even.png" 0 0 $((w / step * step)) $((h / step * step))
    row "$name even" "$work/even.png"
    [ $((w % step + h % step)) -eq 0 ] || row "$name ${w}x$h" "$photo"
done
echo "(resize $percent; dB against vips resize $SCALE)"
