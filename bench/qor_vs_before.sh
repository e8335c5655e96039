#!/usr/bin/env bash
# Whole `qor` processes against a build of qor from another checkout (the code
# before a change): `qor --help`, `qor hyphenate`, `qor typeset` of a 35-KB text
# and `qor render` of the sample book, and the start-up of the last two (their
# `--help`, which starts the program that holds them and returns). Paired: every
# round runs each command with both programs, one after the other (the order
# turned each round), so that the machine's load falls on both alike. Prints
# for each command the median wall and CPU (user + system) milliseconds of
# $RUNS rounds (default 10), the largest peak resident memory (/usr/bin/time),
# the ratios this checkout / the other, and the machine's load and core count
# before and after.
#
# It builds both in Release trees, build/bench under each checkout (JOBS jobs,
# default all cores), as typeset_vs_pango.sh does.
#
# usage: bench/qor_vs_before.sh OTHER_CHECKOUT
#   e.g. git worktree add /tmp/before HEAD~3 && bench/qor_vs_before.sh /tmp/before
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: bench/qor_vs_before.sh OTHER_CHECKOUT" >&2
  exit 2
fi
other="$(cd "$1" && pwd)"
cd "$(dirname "$0")/.."
. scripts/common.sh
runs="${RUNS:-10}"

ensure_packages
# Each checkout configured and built by its own scripts, as its own tree would be.
build() {
  local checkout="$1"
  (cd "$checkout" && . scripts/common.sh && configure build/bench -DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF -DQOR_BENCH=ON &&
    cmake --build build/bench -j "$JOBS" --target qor > build/bench/qor-build.log) ||
    { tail -n 40 "$checkout/build/bench/qor-build.log" >&2; exit 1; }
}
build "$PWD"
build "$other"
ours="$PWD/build/bench/tools/qor"
theirs="$other/build/bench/tools/qor"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export VELTRIX_RESOURCE_PATH="$PWD/resources/veltrix"

# The licence text repeated to 35 KB, cut after a whole line (as typeset_vs_pango.sh).
licence=resources/texts/gpl-licences.txt
for ((i = 0; i <= 35000 / $(stat -c %s "$licence"); i++)); do cat "$licence"; done | head -c 35000 | sed '$d' > "$work/english-35k.txt"

names=(help hyphenate typeset-start typeset-35k render-start render-book)
# The arguments of each command by name; OUT is a fresh folder of each run.
arguments() {
  case "$1" in
    help) echo "--help" ;;
    hyphenate) echo "hyphenate harbour" ;;
    typeset-start) echo "typeset --help" ;;
    render-start) echo "render --help" ;;
    typeset-35k) echo "typeset --width 400 --height 600 --align justify $work/english-35k.txt $work/out" ;;
    render-book) echo "render resources/sample/book $work/out" ;;
  esac
}

# One run of PROGRAM with NAME's arguments in a new app home (the reader's
# caches are built anew each time), its wall and CPU milliseconds and peak
# kilobytes appended to $work/NAME.WHO.times.
run() {
  local who="$1" program="$2" name="$3" start end user system kb
  rm -rf "${work:?}/out" "${work:?}/home" && mkdir -p "$work/out" "$work/home"
  start=$EPOCHREALTIME
  # shellcheck disable=SC2046
  if ! APP_HOME="$work/home" /usr/bin/time -f "%U %S %M" -o "$work/time.txt" "$program" $(arguments "$name") \
    > /dev/null 2> "$work/stderr.txt"; then
    echo "$who $name failed" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  fi
  end=$EPOCHREALTIME
  read -r user system kb < <(tail -n 1 "$work/time.txt")
  echo "$(echo "($end - $start) * 1000" | bc -l) $(echo "($user + $system) * 1000" | bc -l) $kb" >> "$work/$name.$who.times"
}

# A / B, or 0 when B is 0 (a command too short for the CPU clock's 10 ms).
ratio() { if [ "$(echo "$2 == 0" | bc)" -eq 1 ]; then echo 0; else echo "$1 / $2" | bc -l; fi; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Median wall, median CPU and largest peak kilobytes of NAME's runs by WHO.
summary() {
  local times="$work/$1.$2.times"
  echo "$(cut -d' ' -f1 "$times" | median) $(cut -d' ' -f2 "$times" | median) $(cut -d' ' -f3 "$times" | sort -g | tail -n 1)"
}

echo "cores: $(usable_cpus); load before: $(uptime)"
echo "this: $(git rev-parse --short HEAD) $ours"
echo "other: $(git -C "$other" rev-parse --short HEAD) $theirs"
for ((round = 0; round < runs; round++)); do
  for name in "${names[@]}"; do
    if ((round % 2)); then
      run other "$theirs" "$name"
      run this "$ours" "$name"
    else
      run this "$ours" "$name"
      run other "$theirs" "$name"
    fi
  done
done
printf '%-13s %9s %9s %6s %9s %9s %6s %8s %8s %6s\n' command "this ms" "other ms" ratio "this cpu" "other cpu" ratio \
  "this MiB" "other MiB" ratio
for name in "${names[@]}"; do
  read -r tw tc tk < <(summary "$name" this)
  read -r ow oc ok < <(summary "$name" other)
  printf '%-13s %9.1f %9.1f %6.2f %9.1f %9.1f %6.2f %8.1f %8.1f %6.2f\n' "$name" "$tw" "$ow" "$(ratio "$tw" "$ow")" \
    "$tc" "$oc" "$(ratio "$tc" "$oc")" "$(echo "$tk / 1024" | bc -l)" "$(echo "$ok / 1024" | bc -l)" \
    "$(ratio "$tk" "$ok")"
done
echo "cores: $(usable_cpus); load after: $(uptime)"
