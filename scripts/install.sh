#!/usr/bin/env bash
# The main job: set up, build Release, install the VST3 and LV2 bundles for this user,
# render the demo, and print where everything is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
# Only what gets installed and the demo; the test command builds the rest.
ORVO_TARGETS="ORVO_VST3 ORVO_LV2 ORVO_Standalone orvo-render" bash "$root/scripts/build.sh"

artefacts="$build/ORVO_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/ORVO.vst3" "$HOME/.lv2/ORVO.lv2"
cp -R "$artefacts/VST3/ORVO.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/ORVO.lv2" "$HOME/.lv2/"
# The factory presets, where VST3 hosts look for a maker's presets (the LV2 bundle holds its
# own). Hosts save the user's own presets in the same folder: they are left alone.
presets="$HOME/.vst3/presets/Kworbix Audio/ORVO"
mkdir -p "$presets"
cp "$artefacts/VST3 Presets/"*.vstpreset "$presets/"

echo
echo "VST3 bundle:     $HOME/.vst3/ORVO.vst3"
echo "LV2 bundle:      $HOME/.lv2/ORVO.lv2"
echo "VST3 presets:    $presets"
echo "Standalone app:  $artefacts/Standalone/ORVO"

render="$build/tools/orvo-render_artefacts/Release/orvo-render"
if [ -x "$render" ]; then
  echo "orvo-render:     $render"
  echo
  "$render" --demo "$build/demo"
fi
