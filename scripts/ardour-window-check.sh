#!/usr/bin/env bash
# A manual check of ORVO's panel in Ardour's own window, not part of scripts/test.sh. For the
# built LV2 and VST3: a session with ORVO on a track (scripts/ardour/check.lua, headless),
# opened in Ardour's GUI on its "None (Dummy)" engine under Xvfb with openbox; the mixer's
# ORVO entry opens the panel; a knob is dragged and Space pressed, and the transport must
# roll (Ardour's clock moves); the panel's corner grip is dragged out and in and the window
# manager sets sizes of other aspects; each time the script measures whether the whole panel
# shows. Works with whichever Ardour is installed (ardour7, ardour8...). Pictures go to SHOTS.
#
#   bash scripts/ardour-window-check.sh [--scale PERCENT] [--screen WxH] [--shots DIR] [--formats "LV2 VST3"]
#
# --scale  Ardour's GUI and font scaling (Preferences > Appearance), e.g. 150
# Needs ardour, xvfb, openbox, xdotool, x11-utils and imagemagick (apt-get install them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
artefacts="${ORVO_BUILD_DIR:-$root/build}/ORVO_artefacts/Release"
scale=100 screen=1920x1080 shots="" formats="LV2 VST3"
. "$root/scripts/window/common.sh"
options "scale screen shots formats" -- "$@"

. "$root/scripts/ardour/installed.sh"
major="$ardour_version" lua_tool="$ardour_lua"
gui="$(command -v "ardour$major" || command -v ardour)"
need_tools "$gui"

start_work

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
       XDG_DATA_HOME="$work/home/.local/share" LV2_PATH="$work/lv2" VST3_PATH="$work/home/.vst3"
config="$XDG_CONFIG_HOME/ardour$major"
mkdir -p "$LV2_PATH" "$VST3_PATH/presets/Kworbix Audio/ORVO" "$config"
cp -R "$artefacts/LV2/ORVO.lv2" "$LV2_PATH/"
cp -R "$artefacts/VST3/ORVO.vst3" "$VST3_PATH/"
cp "$artefacts/VST3 Presets/"*.vstpreset "$VST3_PATH/presets/Kworbix Audio/ORVO/"
# No first-run wizard, no warning about the locked-memory limit (Ardour 8 shows it when
# ulimit -l is low, and it holds the session back until dismissed), the dummy engine started
# without asking, and the interface scale (100 % = 102400).
touch "$config/.a$major"
cat > "$config/instant.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<instant><no-memory-warning/></instant>
XML
cat > "$config/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config><Option name="hide-dummy-backend" value="0"/><Option name="try-autostart-engine" value="1"/></Config>
  <Extra><AudioMIDISetup><EngineStates>
    <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000"
           buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1"
           use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"><MIDIDevices/></State>
  </EngineStates></AudioMIDISetup></Extra>
</Ardour>
XML
cat > "$config/ui_config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><UI><Option name="font-scale" value="$((1024 * scale))"/></UI></Ardour>
XML

start_display "$screen"
echo "Ardour $major ($gui), screen $screen, interface at $scale %"

clock_moves() { # whether Ardour's main clock changes over a second
  import -window root -crop "$clock" "$work/clock1.png"; sleep 1
  import -window root -crop "$clock" "$work/clock2.png"
  [ "$(compare -metric AE "$work/clock1.png" "$work/clock2.png" null: 2>&1 || true)" != 0 ]
}

for format in $formats; do
  echo "== $format"
  session="$work/session-$format"
  # Ardour loads a VST3 only from its scan cache, which a first start would clear.
  [ "$format" = VST3 ] && ardour_vst3_scan "$VST3_PATH/ORVO.vst3" >/dev/null 2>&1
  # The other Ardour check's session: ORVO on a stereo track, a few values set, saved.
  CHECK_SESSION="$session" CHECK_MODE=create CHECK_FORMAT="$format" "$lua_tool" "$root/scripts/ardour/check.lua" >"$work/lua-$format.log" 2>&1 || true
  grep -q "^$format create" "$work/lua-$format.log" || { tail -n 5 "$work/lua-$format.log"; echo "the session was not made: run again"; exit 1; }

  "$gui" -n -a "$session/check.ardour" >"$work/ardour-$format.log" 2>&1 & ardour_pid=$!; pids+=($ardour_pid)
  main="$(wait_window ' - Ardour$')"; sleep 3
  xdotool windowsize --sync "$main" 1400 700 2>/dev/null || true; xdotool windowmove --sync "$main" 100 100 2>/dev/null || true; sleep 1
  # The mixer (Alt+M), and the plug-in's entry in the track's strip.
  xdotool windowactivate --sync "$main" 2>/dev/null || true; xdotool key alt+m; sleep 2
  shoot "ardour-$format-mixer.png"
  # ORVO's entry in the track's strip, found by the colour Ardour gives plug-in entries.
  read -r ew eh ex ey <<< "$(convert "$shots/ardour-$format-mixer.png" -fuzz 2% -fill black +opaque "rgb(105,49,49)" \
                             -trim info: | awk '{split($4, g, "[x+]"); split($3, s, "x"); print s[1], s[2], g[3], g[4]}')"
  xdotool mousemove $((ex + ew / 2)) $((ey + eh / 2)) click --repeat 2 --delay 90 1
  host="$(wait_window "ORVO \\(by Kworbix Audio\\)")"; sleep 3
  xdotool windowmove --sync "$host" 0 0 2>/dev/null || true; sleep 1
  read -r plugin pw ph _ <<< "$(plugin_window "$host")"
  echo "Ardour's $format window opens at $(xdotool getwindowgeometry "$host" | awk '/Geometry/{print $2}'), the panel's own window $pw x $ph"
  panel_in_window "$plugin" "as opened"
  shoot "ardour-$format-opened.png"

  # Ardour's transport bar: clocks, play button, mini-timeline.
  read -r mx my <<< "$(xdotool getwindowgeometry "$main" | awk -F'[ ,]+' '/Position/{print $3, $4}')"
  clock="1000x50+$mx+$((my + 20 * scale / 100))"
  # Ardour keeps its plug-in windows above the main one: the panel's window steps aside.
  rolling() {
    xdotool windowmove --sync "$host" 0 $((300 * scale / 100)) 2>/dev/null || true; sleep 0.5
    if clock_moves; then echo rolls; else echo "stands still"; fi
    xdotool windowmove --sync "$host" 0 0 2>/dev/null || true; sleep 0.5
  }

  echo "before any press the keyboard is with: $(keyboard_holder "$host")"
  press_canvas "$plugin" 549 235 -40; echo "after a drag on FEEDBACK the keyboard is with: $(keyboard_holder "$host")"
  xdotool key space; sleep 1.5; first="$(rolling)"; echo "Space pressed: the transport $first"
  press_canvas "$plugin" 427 120; echo "after a press on the range button: $(keyboard_holder "$host")"
  # Space toggles: after a first press that rolled, the second one stops the transport.
  xdotool key space; sleep 1.5
  case "$first $(rolling)" in
    "rolls stands still") echo "Space pressed again: the transport stops, as it should" ;;
    "rolls rolls") echo "Space pressed again: the transport STILL ROLLS: the press did not reach Ardour" ;;
    *" rolls") echo "Space pressed again: the transport rolls (the first press did not reach Ardour)" ;;
    *) echo "Space pressed again: the transport STANDS STILL: neither press reached Ardour" ;;
  esac
  shoot "ardour-$format-after-presses.png"

  # The corner grip, dragged out and then in; a panel that opened at its largest size
  # cannot grow, so the window's size before and after each pull is told.
  geometry() { xdotool getwindowgeometry "$host" | awk '/Geometry/{print $2}'; }
  for pull in "out 12 8" "in -25 -15"; do
    read -r way step <<< "$pull"
    before="$(geometry)"
    drag_grip "$host" "$step"
    after="$(geometry)"
    read -r plugin _ <<< "$(plugin_window "$host")"
    panel_in_window "$plugin" "corner grip pulled $way ($step eight times): Ardour's window $before -> $after$([ "$before" = "$after" ] && echo ", unchanged")"
    shoot "ardour-$format-grip-$way.png"
  done

  # Sizes set by the window manager, of other aspects, those that fit the screen.
  bar=$(( $(xdotool getwindowgeometry "$host" | awk -F'[x ]' '/Geometry/{print $NF}') - $(xwininfo -id "$plugin" | awk '/Height:/{print $2}') ))
  read -r screen_w screen_h <<< "$(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')"
  for size in 1700x780 1290x1000 1000x600 800x480; do
    if [ "${size%x*}" -gt "$screen_w" ] || [ $(( ${size#*x} + bar )) -gt "$screen_h" ]; then
      echo "window manager size $size: larger than the ${screen_w}x${screen_h} screen, skipped"
      continue
    fi
    xdotool windowsize --sync "$host" "${size%x*}" $(( ${size#*x} + bar )) 2>/dev/null || true; sleep 1.5
    read -r plugin _ <<< "$(plugin_window "$host")"
    panel_in_window "$plugin" "window manager asked for a $size panel: Ardour's window $(xdotool getwindowgeometry "$host" | awk '/Geometry/{print $2}')"
    shoot "ardour-$format-$size.png"
  done
  kill "$ardour_pid" 2>/dev/null || true; wait "$ardour_pid" 2>/dev/null || true
done
echo "pictures in $shots"
