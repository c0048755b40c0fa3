#!/usr/bin/env bash
# The 64-bit ARM build, on this machine of another architecture: cross-built into
# build-arm64/, its tests run under qemu-user (GUI tests under a real X server), its
# packages made and checked (scripts/check-package.sh --arch arm64), and orvo-render from
# the package, on a NEON-only CPU and on one with SVE2, against the amd64 build's
# orvo-render on factory presets of every mode. Run by scripts/test.sh.
#
# The whole test suite runs on a Cortex-A72 (NEON only, a Raspberry Pi 4's). Then each
# further emulated CPU, each with another best vector target or vector length, runs the
# engine tests that depend on the target: those that compare every target the CPU has
# against the scalar reference, and the identities of block sizes and valve groups, which
# take its best one. Two CPUs at a time (the emulator runs one thread each), the slowest
# first.
# ORVO_ARM64_PRESETS=all compares every factory preset (the default: two per mode).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_ARM64_BUILD_DIR:-$root/build-arm64}"
reference="${ORVO_BUILD_DIR:-$root/build}"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")
export JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu
# NEON alone; SVE2 at 2048 bits, the widest; SVE2 and SVE at the emulator's default 512
# bits; 128 and 256 bits, where the fixed-width SVE targets apply.
cpus=(cortex-a72 max,sve2048=on max a64fx max,sve128=on max,sve256=on)

bash "$root/scripts/setup.sh" --arch arm64
ORVO_BUILD_DIR="$build" bash "$root/scripts/build.sh" --arch arm64

targets_on() { QEMU_CPU="$1" qemu-aarch64 "$build/tests/orvo_dispatch_targets"; }
echo "--- vector targets per emulated CPU"
for cpu in "${cpus[@]}"; do
  echo "$cpu: $(targets_on "$cpu" | tr '\n' ';' | sed 's/;$//; s/;/; /')"
done

echo "--- the whole test suite on ${cpus[0]}"
(cd "$build" && QEMU_CPU="${cpus[0]}" "${xvfb[@]}" ctest --output-on-failure -j "$(nproc)")
best() { targets_on "$1" | sed -n 's/^run here: \([^ ]*\).*/\1/p'; }

targetTests='EngineReference.*:EngineFrame.BlockSizeNeverChangesTheOutput:EngineValve.GroupsEqualRunningSampleBySample'
targetTests+=':EngineVectorMath.*:EngineAnalysis.OutputTraceInLanesOnEveryTarget'
logs="$(mktemp -d)"
engineTestsOn() {
  if QEMU_CPU="$1" qemu-aarch64 "$build/tests/orvo_tests" --gtest_filter="$targetTests" --gtest_brief=1 >"$logs/$1" 2>&1; then
    echo "$1: $(tail -n 1 "$logs/$1")"
  else
    touch "$logs/$1.failed"
  fi
}
for cpu in "${cpus[@]:1}"; do
  while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
  echo "--- the engine's target tests on $cpu, best target $(best "$cpu")"
  engineTestsOn "$cpu" &
done
wait
for cpu in "${cpus[@]:1}"; do
  if [ -e "$logs/$cpu.failed" ]; then
    cat "$logs/$cpu" >&2
    echo "the engine's target tests failed on $cpu" >&2
    exit 1
  fi
done
rm -rf "$logs"

echo "--- the arm64 packages"
ORVO_BUILD_DIR="$build" bash "$root/scripts/check-package.sh" --arch arm64

echo "--- orvo-render from the arm64 package against the amd64 build"
ORVO_BUILD_DIR="$reference" ORVO_TARGETS=orvo-render bash "$root/scripts/build.sh" >/dev/null
native="$reference/tools/orvo-render_artefacts/Release/orvo-render"
version="$(sed -nE '1s/^orvo \(([^)]+)\).*/\1/p' "$root/packaging/changelog")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$build/orvo_${version}_arm64.deb" "$tmp/root"
arm="$tmp/root/usr/bin/orvo-render"
# A second of a rich, deterministic stereo phrase at 48 kHz.
sox -n -r 48000 -c 2 -e floating-point -b 32 "$tmp/in.wav" synth 1 sawtooth 110 square 277 \
  sine 660 remix 1,3 2,3 gain -8 fade 0.005 1 0.2

ids=()
if [ "${ORVO_ARM64_PRESETS:-}" = all ]; then
  mapfile -t ids < <("$native" --list-presets | awk '{print $1}')
else
  for mode in "BBD Delay" "Flanger" "Vintage Ensemble"; do
    found=0
    for id in $("$native" --list-presets | awk '{print $1}'); do
      if "$native" --preset "$id" --list-params | grep -q "^effectMode .* $mode\$"; then
        ids+=("$id")
        found=$((found + 1))
        [ "$found" -lt 2 ] || break
      fi
    done
  done
fi

# The largest difference of two renders, sample by sample (sox's conversion of float
# samples keeps 31 bits).
difference() {
  sox "$1" -t f32 "$1.raw"
  sox "$2" -t f32 "$2.raw"
  paste <(od -An -v -f -w4 "$1.raw") <(od -An -v -f -w4 "$2.raw") |
    awk '{ d = $1 - $2; if (d < 0) d = -d; if (d > m) m = d } END { printf "%.3g\n", m }'
}
worst=0 worst_at=
for id in "${ids[@]}"; do
  "$native" "$tmp/in.wav" "$tmp/amd64.wav" --preset "$id" --quiet
  for cpu in cortex-a72 max; do
    QEMU_CPU="$cpu" qemu-aarch64 "$arm" "$tmp/in.wav" "$tmp/arm64.wav" --preset "$id" --quiet
    d="$(difference "$tmp/amd64.wav" "$tmp/arm64.wav")"
    if awk -v d="$d" -v w="$worst" 'BEGIN { exit !(d > w) }'; then worst="$d" worst_at="preset $id on $cpu"; fi
    awk -v d="$d" 'BEGIN { exit !(d <= 1e-4) }' || { echo "preset $id on $cpu differs by $d" >&2; exit 1; }
  done
done
echo "${#ids[@]} presets (${ids[*]}) on cortex-a72 and max: largest difference $worst${worst_at:+ ($worst_at)}"
