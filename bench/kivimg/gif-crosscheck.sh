#!/usr/bin/env bash
# Cross-checks kivimg's GIF reader against ImageMagick on animations made from a
# photograph: frames with offsets, local tables, transparency, interlacing and every
# disposal method, and a 30-frame 512 x 512 pan optimised to changed rectangles. Each frame `kivimg frames` composes must equal ImageMagick's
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

# A 30-frame 512 x 512 slow pan, optimised by ImageMagick into changed rectangles
# with transparent unchanged pixels.
for ((i = 0; i < 30; i++)); do
    convert "$PHOTO" -resize 600x600! -crop 512x512+$((i * 3))+$((i * 2)) +repage "$(printf 'pan-%02d.png' "$i")"
done
convert -delay 5 -loop 0 pan-*.png -layers optimize pan.gif

bad=0
# Composes IN.gif with both tools into DIR; prints the two times; flags any difference.
check() {
    local gif="$1" dir="$2"
    local start mid end
    start=$(date +%s.%N)
    "$KIVIMG" frames "$gif" "$dir"
    mid=$(date +%s.%N)
    convert "$gif" -coalesce "$dir/im-%03d.png"
    end=$(date +%s.%N)
    local frames
    frames=$(ls "$dir"/frame-*.png | wc -l)
    for ((n = 0; n < frames; n++)); do
        local diff
        diff=$(compare -metric AE "$(printf '%s/frame-%03d.png' "$dir" "$n")" \
            "$(printf '%s/im-%03d.png' "$dir" "$n")" null: 2>&1 || true)
        if [ "$diff" != "0" ]; then
            echo "$gif frame $n differs from ImageMagick in $diff pixels"
            bad=1
        fi
    done
    printf '%s: %d frames; kivimg frames %.3f s, convert -coalesce %.3f s\n' "$gif" "$frames" \
        "$(echo "$mid - $start" | bc)" "$(echo "$end - $mid" | bc)"
}
check anim.gif kiv
check pan.gif pan

# A palette picture written by kivimg, read by ImageMagick.
"$KIVIMG" convert --depth 8 "$PHOTO" grey.gif
"$KIVIMG" convert grey.gif grey.png
diff=$(compare -metric AE grey.gif grey.png null: 2>&1 || true)
[ "$diff" = "0" ] || { echo "kivimg's GIF reads differently in ImageMagick ($diff pixels)"; bad=1; }

printf 'every frame equal to ImageMagick: %s\n' "$([ $bad = 0 ] && echo yes || echo NO)"
exit $bad
