#!/usr/bin/env bash
# The peak memory and wall time of `qor render` of the sample book whose first
# chapter is eight long paragraphs: eight of 2,000,000 bytes of English words,
# then eight of 660,000 Chinese characters. Each book is made in a temporary
# directory, rendered once on an empty app home (the chapter's cache built) and
# once more (the cache kept). Prints a row per run: the text, the round, the
# peak resident memory (MiB, /usr/bin/time), the wall seconds, and the pages
# `qor render` drew of the long chapter (or its failure).
#
# usage: [TEXTS="latin cjk"] bench/render_long_chapter.sh [QOR]   (default build/release/tools/qor)
set -euo pipefail
cd "$(dirname "$0")/.."
qor="$(realpath "${1:-build/release/tools/qor}")"
sample="$PWD/resources/sample/book"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_book() {
  local name="$1" kind="$2"
  mkdir -p "$work/$name/book" "$work/$name/chapter"
  cp "$sample/manifest" "$sample/1002" "$sample/1003" "$work/$name/book/"
  python3 - "$kind" "$work/$name/chapter/content" <<'PY'
import json, random, sys
kind, path = sys.argv[1], sys.argv[2]
random.seed(7)
words = "the harbour boats came in before light and the garden lay quiet under rain while \
everyone waited for the tide to turn along the old stone wall".split()
hanzi = "港口花园船只清晨到来雨水安静等待潮水转向古老石墙城市灯光风吹过街道我们看见远方的山"
paragraphs = []
for i in range(8):
    if kind == "latin":
        text, size = [], 0
        while size < 2_000_000:
            word = random.choice(words)
            text.append(word)
            size += len(word) + 1
        text = " ".join(text)[:2_000_000]
    else:
        text = "".join(random.choice(hanzi) if j % 40 else "。" for j in range(660_000))
    paragraphs.append({"type": "paragraph", "id": 200 + i, "data": {"text": text}})
json.dump(paragraphs, open(path, "w"), ensure_ascii=False)
PY
  (cd "$work/$name/chapter" && zip -q chapter.zip content && mv chapter.zip "$work/$name/book/1001")
}

printf '%-8s %-6s %10s %8s  %s\n' text round peak_MiB seconds pages
for kind in ${TEXTS:-latin cjk}; do
  make_book "$kind" "$kind"
  home="$work/$kind/home"
  mkdir -p "$home"
  for round in built kept; do
    out="$work/$kind/out-$round"
    set +e
    APP_HOME="$home" /usr/bin/time -f '%M %e' -o "$work/time" "$qor" render "$work/$kind/book" "$out" \
      > "$work/printed" 2> "$work/log"
    status=$?
    set -e
    read -r kib seconds < <(tail -n 1 "$work/time")
    pages="$(grep -o 'chapter 01: .*' "$work/printed" || true)"
    [ "$status" -eq 0 ] || pages="$pages (exit $status: $(grep -m1 -i 'too large\|error' "$work/log" || true))"
    printf '%-8s %-6s %10d %8s  %s\n' "$kind" "$round" $((kib / 1024)) "$seconds" "$pages"
    rm -rf "$out"
  done
done
