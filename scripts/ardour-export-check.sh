#!/usr/bin/env bash
# A manual check in Ardour 7.3 or 8.12 (apt-get install ardour; python3), not part of scripts/test.sh:
# the built LV2 and VST3 in a 48 kHz session, a stereo track holding a fixed test signal,
# ORVO inserted as "Flanger" with feedback 0.6, mix 0.7, mod depth 0 and clock noise 0 (so
# neither the free LFO's phase nor the noise draws enter), the master bus exported as float
# WAV with unity gain, the panner bypassed and no dither. Printed: a dry export against its
# input, each export against orvo-render with the same settings and input, two exports of
# one open session, and an export after the session was saved, closed and reopened.
# Ardour's headless tool corrupts its own heap now and then: a run that dies is retried.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/ardour/installed.sh"
build="${ORVO_BUILD_DIR:-$root/build}"
artefacts="$build/ORVO_artefacts/Release"
render="$build/tools/orvo-render_artefacts/Release/orvo-render"
length=240000 # 5 s
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
       XDG_DATA_HOME="$work/home/.local/share" LV2_PATH="$work/lv2" VST3_PATH="$work/home/.vst3"
mkdir -p "$LV2_PATH" "$VST3_PATH" "$XDG_CONFIG_HOME/ardour$ardour_version/export"
cp -R "$artefacts/LV2/ORVO.lv2" "$LV2_PATH/"
cp -R "$artefacts/VST3/ORVO.vst3" "$VST3_PATH/"

# Ardour's own "BWAV 32float Export" format: float, no dither, no normalising, session rate.
preset=6a8e3a04-0e8c-4d6e-9f1b-0c1d2e3f4a5b
cat >"$XDG_CONFIG_HOME/ardour$ardour_version/export/orvo-check.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset" name="ORVO check">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

wav() { python3 "$root/scripts/ardour/wav.py" "$@"; }

# One run of Ardour's session tool of scripts/ardour/export.lua, retried when it dies before it is done.
ardour() {
  local format="$1" mode="$2" name="${3:-}" log="$work/run.log"
  for attempt in 1 2 3 4 5; do
    if CHECK_SESSION="$work/$format" CHECK_MODE="$mode" CHECK_FORMAT="$format" CHECK_LENGTH="$length" \
         CHECK_OUT="$work/out" CHECK_NAME="$name" CHECK_PRESET="$preset" \
         "$ardour_lua" "$root/scripts/ardour/export.lua" >"$log" 2>&1 && grep -q "^CHECK done" "$log" \
       && { [ -z "$name" ] || [ -f "$work/out/$name-b.wav" ]; }; then
      return 0
    fi
    echo "  ($ardour_lua died in $mode, attempt $attempt)"
    if [ "$mode" = prepare ]; then rm -rf "${work:?}/$format"; fi
  done
  tail -n 20 "$log"
  exit 1
}

for format in LV2 VST3; do
  echo "== $format"
  mkdir -p "$work/out"
  if [ "$format" = VST3 ]; then
    # Ardour loads a VST3 only from its scan cache, which its first start would clear.
    ardour_vst3_scan "$VST3_PATH/ORVO.vst3" >/dev/null
  fi
  ardour "$format" prepare
  sources="$work/$format/interchange/$format/audiofiles"
  wav prepare "$length" "$sources/input%L.wav" "$sources/input%R.wav" "$work/input.wav"
  ardour "$format" export "$format-dry"
  echo "dry export against its input:          $(wav compare "$work/out/$format-dry-a.wav" "$work/input.wav")"

  ardour "$format" insert "$format-set"
  ardour "$format" export "$format-first"
  ardour "$format" export "$format-reopened"
  "$render" "$work/input.wav" "$work/render.wav" --quiet --tail 0 --set effectMode=1 --set feedback=0.6 \
    --set dryWet=0.7 --set cvLevel=0 --set imperfection=0
  echo "against orvo-render, from the session the settings were made in:"
  echo "  export:                              $(wav compare "$work/out/$format-set-a.wav" "$work/render.wav")"
  echo "  next export:                         $(wav compare "$work/out/$format-set-b.wav" "$work/render.wav")"
  echo "against orvo-render, from the saved session loaded:"
  echo "  export:                              $(wav compare "$work/out/$format-first-a.wav" "$work/render.wav")"
  echo "  next export:                         $(wav compare "$work/out/$format-first-b.wav" "$work/render.wav")"
  echo "  after another close and reopen:      $(wav compare "$work/out/$format-reopened-a.wav" "$work/render.wav")"
  echo "two exports of one unchanged session:  $(wav compare "$work/out/$format-first-a.wav" "$work/out/$format-first-b.wav")"
  rm -rf "$work/out"
done
