#!/usr/bin/env bash
# A manual check in Ardour 7.3 or 8.12 (apt-get install ardour), not part of scripts/test.sh:
# Ardour's headless session tool sometimes crashes on its own, so rerun a run that died.
# For the built LV2 and VST3 it shows the factory presets as Ardour lists them, a preset
# loaded by Ardour, and Ardour's own controls before and after the session is reopened
# against the state the plug-in itself saved (LV2). Everything runs in a temporary home.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/ardour/installed.sh"
artefacts="${ORVO_BUILD_DIR:-$root/build}/ORVO_artefacts/Release"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
       XDG_DATA_HOME="$work/home/.local/share" LV2_PATH="$work/lv2" VST3_PATH="$work/home/.vst3"
mkdir -p "$LV2_PATH" "$VST3_PATH/presets/Kworbix Audio/ORVO"
cp -R "$artefacts/LV2/ORVO.lv2" "$LV2_PATH/"
cp -R "$artefacts/VST3/ORVO.vst3" "$VST3_PATH/"
cp "$artefacts/VST3 Presets/"*.vstpreset "$VST3_PATH/presets/Kworbix Audio/ORVO/"

# The parameter values and factoryProgram in the LV2 state Ardour saved last.
lv2_state() {
  python3 - "$(ls -td "$1"/plugins/*/state*/ | head -n 1)state.ttl" <<'PY'
import re, sys
# The framework's own base-64 text: "<bytes>.<chars>", six bits a character, lowest first.
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
size, chars = re.search(r':StateString> "(\d+)\.([^"]*)"', open(sys.argv[1]).read()).groups()
blob = bytearray(int(size))
for i, c in enumerate(chars):
    for b in range(6):
        pos = i * 6 + b
        if pos < len(blob) * 8 and (table.index(c) >> b) & 1:
            blob[pos >> 3] |= 1 << (pos & 7)
xml = blob[8:8 + int.from_bytes(blob[4:8], "little")].decode()
program = re.search(r'factoryProgram="([^"]*)"', xml)
print("  ORVO's saved state: factoryProgram", program.group(1) if program else "absent", end="")
for pid in ("feedback", "dryWet", "width"):
    print(",", pid, re.search(r'<PARAM id="%s" value="([^"]*)"' % pid, xml).group(1), end="")
print()
PY
}

# Ardour 7.3 hangs loading a .vstpreset into the VST3 (fixed in 7.4): only later ones try.
if [ "$ardour_version" -ge 8 ]; then export CHECK_VST3_LOAD="${CHECK_VST3_LOAD:-1}"; fi

for format in LV2 VST3; do
  echo "== $format"
  session="$work/$format"
  # Ardour loads a VST3 only from its scan cache, which its first start would clear.
  if [ "$format" = VST3 ]; then
    ardour_vst3_scan "$VST3_PATH/ORVO.vst3" >/dev/null
  fi
  for mode in create reopen; do
    log="$work/$format-$mode.log"
    CHECK_SESSION="$session" CHECK_MODE="$mode" CHECK_FORMAT="$format" \
      "$ardour_lua" "$root/scripts/ardour/check.lua" >"$log" 2>&1 || true
    grep -E "^$format" "$log" || { tail -n 5 "$log"; echo "$ardour_lua failed ($format $mode): run again"; exit 1; }
    if [ "$format" = LV2 ]; then lv2_state "$session"; fi
  done
done
