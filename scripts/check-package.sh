#!/usr/bin/env bash
# Makes the packages from the Release build and checks what a user gets from them:
# the .deb unpacked into a temporary root, never installed. Run by scripts/test.sh.
# --arch arm64 checks the arm64 packages, their programs run under qemu-user (QEMU_CPU
# chooses the emulated CPU).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")
arch_args=() run=() elf_machine="$(uname -m | sed 's/_/-/')"
if [ "${1:-}" = --arch ]; then
  [ "${2:-}" = arm64 ] || { echo "check-package.sh: only --arch arm64 is known" >&2; exit 2; }
  arch_args=(--arch arm64) run=(qemu-aarch64) elf_machine=aarch64
  build="${ORVO_BUILD_DIR:-$root/build-arm64}"
else
  build="${ORVO_BUILD_DIR:-$root/build}"
fi
export ORVO_BUILD_DIR="$build"

mapfile -t made < <(bash "$root/scripts/package.sh" "${arch_args[@]}")
deb="${made[0]}"
tarball="${made[1]}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
tree="$tmp/root"
dpkg-deb -x "$deb" "$tree"
# A home of its own: nothing installed for the user stands in for the unpacked files.
mkdir -p "$tmp/home"
export HOME="$tmp/home"
usr="$tree/usr"

echo "--- contents"
dpkg-deb -f "$deb" Package Version Depends
(cd "$tree" && find . -type f | sort)

echo "--- every binary is built for $elf_machine, and links no codec library"
# The codecs come through libsndfile (orvo-render's), built with them; nothing here links one
# directly, so the package depends on no codec soname, and those differ between Debian releases.
codecs='^lib(FLAC|vorbis[a-z]*|ogg|opus|mp3lame|mpg123)\.so'
while IFS= read -r -d '' f; do
  description="$(file -b "$f")"
  case "$description" in
    ELF*) grep -qi "$elf_machine" <<<"$description" || { echo "$f: $description" >&2; exit 1; }
          echo "${f#"$tree"}: ${description%%, BuildID*}" ;;
    *) continue ;;
  esac
  needed="$(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
  echo "  links: $(tr '\n' ' ' <<<"$needed")"
  if grep -E "$codecs" <<<"$needed" >&2; then echo "${f#"$tree"} links a codec library" >&2; exit 1; fi
done < <(find "$tree" -type f -print0 | sort -z)

echo "--- the tarball holds the same files"
mkdir -p "$tmp/tar"
tar -xzf "$tarball" -C "$tmp/tar" --strip-components=1
diff <(cd "$usr" && find . -type f -exec md5sum {} + | sort -k2) \
     <(cd "$tmp/tar" && find . -type f -exec md5sum {} + | sort -k2)

echo "--- lintian"
# Errors and warnings fail; the remaining tags are information (see the README).
status=0
lintian --fail-on error,warning --display-info "$deb" >"$tmp/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$tmp/lintian.log" || true
[ "$status" -eq 0 ] || { echo "lintian found errors or warnings" >&2; exit 1; }

echo "--- desktop entry and AppStream metadata"
desktop="$usr/share/applications/audio.kworbix.orvo.desktop"
desktop-file-validate "$desktop"
# The application id's top-level domain is newer than appstream's list of them.
appstreamcli validate --no-net --strict --override=cid-maybe-not-rdns=pedantic \
  "$usr/share/metainfo/audio.kworbix.orvo.metainfo.xml"
appstreamcli validate-tree --no-net --strict --override=cid-maybe-not-rdns=pedantic "$tree"
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256 512x512; do
  file "$usr/share/icons/hicolor/$size/apps/audio.kworbix.orvo.png" | grep -q "PNG image data, ${size/x/ x },"
done

echo "--- manual pages"
render="$usr/bin/orvo-render"
for page in "$usr"/share/man/man1/*.1.gz; do
  warnings="$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
done
# Every option orvo-render's --help names is on its page.
text="$(MANWIDTH=200 man -E UTF-8 -l "$usr/share/man/man1/orvo-render.1.gz" 2>/dev/null | sed 's/‐/-/g')"
for option in $("${run[@]}" "$render" --help | grep -oE '(^|[ ,|(])--?[A-Za-z][-A-Za-z0-9]*' | sed 's/^[ ,|(]//' | sort -u); do
  grep -qE -- "(^|[^-A-Za-z])$option([^-A-Za-z0-9]|\$)" <<<"$text" || { echo "orvo-render.1 lacks $option" >&2; exit 1; }
done
man -l "$usr/share/man/man1/orvo-render.1.gz" 2>/dev/null | head -n 4

echo "--- the unpacked programs"
"${run[@]}" "$render" --help >/dev/null
# Both programs state their licence in the form help2man and users read.
for program in "$render" "$usr/bin/orvo"; do
  "${run[@]}" "$program" --version | grep -qx "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>." \
    || { echo "${program##*/} --version does not state its licence" >&2; exit 1; }
done
"${run[@]}" "$render" --list-presets | head -n 3
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[ "$exec_line" = orvo ] || { echo "the desktop entry runs '$exec_line'" >&2; exit 1; }
# The desktop entry's program maps its window and keeps running; under the emulator it
# may take a minute to start.
window_tries=100
[ ${#run[@]} -eq 0 ] || window_tries=600
"${xvfb[@]}" bash -c '
  "${@:4}" "$1" >"$2/standalone.log" 2>&1 &
  pid=$!
  viewable() {
    for id in $(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"ORVO\".*/\1/p"); do
      xwininfo -id "$id" | grep -q "Map State: IsViewable" && { echo "window $id \"ORVO\" is viewable"; return 0; }
    done
    return 1
  }
  for _ in $(seq "$3"); do
    viewable >/dev/null && break
    sleep 0.1
  done
  viewable || { cat "$2/standalone.log"; exit 1; }
  sleep 1
  kill -0 "$pid" || { cat "$2/standalone.log"; exit 1; }
  kill "$pid"; wait "$pid" || true
' standalone "$usr/bin/$exec_line" "$tmp" "$window_tries" "${run[@]}"

echo "--- the unpacked bundles in the framework's hosts"
ORVO_VST3_BUNDLE="$usr/lib/vst3/ORVO.vst3" ORVO_LV2_BUNDLE="$usr/lib/lv2/ORVO.lv2" \
  ORVO_VST3_PRESETS="$usr/share/vst3/presets/Kworbix Audio/ORVO" \
  "${run[@]}" "$build/tests/host/orvo_host_tests_artefacts/Release/orvo_host_tests" --gtest_brief=1
