#!/usr/bin/env bash
# Makes the README's pictures: eight of the story's phone shots, scaled down.
#
#   docs/make-pictures.sh SHOTS_DIR [OUT_DIR]
#
# SHOTS_DIR holds the phone's shots of the first-day story (by default
# `./scripts/run` writes them to build/release/app-home/sample/first-day-iphone-4.7/).
# OUT_DIR defaults to this script's folder. QOR names the qor program; by default
# the release build's, else the debug build's.
set -euo pipefail

readonly WIDTH=240
readonly SHOTS=(03-store 05-profile 06-purchase 08-shelf 10-page 12-note 14-notes 16-mine)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

if [[ $# -lt 1 || $# -gt 2 || $1 == -h || $1 == --help ]]; then
  echo "usage: docs/make-pictures.sh SHOTS_DIR [OUT_DIR]" >&2
  exit 2
fi
shots=$1
out=${2:-$here}

qor=${QOR:-}
if [[ -z $qor ]]; then
  for candidate in "$root/build/release/tools/qor" "$root/build/debug/tools/qor"; do
    if [[ -x $candidate ]]; then
      qor=$candidate
      break
    fi
  done
fi
if [[ -z $qor || ! -x $qor ]]; then
  echo "make-pictures: no qor program; build it first (./scripts/run) or set QOR" >&2
  exit 1
fi

# Every shot must be there before anything is written, so that the pictures
# never come from two different runs.
missing=0
for name in "${SHOTS[@]}"; do
  if [[ ! -f $shots/$name.png ]]; then
    echo "make-pictures: missing $shots/$name.png" >&2
    missing=1
  fi
done
((missing == 0)) || exit 1

mkdir -p "$out"
for name in "${SHOTS[@]}"; do
  printf '%s: ' "$name"
  "$qor" png-scale --width "$WIDTH" -- "$shots/$name.png" "$out/$name.png"
done
