#!/usr/bin/env bash
# Cross-checks kivimg's GIF reader against ImageMagick on an animation made from a
# photograph: frames with offsets, local tables, transparency, interlacing and every
# disposal method. Each frame `kivimg frames` composes must equal ImageMagick's
# coalesced frame pixel for pixel; a single-picture round trip through kivimg must
# decode in ImageMagick to the same pixels. Reports the time of both readers.
# Skips (exit 0) when ImageMagick is not installed.
#
#   bench/kivimg/gif-crosscheck.sh [KIVIMG] [PHOTO]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
KIVIMG="${1:-$ROOT/build/tools/kivimg/kivimg}"
PHOTO="${2:-$ROOT/../shared/images/astronaut.png}"
if ! command -v convert >/dev/null || ! command -v compare >/dev/null; then
    echo "skip: ImageMagick (convert, compare) is not installed"
    exit 0
fi
[ -x "$KIVIMG" ] || { echo "no kivimg at $KIVIMG" >&2; exit 1; }
[ -f "$PHOTO" ] || { echo "skip: no photograph at $PHOTO"; exit 0; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Pieces: the whole picture and crops, one with transparent corners; all interlaced.
convert "$PHOTO" -resize 320x320! -colors 256 base.gif
convert "$PHOTO" -resize 320x320! -crop 120x90+40+60 +repage -colors 60 \
    \( +clone -alpha extract -fill black -colorize 100 -fill white -draw "circle 60,45 60,2" \) \
    -alpha off -compose CopyOpacity -composite piece1.gif
convert "$PHOTO" -resize 320x320! -crop 100x140+180+20 +repage -negate -colors 16 piece2.gif
convert "$PHOTO" -resize 320x320! -crop 64x64+0+0 +repage -colors 8 -interlace GIF piece3.gif
convert -loop 0 -delay 10 -dispose none base.gif \
    -dispose background -page +40+60 piece1.gif \
    -dispose previous -page +180+20 piece2.gif \
    -dispose none -page +10+200 piece3.gif \
    -dispose previous -page +100+100 piece1.gif \
    -dispose none -page +200+200 piece3.gif -interlace GIF anim.gif

start=$(date +%s.%N)
"$KIVIMG" frames anim.gif kiv
mid=$(date +%s.%N)
convert anim.gif -coalesce im-%03d.png
end=$(date +%s.%N)

frames=$(ls kiv | wc -l)
bad=0
for ((n = 0; n < frames; n++)); do
    ours=$(printf 'kiv/frame-%03d.png' "$n")
    theirs=$(printf 'im-%03d.png' "$n")
    diff=$(compare -metric AE "$ours" "$theirs" null: 2>&1 || true)
    if [ "$diff" != "0" ]; then
        echo "frame $n differs from ImageMagick in $diff pixels"
        bad=1
    fi
done

# A palette picture written by kivimg, read by ImageMagick.
"$KIVIMG" convert --depth 8 "$PHOTO" grey.gif
"$KIVIMG" convert grey.gif grey.png
diff=$(compare -metric AE grey.gif grey.png null: 2>&1 || true)
[ "$diff" = "0" ] || { echo "kivimg's GIF reads differently in ImageMagick ($diff pixels)"; bad=1; }

printf 'frames: %d, all equal to ImageMagick: %s\n' "$frames" "$([ $bad = 0 ] && echo yes || echo NO)"
printf 'kivimg frames: %.3f s   convert -coalesce: %.3f s\n' \
    "$(echo "$mid - $start" | bc)" "$(echo "$end - $mid" | bc)"
exit $bad
