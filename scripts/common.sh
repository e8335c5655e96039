# Shared by scripts/run and scripts/test: installs what is missing and configures builds.
# Sourced with the working directory at the repository root.

export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# usable_cpus [ROOT CGROUP]: how many CPUs this shell may use, as the program
# counts them: its affinity mask (nproc, which taskset sets), fewer where the
# CPU quota ("cpu.max") of its cgroup v2, or of one above it, allows less. ROOT
# is where the hierarchy is mounted and CGROUP the cgroup under it; by default
# this process's.
usable_cpus() {
  local root="${1:-}" path="${2:-}" count quota period limit
  [ -n "$root" ] || root="$(awk '$(NF - 2) == "cgroup2" { print $5; exit }' /proc/self/mountinfo 2>/dev/null)"
  [ -n "$root" ] || root=/sys/fs/cgroup
  [ $# -ge 2 ] || path="$(sed -n 's/^0:://p' /proc/self/cgroup 2>/dev/null)"
  path="${path%/}"
  count="$(nproc)"
  while :; do
    # Rounded up, as the program does: one and a half CPUs keep two jobs busy.
    if read -r quota period 2>/dev/null < "$root$path/cpu.max" && [[ "$quota" =~ ^[0-9]+$ && "$period" =~ ^[1-9][0-9]*$ ]]; then
      limit=$(((quota + period - 1) / period))
      [ "$limit" -ge 1 ] || limit=1
      [ "$limit" -ge "$count" ] || count="$limit"
    fi
    [[ "$path" == */* ]] || break
    path="${path%/*}"
  done
  echo "$count"
}
JOBS="${JOBS:-$(usable_cpus)}"

ensure_packages() {
  local missing=()
  local pkg
  while read -r pkg; do
    pkg="${pkg%%#*}"
    pkg="${pkg//[[:space:]]/}"
    [ -n "$pkg" ] || continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < scripts/packages.txt
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# configure BUILD_DIR [cmake options...]
configure() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

# Phase timings for scripts/test --timings: timings_lap NAME closes the phase
# that began at the previous lap; timings_report prints them with the slowest
# test executables, read from ctest's label time summaries, when TIMINGS=1.
timings_start() {
  TIMINGS_PHASES=()
  TIMINGS_LOGS=()
  TIMINGS_LAP_START=$SECONDS
  TIMINGS_RUN_START=$SECONDS
}
timings_lap() {
  TIMINGS_PHASES+=("$1"$'\t'"$((SECONDS - TIMINGS_LAP_START))")
  TIMINGS_LAP_START=$SECONDS
}
# run_tests BUILD_DIR NAME CTEST_ARGUMENTS...: ctest, its output kept for the report.
# ctest starts the tests that took longest last time first, so that none of them
# is left running alone at the end; a new build tree learns those times from
# scripts/test-costs.txt (the tests over a few seconds, as ctest records them).
# The app's tours on a device (…OnDevice, Devices/…) have no line there: started
# first, the heaviest of them ran side by side and came near their time limit,
# so they start once the rest is under way.
run_tests() {
  local dir="$1" name="$2"
  shift 2
  local costs="$dir/Testing/Temporary/CTestCostData.txt"
  if [ ! -s "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    cp scripts/test-costs.txt "$costs"
  fi
  TIMINGS_LOGS+=("$name"$'\t'"$(test_log "$dir" "$name")")
  # ctest's status, not tee's: the ThreadSanitizer run's shell has no pipefail.
  ctest "$@" 2>&1 | tee "$(test_log "$dir" "$name")"
  return "${PIPESTATUS[0]}"
}
# test_log BUILD_DIR NAME: where run_tests keeps the output of the run NAME.
test_log() { echo "$1/ctest-output-${2//[^A-Za-z0-9]/_}.log"; }
# select_threaded BUILD_DIR NOTED OUT CTEST_ARGUMENTS...: writes to OUT, for
# ctest -I, the numbers of the tests that CTEST_ARGUMENTS pick and NOTED names
# (the tests that started threads of ours in the first run, see
# tests/support/NoteThreadedTests.cpp), and prints how many. ctest names a
# parameterised test with its parameter's bytes after "  # ", which differ
# between builds: names are matched without them.
select_threaded() {
  local dir="$1" noted="$2" out="$3"
  shift 3
  ctest --test-dir "$dir" -N "$@" | awk -v noted="$noted" -v out="$out" '
    BEGIN { while ((getline name < noted) > 0) threaded[name] = 1 }
    /^ *Test +#[0-9]+: / {
      number = $2
      gsub(/[#:]/, "", number)
      name = $0
      sub(/^ *Test +#[0-9]+: /, "", name)
      sub(/  # .*$/, "", name)
      if (name in threaded) { picked = picked "," number; ++count }
    }
    END { print "0,0,0" picked > out; print count + 0 }'
}
# forgive_flaky BUILD_DIR NAME CTEST_ARGUMENTS...: after a failed run, its failed
# tests once more. A few tests that failed without a sanitizer report and pass
# now were upset by the load (a real-time reply or page that came late): the run
# goes on, naming them. A sanitizer report, more failures, or a second failure
# fails the run.
forgive_flaky() {
  local dir="$1" name="$2"
  shift 2
  # The rerun rewrites ctest's list of failed tests: it is read first.
  local failed count
  failed="$(cat "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)"
  count="$(grep -c . <<<"$failed" || true)"
  echo "$name: the failed tests once more, their reports with names:"
  ctest "$@" --rerun-failed || return 1
  local reports='ERROR: (AddressSanitizer|LeakSanitizer)|WARNING: ThreadSanitizer|runtime error:'
  if grep -qE "$reports" "$(test_log "$dir" "$name")"; then
    # Last, so that a log cut to its end still shows what was reported.
    echo "$name: the first run's sanitizer report, its start:" >&2
    grep -m 1 -B 2 -A 40 -E "$reports" "$(test_log "$dir" "$name")" >&2 || true
    echo "$name: a sanitizer report in the first run fails it, though the tests passed once more" >&2
    return 1
  fi
  if [ "${count:-0}" -gt 3 ]; then
    echo "$name: $count tests failed: too many to blame the load" >&2
    return 1
  fi
  echo "$name: FLAKY under load, passed once more:" >&2
  sed 's/^/  /' <<<"$failed" >&2
  return 0
}
timings_report() {
  [ "${TIMINGS:-0}" = 1 ] || return 0
  local row log name file
  echo
  printf '%-40s %9s\n' "phase ($(usable_cpus) cores, load $(cut -d' ' -f1-3 /proc/loadavg))" "wall s"
  for row in "${TIMINGS_PHASES[@]}"; do
    printf '%-40s %9s\n' "${row%%$'\t'*}" "${row#*$'\t'}"
  done
  printf '%-40s %9s\n' "total" "$((SECONDS - TIMINGS_RUN_START))"
  echo
  printf '%-40s %9s %7s\n' "slowest test executables (build)" "test s" "tests"
  for log in "${TIMINGS_LOGS[@]}"; do
    name="${log%%$'\t'*}"
    file="${log#*$'\t'}"
    # Lines such as "test_tools    = 5521.23 sec*proc (177 tests)".
    sed -n '/^Label Time Summary:/,/^$/p' "$file" |
      awk -v build="$name" '$2 == "=" { gsub(/[()]/, "", $5); printf "%s\t%s\t%s\n", $1 " (" build ")", $3, $5 }'
  done | sort -t$'\t' -k2,2 -g -r | head -20 | awk -F'\t' '{ printf "%-40s %9.0f %7s\n", $1, $2, $3 }'
}
