#!/usr/bin/env bash
# Side by side on this machine: the bundled licence text (52 KB) and the
# Chinese essay repeated to about 42 KB, typeset and rendered by `qor typeset`
# (optimum fit, pages of 400 x 600 points, one PNG a page) and by pango-view
# (greedy lines through cairo, the whole text as one picture 400 points
# wide), both in DejaVu Sans 16 at 72 dpi, justified. Prints wall time, the
# ratio ours / pango's and each side's peak memory (/usr/bin/time -v).
#
# usage: bench/typeset_vs_pango.sh [QOR_BINARY]   (default build/release/tools/qor)
set -euo pipefail
cd "$(dirname "$0")/.."
qor="${1:-build/release/tools/qor}"
runs="${RUNS:-3}"
[ -x "$qor" ] || { echo "no $qor: build it with scripts/build or cmake --build build/release --target qor" >&2; exit 1; }
command -v pango-view >/dev/null || { echo "pango-view is missing (Debian pango1.0-tools)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export APP_HOME="$work/home" VELTRIX_RESOURCE_PATH="$PWD/resources/veltrix"
mkdir -p "$APP_HOME"
cp resources/texts/gpl-licences.txt "$work/english.txt"
for _ in 1 2 3 4 5 6 7 8 9 10; do cat resources/texts/chinese-essay.txt; done > "$work/chinese.txt"

# Best wall seconds of $runs runs and the peak resident kilobytes of the last.
measure() {
  local best="" peak="" i start end seconds
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    start=$(date +%s.%N)
    /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null 2> "$work/stderr.txt"
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc -l)" = 1 ]; then best=$seconds; fi
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  done
  echo "$best $peak"
}

printf '%-8s %12s %12s %8s %14s %14s\n' text "qor s" "pango s" ratio "qor peak KB" "pango peak KB"
for text in english chinese; do
  read -r ours ours_peak < <(measure "$qor" typeset --width 400 --height 600 --align justify "$work/$text.txt" "$work/out")
  read -r theirs theirs_peak < <(measure pango-view -q --dpi=72 --width=400 --wrap=word --justify \
    --font="DejaVu Sans 16" --margin=16 --output="$work/out/pango.png" "$work/$text.txt")
  ratio=$(echo "$ours / $theirs" | bc -l)
  printf '%-8s %12.3f %12.3f %8.2f %14s %14s\n' "$text" "$ours" "$theirs" "$ratio" "$ours_peak" "$theirs_peak"
done
