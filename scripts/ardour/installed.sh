# Sourced by the Ardour checks: the Ardour that is installed (Debian 12 has 7, Debian 13 has
# 8), its headless session tool and its VST3 scanner.
ardour_version=
for n in 8 7; do
  if command -v "ardour$n-lua" >/dev/null; then ardour_version=$n; break; fi
done
[ -n "$ardour_version" ] || { echo "no Ardour 7 or 8 here: apt-get install ardour" >&2; exit 1; }
ardour_lua="ardour$ardour_version-lua"
ardour_vst3_scan() {
  LD_LIBRARY_PATH="/usr/lib/ardour$ardour_version" "/usr/lib/ardour$ardour_version/ardour-vst3-scanner" "$@"
}
