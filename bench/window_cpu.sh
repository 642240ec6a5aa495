#!/usr/bin/env bash
# The window's cost while nothing plays: starts the built app ("build/app/KELD TARN") on a private
# virtual display with a temporary HOME, once per view (the tower view, the harp page) and window
# size (100 % and 175 %), lets it settle, then reads the process's CPU time from /proc over some
# seconds and prints it as % of one core. Without an audio device the instrument's clock does not
# run: that is "nothing playing". Started by hand, never by CTest:
#
#   bench/window_cpu.sh [seconds per case, default 20] [build folder, default build]
#
# KELD_APP=/path/to/app measures another build of the app (an older one, to compare) instead.
#
# It builds the app and its helper (keld_window_state, which writes the app's saved state with the
# chosen INSTRUMENT) first. Needs Xvfb and xwininfo (Debian: xvfb, x11-utils).
set -euo pipefail

seconds="${1:-20}"
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$here" && realpath -m "${2:-build}")"
settle=5

cmake --build "$build" --parallel 3 --target KeldTarn_Standalone keld_window_state >/dev/null
app="${KELD_APP:-$build/app/KELD TARN}"
helper="$build/bench/keld_window_state"
ticks=$(getconf CLK_TCK)

# One case: INSTRUMENT (0 THE TOWER, 1 THE HARP), the editor's "scale", a label.
measure() {
    local instrument="$1" scale="$2" label="$3"
    local home display_file xvfb app_pid t0 t1 size
    home="$(mktemp -d /tmp/keld-idle-XXXXXX)"
    display_file="$(mktemp /tmp/keld-idle-display-XXXXXX)"

    # The editor's settings (Harbrook / KELD TARN.settings under HOME) and the app's own (the
    # saved state in ~/.config / KELD TARN.settings).
    mkdir -p "$home/Harbrook" "$home/.config"
    cat >"$home/Harbrook/KELD TARN.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="scale" val="$scale"/>
  <VALUE name="harpView" val="$([ "$instrument" != 0 ] && echo 1 || echo 0)"/>
</PROPERTIES>
EOF
    "$helper" "$home/.config/KELD TARN.settings" "$instrument"

    Xvfb -displayfd 3 -screen 0 2400x1600x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
    local display=":$(head -n1 "$display_file")"

    HOME="$home" XDG_CONFIG_HOME="$home/.config" DISPLAY="$display" "$app" >/dev/null 2>&1 &
    app_pid=$!
    sleep "$settle"
    size="$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -m1 '"KELD TARN"' | grep -o '[0-9]*x[0-9]*+' | head -n1 | tr -d '+' || true)"

    t0=$(awk '{ print $14 + $15 }' "/proc/$app_pid/stat")
    sleep "$seconds"
    t1=$(awk '{ print $14 + $15 }' "/proc/$app_pid/stat")

    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$home" "$display_file"

    awk -v used=$((t1 - t0)) -v ticks="$ticks" -v s="$seconds" -v label="$label" -v size="${size:-?}" \
        'BEGIN { printf "%-26s %-10s %6.2f %% of a core\n", label, size, 100.0 * used / ticks / s }'
}

echo "Idle, nothing playing: CPU time of the app over $seconds s per case (after $settle s to settle)"
printf "%-26s %-10s %s\n" "case" "window" "cost"
measure 0 1.0 "tower view, 100 %"
measure 0 1.75 "tower view, 175 %"
measure 1 1.0 "harp page, 100 %"
measure 1 1.75 "harp page, 175 %"
