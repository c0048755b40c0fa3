# Sourced by the window checks (scripts/jalv-window-check.sh, scripts/ardour-window-check.sh):
# a private X display with a window manager, finding the plug-in's own window inside the
# host's, pressing on the panel, who holds the keyboard, and whether the whole panel shows.
# The caller sets `work` (a temporary folder) and `shots` (where pictures go) and kills
# the processes listed in `pids` on exit.

options() { # NAMES -- ARGS: each "--name value" in ARGS sets the variable of that name
  local names=" $1 "; shift 2
  while [ $# -gt 0 ]; do
    local name="${1#--}"
    [[ "$1" == --* && "$names" == *" $name "* && $# -ge 2 ]] || { echo "unknown option $1" >&2; exit 2; }
    printf -v "$name" '%s' "$2"
    shift 2
  done
}

start_work() { # a temporary folder as work, shots in it unless given, and the background programs in pids ended on exit
  work="$(mktemp -d)"
  shots="${shots:-$work/shots}"
  mkdir -p "$shots"
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT
}

need_tools() { # the window checks' programs, or what to install
  local missing=()
  for tool in Xvfb openbox xdotool xwininfo import convert python3 "$@"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "missing: ${missing[*]}; apt-get install xvfb openbox xdotool x11-utils imagemagick python3 (and the host)" >&2
    exit 1
  fi
}

start_display() { # WIDTHxHEIGHT: Xvfb and openbox on a free display, exported as DISPLAY
  local n=$((90 + RANDOM % 400))
  while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${1}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 & pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >"$work/openbox.log" 2>&1 & pids+=($!)
  sleep 1
}

wait_window() { # name pattern -> id of the first visible window whose name matches
  local id=""
  for _ in $(seq 120); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)" && [ -n "$id" ] && break
    sleep 0.5
  done
  [ -n "$id" ] || { echo "no window named $1" >&2; return 1; }
  echo "$id"
}

plugin_window() { # host toplevel -> "id width height x y" of the innermost large window in it
  xwininfo -tree -id "$1" | python3 -c '
import re, sys
best = None
for line in sys.stdin:
    m = re.match(r"(\s*)(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
    if not m: continue
    depth, wid, w, h, x, y = len(m.group(1)), m.group(2), *map(int, m.groups()[2:])
    if w >= 300 and h >= 180 and (best is None or depth > best[0]):
        best = (depth, wid, w, h, x, y)
if best: print(*best[1:])
'
}

press_canvas() { # plug-in window, canvas x, y [drag dy]: press where the panel's canvas point is now
  local id w h
  read -r id w h _ <<< "$(xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print "x", w, h}')"
  local at; at="$(python3 -c "
w, h, cx, cy = $w, $h, $2, $3
s = min(w / 1290, h / 780)
print(round((w - 1290 * s) / 2 + cx * s), round((h - 780 * s) / 2 + cy * s))")"
  # shellcheck disable=SC2086
  xdotool mousemove --window "$1" $at
  sleep 0.3
  xdotool mousedown 1
  if [ -n "${4:-}" ]; then xdotool mousemove_relative -- 0 "$4"; sleep 0.2; fi
  xdotool mouseup 1
  sleep 0.5
}

keyboard_holder() { # host toplevel -> "host" or "plug-in" (the X connection that owns the focused window) and its id
  local focus; focus="$(xdotool getwindowfocus -f 2>/dev/null || echo 0)"
  python3 -c "
f, host = $focus, $1
print('host' if (f & ~0x1fffff) == (host & ~0x1fffff) else 'plug-in', hex(f))"
}

menu_window() { # "x y w h" of the framework's popup menu, a tall top-level window of its own
  xwininfo -root -children | python3 -c '
import re, sys
for line in sys.stdin:
    m = re.search(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)", line)
    if m and "ORVO" not in line:
        w, h, _, _, x, y = map(int, m.groups())
        if 150 <= w <= 600 and h >= 300:
            print(x, y, w, h)
            break
'
}

drag_grip() { # host toplevel, "dx dy": the panel's corner grip pressed, moved by dx, dy eight times, let go
  local plugin pw ph px py
  read -r plugin pw ph px py <<< "$(plugin_window "$1")"
  xdotool mousemove $((px + pw - 5)) $((py + ph - 5)); sleep 0.3; xdotool mousedown 1
  # shellcheck disable=SC2086
  for _ in 1 2 3 4 5 6 7 8; do xdotool mousemove_relative -- $2; sleep 0.12; done
  xdotool mouseup 1; sleep 1.5
}

shoot() { # file name: a picture of the whole screen into shots
  import -window root "$shots/$1"
}

panel_in_window() { # plug-in window, label: the painted panel's extent within the window, whole or cut
  local wid="$1" label="$2" w h ax ay sw sh
  read -r ax ay w h <<< "$(xwininfo -id "$wid" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4}
                                                     /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')"
  read -r sw sh <<< "$(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')"
  import -window "$wid" "$work/panel.png"
  # The corner grip (18 pixels, more at a host's scale) is painted over the bars: blanked
  # before the painted extent is measured.
  local box; box="$(convert "$work/panel.png" -fill black -draw "rectangle $((w - 40)),$((h - 40)) $w,$h" \
                     -fuzz 4% -trim info: | awk '{print $3, $4}')"
  python3 - "$w" "$h" "$box" "$label" "$ax" "$ay" "$sw" "$sh" <<'PY'
import re, sys
w, h = int(sys.argv[1]), int(sys.argv[2])
ax, ay, sw, sh = map(int, sys.argv[5:9])
size, geo = sys.argv[3].split()
pw, ph = map(int, size.split("x"))
_, _, px, py = map(int, re.match(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", geo).groups())
s = min(w / 1290, h / 780)
# Whole: the canvas's own size at the fitting scale, inside the window, centred.
whole = abs(pw - 1290 * s) <= 3 and abs(ph - 780 * s) <= 3 and px >= 0 and py >= 0 and px + pw <= w and py + ph <= h
print(f"{sys.argv[4]}: window {w}x{h}, panel painted {pw}x{ph} at {px},{py}: " + ("whole panel visible" if whole
    # The picture holds only what is on the screen: a window reaching past it cannot be judged.
    else f"window larger than the screen ({sw}x{sh}), its off-screen part not in the picture"
    if ax < 0 or ay < 0 or ax + w > sw or ay + h > sh else "PANEL CUT OR MISPLACED"))
PY
}
