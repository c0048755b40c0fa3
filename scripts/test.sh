#!/usr/bin/env bash
# The tests: set up, build, and run every test.
#  1. the Release build: unit, engine and GUI tests (under a real X server), the
#     built VST3 and LV2 bundles in a host, and orvo-render as a user runs it;
#  2. the Debian package and the tarball made from that build, unpacked and checked
#     (scripts/check-package.sh);
#  2b. the arm64 cross build: its tests under emulation, its packages, and its orvo-render
#     against this build's (scripts/check-arm64.sh);
#  3. the test suite again with AddressSanitizer and UndefinedBehaviorSanitizer (clang);
#  4. the fuzzers (host state and preset-file readers, preset-file writer), each for a
#     bounded time from the committed seeds, reporting its executions per second;
#  5. the concurrency test with ThreadSanitizer;
#  6. Debian 13: the package from stage 2 installed on a fresh Debian 13 system, and the
#     install command and every test there from a clean clone (scripts/check-debian13.sh).
# ORVO_QUICK=1 runs only the first two stages (the Release build and its package).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BUILD_DIR:-$root/build}"
jobs="${ORVO_JOBS:-$(nproc)}"
fuzz_seconds="${ORVO_FUZZ_SECONDS:-60}"
# Fuzzing processes per target: every core up to eight.
fuzz_jobs="${ORVO_FUZZ_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")
export JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu

passed=0
stage() { echo; echo "=== $*"; }

bash "$root/scripts/setup.sh"

stage "Release build and tests"
bash "$root/scripts/build.sh"
(cd "$build" && "${xvfb[@]}" ctest --output-on-failure)
passed=$((passed + 1))

stage "Packages from the Release build, unpacked and checked"
bash "$root/scripts/check-package.sh"
passed=$((passed + 1))

if [ "${ORVO_QUICK:-0}" != 1 ]; then
  stage "arm64 cross build, its tests under emulation and its packages"
  bash "$root/scripts/check-arm64.sh"
  passed=$((passed + 1))

  only_tests=(-DORVO_PLUGIN_FORMATS=OFF -DORVO_TOOLS=OFF -DORVO_BENCH=OFF)

  stage "AddressSanitizer + UndefinedBehaviorSanitizer build, tests and fuzzers"
  san="$build-sanitize"
  clang_version="$(bash "$root/scripts/setup.sh" --clang-version)"
  CC="clang-$clang_version" CXX="clang++-$clang_version" cmake -S "$root" -B "$san" -DCMAKE_BUILD_TYPE=Release \
    -DORVO_SANITIZE=ON -DORVO_FUZZ=ON "${only_tests[@]}" >/dev/null
  fuzz_targets=(state preset preset_writer)
  cmake --build "$san" -j "$jobs" --target orvo_tests "${fuzz_targets[@]/#/orvo_fuzz_}"
  export ASAN_OPTIONS=detect_leaks=1
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/ubsan.supp"
  (cd "$san" && "${xvfb[@]}" ctest --output-on-failure)
  passed=$((passed + 1))

  for target in "${fuzz_targets[@]}"; do
    stage "Fuzzing orvo_fuzz_$target for ${fuzz_seconds} s ($fuzz_jobs processes)"
    corpus="$san/fuzz-corpus-$target"
    rm -rf "$corpus" && mkdir -p "$corpus" && cp "$root/fuzz/corpus/$target"/* "$corpus/"
    log="$san/fuzz-$target.log"
    # A crash, a leak, running out of memory or more than a second on one input fails the
    # run: the fork mode would otherwise pass over the last three.
    if ! (cd "$san" && "./fuzz/orvo_fuzz_$target" -fork="$fuzz_jobs" -ignore_crashes=0 -ignore_timeouts=0 \
            -ignore_ooms=0 -max_total_time="$fuzz_seconds" -timeout=1 -rss_limit_mb=2048 -max_len=8192 \
            "$corpus" >"$log" 2>&1); then
      tail -n 80 "$log"
      exit 1
    fi
    # The last progress line: "#<runs>: cov: … time: <seconds>s job: …", all processes together.
    read -r runs seconds < <(sed -nE 's/^#([0-9]+): cov: .* time: ([0-9]+)s.*/\1 \2/p' "$log" | tail -n 1) || true
    if [ -z "${runs:-}" ]; then
      tail -n 20 "$log"
      exit 1
    fi
    echo "orvo_fuzz_$target: $runs executions in $seconds s ($fuzz_jobs processes), $((runs / (seconds > 0 ? seconds : 1))) per second"
    passed=$((passed + 1))
  done

  stage "ThreadSanitizer build and the concurrency test"
  tsan="$build-tsan"
  cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=Release -DORVO_TSAN=ON "${only_tests[@]}" >/dev/null
  cmake --build "$tsan" -j "$jobs" --target orvo_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp" \
    "${xvfb[@]}" "$tsan/tests/orvo_tests" --gtest_filter='Concurrency.*'
  passed=$((passed + 1))

  stage "Debian 13: the package installed, the install command and every test from a clean clone"
  bash "$root/scripts/check-debian13.sh"
  passed=$((passed + 1))
fi

echo
echo "stages: $passed passed, 0 failed"
