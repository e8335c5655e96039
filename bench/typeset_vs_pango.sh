#!/usr/bin/env bash
# Side by side on this machine, whole processes: texts made from the bundled
# licence text (English, 35 KB, 300 KB and 1 MB; and 100,000 short paragraphs)
# and the Chinese essay (about 42 KB and 300 KB), typeset and rendered by
# `qor typeset` (optimum fit, pages of 400 x 600 points, one PNG a page) and by
# pango-view (greedy lines through cairo, the whole text as one picture 400
# points wide), both in DejaVu Sans 16 at 72 dpi, justified. Prints the median
# wall and CPU (user + system) seconds of $RUNS runs (default 5), the ratios
# ours / pango's, each side's peak memory (/usr/bin/time) and the machine's
# load before and after. A pango-view run longer than $PANGO_CAP seconds
# (default 300) is stopped and shown as ">CAP".
#
# A picture of pango-view's taller than cairo's 32767 pixels cannot be made:
# from about 40 KB of English on, pango-view lays the whole text out and then
# writes an empty file ("pango png" says whether it wrote one), so its time
# there holds no drawing and no PNG encoding while ours holds every page's.
#
# usage: bench/typeset_vs_pango.sh [QOR_BINARY] [TEXT_NAME...]
#        (default build/release/tools/qor and every text)
set -euo pipefail
cd "$(dirname "$0")/.."
qor="${1:-build/release/tools/qor}"
shift || true
runs="${RUNS:-5}"
pango_cap="${PANGO_CAP:-300}"  # seconds a pango-view run may take: one page-less layout of 100,000 paragraphs takes many minutes
[ -x "$qor" ] || { echo "no $qor: build it with scripts/build or cmake --build build/release --target qor" >&2; exit 1; }
command -v pango-view >/dev/null || { echo "pango-view is missing (Debian pango1.0-tools)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export APP_HOME="$work/home" VELTRIX_RESOURCE_PATH="$PWD/resources/veltrix"
mkdir -p "$APP_HOME"

# The first BYTES bytes of the text repeated as often as needed, cut after a
# whole line.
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
repeat_to "$essay" 42000 > "$work/chinese-42k.txt"
repeat_to "$essay" 300000 > "$work/chinese-300k.txt"
# 100,000 paragraphs of a line or two each: the licence's lines folded at 70
# columns, over and over.
fold -s -w 70 "$licence" | grep -v '^[[:space:]]*$' > "$work/lines.txt"
for ((i = 0; i <= 100000 / $(wc -l < "$work/lines.txt"); i++)); do cat "$work/lines.txt"; done > "$work/repeated.txt"
head -n 100000 "$work/repeated.txt" > "$work/paragraphs-100k.txt"

texts=("$@")
[ ${#texts[@]} -gt 0 ] || texts=(english-35k english-300k english-1m chinese-42k chinese-300k paragraphs-100k)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Median wall seconds, median CPU seconds and the largest peak resident
# kilobytes of $runs runs of the command; "cap cap 0" when a run takes longer
# than CAP seconds (0 for no limit), which ends the runs.
measure() {
  local cap="$1" i walls="" cpus="" peak=0 wall user system kb
  shift
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    if ! /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" timeout "$cap" "$@" > /dev/null 2> "$work/stderr.txt"; then
      if [ "$cap" != 0 ] && grep -q "status 124" "$work/time.txt"; then echo "cap cap 0"; return; fi
    fi
    read -r wall user system kb < <(tail -n 1 "$work/time.txt")
    walls+="$wall"$'\n'
    cpus+="$(echo "$user + $system" | bc -l)"$'\n'
    if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
  done
  echo "$(printf '%s' "$walls" | median) $(printf '%s' "$cpus" | median) $peak"
}

echo "load before: $(uptime)"
printf '%-16s %8s %6s %9s %9s %6s %9s %9s %6s %12s %12s %6s\n' text KB pages "qor s" "pango s" ratio \
  "qor cpu" "pango cpu" ratio "qor peak KB" "pango peak KB" "pango png"
for text in "${texts[@]}"; do
  file="$work/$text.txt"
  [ -f "$file" ] || { echo "unknown text $text" >&2; exit 1; }
  read -r ours ours_cpu ours_peak < <(measure 0 "$qor" typeset --width 400 --height 600 --align justify "$file" "$work/out")
  pages=$(find "$work/out" -name 'page-*.png' | wc -l)
  read -r theirs theirs_cpu theirs_peak < <(measure "$pango_cap" pango-view -q --dpi=72 --width=400 --wrap=word --justify \
    --font="DejaVu Sans 16" --margin=16 --output="$work/out/pango.png" "$file")
  drawn=$([ -s "$work/out/pango.png" ] && echo yes || echo no)
  if [ "$theirs" = cap ]; then
    printf '%-16s %8d %6d %9.3f %9s %6s %9.3f %9s %6s %12s %12s %6s\n' "$text" "$(($(stat -c %s "$file") / 1024))" \
      "$pages" "$ours" ">$pango_cap" - "$ours_cpu" ">$pango_cap" - "$ours_peak" - -
    continue
  fi
  printf '%-16s %8d %6d %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f %12s %12s %6s\n' "$text" "$(($(stat -c %s "$file") / 1024))" \
    "$pages" "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)" "$ours_cpu" "$theirs_cpu" \
    "$(echo "$ours_cpu / $theirs_cpu" | bc -l)" "$ours_peak" "$theirs_peak" "$drawn"
done
echo "load after: $(uptime)"
