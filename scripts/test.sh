#!/usr/bin/env bash
# The tests: set up, build, and run every test (GUI tests under a real X server).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure
