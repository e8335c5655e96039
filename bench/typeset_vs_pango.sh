#!/usr/bin/env bash
# `qor typeset` side by side with a peer doing the same work on Pango and
# cairo (bench/pango_pager): each text file (one paragraph a line) laid out in
# DejaVu Sans 16 at 72 dpi, justified, 400 points wide, its lines stacked into
# pages 600 points high a line's height apart as the engine takes it (the
# font's ascender, descender and typographic line gap, so that both make the
# same pages), each page drawn into a picture with a 16-point margin and
# written as one PNG file. Whole processes, paired: every round runs each
# program once, one after the other, so that the machine's load falls on both
# alike. Three comparisons a text:
#   drawn      qor typeset        against pango_pager (the project's PNG writer)
#   cairo png  qor typeset        against pango_pager --cairo-png (cairo's writer)
#   layout     qor_pages          against pango_pager --layout-only (no drawing)
# Prints the median wall and CPU (user + system) seconds of $RUNS rounds
# (default 5), the largest peak resident memory (/usr/bin/time), the ratios
# ours / the peer's, and the machine's load and core count before and after;
# then, in one table, each text's drawn and layout ratios against what they
# should stay within: memory at most 1.5 times the peer's, CPU time at most
# equal, and the drawn wall time at most half.
#
# Texts: the bundled licence text repeated to 35 KB, 300 KB and 1 MB, the
# Chinese essay repeated to 300 KB, and 100,000 paragraphs of a line or two.
#
# It builds what it needs in a Release tree under build/bench (JOBS jobs,
# default all cores).
#
# usage: bench/typeset_vs_pango.sh [TEXT_NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
runs="${RUNS:-5}"
build=build/bench

ensure_packages
configure "$build" -DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF -DQOR_BENCH=ON
cmake --build "$build" -j "$JOBS" --target qor qor_pages pango_pager > "$build/bench-build.log" ||
  { tail -n 40 "$build/bench-build.log" >&2; exit 1; }
qor="$build/tools/qor"
qor_pages="$build/bench/qor_pages"
pager="$build/bench/pango_pager"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export APP_HOME="$work/home" VELTRIX_RESOURCE_PATH="$PWD/resources/veltrix"
mkdir -p "$APP_HOME"

# The text repeated as often as needed, cut to BYTES bytes after a whole line.
repeat_to() {
  local source="$1" bytes="$2" i
  for ((i = 0; i <= bytes / $(stat -c %s "$source"); i++)); do cat "$source"; done > "$work/repeated.txt"
  head -c "$bytes" "$work/repeated.txt" | sed '$d'
}
licence=resources/texts/gpl-licences.txt
essay=resources/texts/chinese-essay.txt
repeat_to "$licence" 35000 > "$work/english-35k.txt"
repeat_to "$licence" 300000 > "$work/english-300k.txt"
repeat_to "$licence" 1048576 > "$work/english-1m.txt"
repeat_to "$essay" 300000 > "$work/chinese-300k.txt"
# The licence's lines folded at 70 columns, over and over.
fold -s -w 70 "$licence" | grep -v '^[[:space:]]*$' > "$work/lines.txt"
for ((i = 0; i <= 100000 / $(wc -l < "$work/lines.txt"); i++)); do cat "$work/lines.txt"; done > "$work/repeated.txt"
head -n 100000 "$work/repeated.txt" > "$work/paragraphs-100k.txt"

texts=("$@")
[ ${#texts[@]} -gt 0 ] || texts=(english-35k english-300k english-1m chinese-300k paragraphs-100k)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run of the command under NAME, its wall, CPU and peak kilobytes appended
# to $work/NAME.times; its standard output kept in $work/NAME.out.
run() {
  local name="$1" wall user system kb
  shift
  rm -rf "$work/out" && mkdir -p "$work/out"
  if ! /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" > "$work/$name.out" 2> "$work/stderr.txt"; then
    echo "$name failed: $*" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  fi
  read -r wall user system kb < <(tail -n 1 "$work/time.txt")
  echo "$wall $(echo "$user + $system" | bc -l) $kb" >> "$work/$name.times"
  find "$work/out" -name 'page-*.png' | wc -l > "$work/$name.pages"
}

# Median wall, median CPU and largest peak kilobytes of NAME's runs.
summary() {
  local times="$work/$1.times"
  echo "$(cut -d' ' -f1 "$times" | median) $(cut -d' ' -f2 "$times" | median) $(cut -d' ' -f3 "$times" | sort -g | tail -n 1)"
}

bounded_ratios=()
row() {
  local text="$1" kind="$2" ours="$3" theirs="$4" pages="$5" ow oc op tw tc tp
  read -r ow oc op < <(summary "$ours")
  read -r tw tc tp < <(summary "$theirs")
  [ "$kind" = "cairo png" ] ||
    bounded_ratios+=("$text $kind $(echo "$ow / $tw" | bc -l) $(echo "$oc / $tc" | bc -l) $(echo "$op / $tp" | bc -l)")
  printf '%-15s %6d %-9s %11s %8.3f %8.3f %5.2f %8.3f %8.3f %5.2f %7.1f %7.1f %5.2f\n' "$text" \
    "$(($(stat -c %s "$work/$text.txt") / 1024))" "$kind" "$pages" "$ow" "$tw" "$(echo "$ow / $tw" | bc -l)" \
    "$oc" "$tc" "$(echo "$oc / $tc" | bc -l)" "$(echo "$op / 1024" | bc -l)" "$(echo "$tp / 1024" | bc -l)" \
    "$(echo "$op / $tp" | bc -l)"
}

echo "cores: $(usable_cpus); load before: $(uptime)"
printf '%-15s %6s %-9s %11s %8s %8s %5s %8s %8s %5s %7s %7s %5s\n' text KB compare "pages q/p" "qor s" "peer s" ratio \
  "qor cpu" "peer cpu" ratio "qor MiB" "peer MiB" ratio
for text in "${texts[@]}"; do
  file="$work/$text.txt"
  [ -f "$file" ] || { echo "unknown text $text" >&2; exit 1; }
  rm -f "$work"/*.times
  for ((round = 0; round < runs; round++)); do
    run qor "$qor" typeset --width 400 --height 600 --align justify "$file" "$work/out"
    run pager "$pager" --width 400 --height 600 --align justify --font "DejaVu Sans 16" "$file" "$work/out"
    run cairo "$pager" --width 400 --height 600 --align justify --font "DejaVu Sans 16" --cairo-png "$file" "$work/out"
    run qor_layout "$qor_pages" --width 400 --height 600 "$file"
    run pager_layout "$pager" --width 400 --height 600 --align justify --font "DejaVu Sans 16" --layout-only "$file"
  done
  pages="$(cat "$work/qor.pages")/$(cat "$work/pager.pages")"
  row "$text" drawn qor pager "$pages"
  row "$text" "cairo png" qor cairo "$pages"
  layout_pages="$(grep -o '[0-9]* pages' "$work/qor_layout.out" | cut -d' ' -f1)/$(grep -o '[0-9]* pages' "$work/pager_layout.out" | cut -d' ' -f1)"
  row "$text" layout qor_layout pager_layout "$layout_pages"
done
echo "cores: $(usable_cpus); load after: $(uptime)"
echo
echo "qor / pager, drawn and layout:"
printf '%-15s %-7s %6s %6s %7s %s\n' text compare wall cpu memory " within"
for ratios in "${bounded_ratios[@]}"; do
  read -r text kind wall cpu memory <<<"$ratios"
  within=""
  [ "$(echo "$memory <= 1.5" | bc -l)" = 1 ] || within+=" memory over 1.5x"
  [ "$(echo "$cpu <= 1" | bc -l)" = 1 ] || within+=" CPU over 1x"
  [ "$kind" != drawn ] || [ "$(echo "$wall <= 0.5" | bc -l)" = 1 ] || within+=" wall over 0.5x"
  printf '%-15s %-7s %6.2f %6.2f %7.2f %s\n' "$text" "$kind" "$wall" "$cpu" "$memory" "${within:- yes}"
done
