#!/usr/bin/env bash
# A manual check of ORVO's panel inside jalv's window (LV2), not part of scripts/test.sh:
# jalv.gtk3 on JACK's dummy driver under Xvfb with openbox. Presses and drags a knob,
# the range button and a tab and tells who holds the keyboard after each (jalv's own
# window should), then sizes jalv's window by the window manager and measures whether the
# whole panel shows, centred between bars, and drags the panel's corner grip out and in. Pictures go to SHOTS (default: a folder
# that is printed at the end).
#
#   bash scripts/jalv-window-check.sh [--bundle DIR] [--screen WxH] [--shots DIR]
#
# Needs jalv, jackd2, xvfb, openbox, xdotool, x11-utils and imagemagick.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bundle="${ORVO_BUILD_DIR:-$root/build}/ORVO_artefacts/Release/LV2/ORVO.lv2"
screen=1920x1080 shots=""
. "$root/scripts/window/common.sh"
options "bundle screen shots" -- "$@"
bundle="$(cd "$bundle" && pwd)"
need_tools jalv.gtk3 jackd
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle" >&2; exit 1; }

start_work

start_display "$screen"
export JACK_DEFAULT_SERVER="orvo-window-$$" JACK_NO_AUDIO_RESERVATION=1 HOME="$work/home"
mkdir -p "$work/lv2" "$HOME"
jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 & pids+=($!)
sleep 1
ln -s "$bundle" "$work/lv2/ORVO.lv2"
LV2_PATH="$work/lv2" jalv.gtk3 https://kworbix.audio/plugins/orvo >"$work/jalv.log" 2>&1 & pids+=($!)

host="$(wait_window '^ORVO')"
sleep 2
read -r plugin pw ph _ <<< "$(plugin_window "$host")"
echo "jalv's window $(xdotool getwindowgeometry "$host" | awk '/Geometry/{print $2}'), the panel's $pw x $ph"
shoot jalv-opened.png

# Presses: a knob (dragged), the range button, a tab, the next-preset button, the preset box.
xdotool windowactivate --sync "$host" 2>/dev/null || true
echo "before any press the keyboard is with: $(keyboard_holder "$host")"
press_canvas "$plugin" 549 235 -40; echo "after a drag on FEEDBACK: $(keyboard_holder "$host")"
press_canvas "$plugin" 427 120;     echo "after a press on the range button: $(keyboard_holder "$host")"
press_canvas "$plugin" 131 233;     echo "after a press on the FLANGER tab: $(keyboard_holder "$host")"
press_canvas "$plugin" 1004 26;     echo "after a press on the next-preset button: $(keyboard_holder "$host")"
press_canvas "$plugin" 760 26;      echo "after a press on the preset box (its menu open): $(keyboard_holder "$host")"
shoot jalv-preset-menu.png
press_canvas "$plugin" 640 772;     echo "after a press that closes the menu: $(keyboard_holder "$host")"
press_canvas "$plugin" 760 26
read -r mx my _ <<< "$(menu_window)"
if [ -n "${mx:-}" ]; then
  xdotool mousemove $((mx + 60)) $((my + 40)) click 1; sleep 1
  echo "after choosing a preset from the menu: $(keyboard_holder "$host")"
  shoot jalv-preset-chosen.png
else
  echo "the preset menu did not open"
fi
shoot jalv-after-presses.png

# Sizes set by the window manager on jalv's window: the panel's window follows.
chrome=$(( $(xdotool getwindowgeometry "$host" | awk -F'[x ]' '/Geometry/{print $NF}') - ph ))
for size in 1700x780 1290x1000 900x700 1290x780; do
  xdotool windowsize --sync "$host" "${size%x*}" $(( ${size#*x} + chrome )) 2>/dev/null || true
  sleep 1.5
  read -r plugin _ <<< "$(plugin_window "$host")"
  panel_in_window "$plugin" "jalv sized for a $size panel"
  shoot "jalv-$size.png"
done

# The panel's corner grip, dragged out and then in: jalv's window follows both ways.
for step in "12 8" "-25 -15"; do
  drag_grip "$host" "$step"
  read -r plugin _ <<< "$(plugin_window "$host")"
  panel_in_window "$plugin" "corner grip dragged by $step eight times: jalv's window $(xdotool getwindowgeometry "$host" | awk '/Geometry/{print $2}')"
done
shoot jalv-grip.png
echo "pictures in $shots"
