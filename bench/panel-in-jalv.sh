#!/usr/bin/env bash
# CPU that a real LV2 host spends on ORVO with its panel open: jalv.gtk3 on JACK's
# dummy driver under Xvfb, a sine from jack_simple_client into both inputs, per-thread
# CPU read from /proc over a window after a warm-up.
#
#   bash bench/panel-in-jalv.sh [--bundle DIR] [--idle] [--generic-ui] [--seconds N] [--runs N] [--xtrace]
#
# --bundle  the ORVO.lv2 folder (default: build/ORVO_artefacts/Release/LV2/ORVO.lv2)
# --idle    no sine connected
# --generic-ui  jalv's own controls instead of ORVO's panel (the host's share)
# --threads every thread that ran, not only the busiest
# --xtrace  also count, per X connection of jalv, the requests and events per second by type
#           over the same window (jalv then talks to Xvfb through xtrace, which costs it a little)
# Installs what it needs (jalv, jackd2, xtrace) through scripts/setup.sh --bench.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bundle="$root/build/ORVO_artefacts/Release/LV2/ORVO.lv2"
idle=0 threads=0 generic=() seconds=10 warmup=4 runs=1 trace=0
while [ $# -gt 0 ]; do
  case "$1" in
    --bundle) bundle="$(cd "$2" && pwd)"; shift ;;
    --idle) idle=1 ;;
    --generic-ui) generic=(-g) ;;
    --threads) threads=1 ;;
    --xtrace) trace=1 ;;
    --seconds) seconds="$2"; shift ;;
    --warmup) warmup="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
bash "$root/scripts/setup.sh" --bench
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# A private display, JACK server and plug-in path, so nothing else on the machine is measured
# and no other installed copy of ORVO is picked up.
display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 & pids+=($!)
export JACK_DEFAULT_SERVER="orvo-bench-$$" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 & pids+=($!)
mkdir -p "$work/lv2" "$work/home"
jalv_display="$display"
if [ "$trace" = 1 ]; then
  # xtrace's first lines (the connection setup) are huge: the log is only ever cut and counted
  jalv_display=":$(( ${display#:} + 400 ))"
  xtrace -k -n -d "$display" -D "$jalv_display" -o "$work/xtrace.log" >/dev/null 2>&1 & pids+=($!)
fi
ln -s "$bundle" "$work/lv2/ORVO.lv2"
sleep 1.5

# CPU time per thread in nanoseconds from schedstat where the kernel keeps it (the clock
# ticks of stat are 10 ms: 0.1 % of a core over 10 s), else from stat's ticks.
if [ -r /proc/self/schedstat ]; then per_second=1000000000; else per_second="$(getconf CLK_TCK)"; fi
cpu_of() { # pid -> "tid cpu-time comm" per thread
  for t in /proc/"$1"/task/*; do
    local name; name="$(tr ' ' '_' < "$t/comm" 2>/dev/null)" || continue
    [ "${t##*/}" = "$1" ] && name="$name(main)"
    if [ "$per_second" = 1000000000 ]; then
      local ns; read -r ns _ < "$t/schedstat" 2>/dev/null || continue
      echo "${t##*/} $ns $name"
    else
      # comm may hold spaces: the fields after the closing parenthesis are fixed
      local s; s="$(cat "$t/stat" 2>/dev/null)" || continue; local rest="${s##*) }"; read -r -a r <<< "$rest"
      echo "${t##*/} $(( r[11] + r[12] )) $name"
    fi
  done
}

for run in $(seq 1 "$runs"); do
  HOME="$work/home" LV2_PATH="$work/lv2" DISPLAY="$jalv_display" \
    jalv.gtk3 "${generic[@]}" https://kworbix.audio/plugins/orvo >"$work/jalv.log" 2>&1 &
  jalv=$!; pids+=($jalv)
  for _ in $(seq 50); do jack_lsp 2>/dev/null | grep -q "^ORVO:" && break; sleep 0.2; done
  if [ "$idle" = 0 ]; then
    jack_simple_client >/dev/null 2>&1 & pids+=($!)
    sleep 0.5
    ins=($(jack_lsp 2>/dev/null | grep "^ORVO:" | grep "_in_" | head -2))
    jack_connect jack_simple_client:output1 "${ins[0]}"
    jack_connect jack_simple_client:output2 "${ins[1]}"
  fi
  sleep "$warmup"
  cpu_of "$jalv" > "$work/a"
  [ "$trace" = 1 ] && from=$(wc -l < "$work/xtrace.log")
  sleep "$seconds"
  cpu_of "$jalv" > "$work/b"
  [ "$trace" = 1 ] && to=$(wc -l < "$work/xtrace.log")
  awk -v hz="$per_second" -v secs="$seconds" -v run="$run" -v each="$threads" '
    NR == FNR { a[$1] = $2; next }
    { d = ($2 - a[$1]) * 100 / hz / secs; total += d; if (each && d > 0) printf "  %-20s %.2f %%\n", $3, d; if (d > best) { best = d; name = $3 } }
    END { printf "run %d: busiest thread %.2f %% (%s), whole process %.2f %%\n", run, best, name, total }' \
    "$work/a" "$work/b"
  if [ "$trace" = 1 ]; then
    # Lines look like "002:<:0a1f: 40: MIT-SHM-Request(130,3): PutImage ..." for requests and
    # "002:>:0a1f: Event Expose(12) ..." for events; replies are not counted.
    sed -n "$((from + 1)),${to}p" "$work/xtrace.log" | awk -v secs="$seconds" '
      $0 ~ /^[0-9]+:<:/ { split($0, f, ":"); n = split($0, w, " "); key = f[1] " request " w[3] " " w[4] }
      $0 ~ /^[0-9]+:>:.* Event / { split($0, f, ":"); sub(/.* Event /, ""); sub(/\(.*/, ""); key = f[1] " event " $0 }
      key != "" { count[key]++; key = "" }
      END { if (length(count) == 0) print "  X traffic: none"
            for (k in count) printf "  X connection %s: %.1f /s\n", k, count[k] / secs }' | sort
  fi
  kill "$jalv" 2>/dev/null || true
  pkill -f "jack_simple_client" -P $$ 2>/dev/null || true
  wait "$jalv" 2>/dev/null || true
  sleep 0.5
done
