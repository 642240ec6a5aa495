#!/usr/bin/env bash
# The window's cost, at rest and playing: starts the built app ("build/app/KELD TARN") on a private
# virtual display with a temporary HOME, once per case, lets it settle, then reads the process's
# CPU time from /proc over some seconds and prints it as % of one core, twice: as the kernel's
# clock ticks have it (/proc/PID/stat, user and system time; the kernel scales them to the run time
# it measured, so they agree with the second figure to within a tick) and as the run time the
# scheduler measured for every thread of the process (/proc/PID/task/*/schedstat, in nanoseconds;
# threads that end during the case are not counted, which the ticks do count).
# Started by hand, never by CTest:
#
#   bench/window_cpu.sh [seconds per case, default 20] [build folder, default build] [idle|playing|thanks|all]
#
# (thanks: the thanks page's cases and the floor's alone.)
#
# The cases, each at window sizes 100 % and 175 %:
#   idle     nothing plays (no audio device, so the instrument's clock stands still): the tower view
#            (THE TOWER), the harp page (THE HARP), the thanks page over the tower view (opened by
#            a click on the brand, xdotool, after the settling time; measured from 4 s later, when
#            its lines have faded in and its glow drifts at 66 ms), and an empty window of the
#            framework with nothing of ours in it (keld_empty_window), the floor any window here
#            costs;
#   playing  the app plays through a dummy JACK server that the script starts for the run: the
#            tower view (THE TOWER rings its town by itself, TOWN being on from the start) and the
#            harp page with its strings moving (TOWER INTO HARP on its harp view: the tower's town
#            becomes the harp's strings). A case whose app did not join the server says so.
#
# KELD_APP=/path/to/app measures another build of the app (an older one, to compare) instead.
# KELD_SHOTS=/some/folder keeps a picture of the window (xwd) at the end of each case.
#
# It builds the app and its helpers first (keld_window_state writes the app's saved state with the
# chosen INSTRUMENT, and the JACK device setup when playing). Needs Xvfb, xwininfo and xwd
# (Debian: xvfb, x11-utils), xdotool for the thanks page and, for the playing cases, jackd and
# jack_lsp (jackd2).
set -euo pipefail

seconds="${1:-20}"
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$here" && realpath -m "${2:-build}")"
which="${3:-all}"
settle=5

cmake --build "$build" --parallel 3 --target KeldTarn_Standalone keld_window_state keld_empty_window >/dev/null
app="${KELD_APP:-$build/app/KELD TARN}"
helper="$build/bench/keld_window_state"
empty="$build/bench/keld_empty_window"
ticks=$(getconf CLK_TCK)
jack_name="keld-window-cpu-$$"
jack_pid=""

stop_jack() {
    if [ -n "$jack_pid" ]; then
        kill "$jack_pid" 2>/dev/null || true
        wait "$jack_pid" 2>/dev/null || true
        jack_pid=""
    fi
}
trap stop_jack EXIT

start_jack() {
    JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -n "$jack_name" -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
    jack_pid=$!
    JACK_DEFAULT_SERVER="$jack_name" jack_wait -w -t 10 >/dev/null 2>&1
}

# The run time of every thread of process $1 so far, in nanoseconds. Summed in the shell's 64-bit
# arithmetic: awk's printf "%d" stops at 2147483647 in Debian's default awk (mawk), 2.1 s of CPU.
run_time() {
    local sum=0 ns rest task
    for task in /proc/"$1"/task/*/schedstat; do
        { read -r ns rest <"$task"; } 2>/dev/null || continue # a thread that just ended
        sum=$((sum + ns))
    done
    echo "$sum"
}

# The clock ticks process $1 has used so far, user and system (fields 14 and 15 of /proc/PID/stat).
# They are counted after the command name's closing parenthesis: the name may hold spaces, as the
# app's ("KELD TARN") does, which shifts every field after it for a reader that splits on spaces.
ticks_used() {
    local stat fields
    stat="$(cat /proc/"$1"/stat)"
    read -r -a fields <<<"${stat##*) }" # fields[0] is field 3 (the state)
    echo $((fields[11] + fields[12]))
}

# Opens the thanks page of the app's window $2 on display $1 at the editor's scale $3: a click on the
# brand (the name spot at 20, 12 in the editor's units; the window's frame is 4 pixels wide and its
# title bar 30 high).
open_thanks() {
    DISPLAY="$1" xdotool mousemove --window "$2" \
        "$(awk -v s="$3" 'BEGIN { printf "%d", 4 + 40 * s }')" "$(awk -v s="$3" 'BEGIN { printf "%d", 30 + 28 * s }')" click 1
}

# One case: what runs ("app", "thanks" for the app with its thanks page open, or "empty"),
# INSTRUMENT (0 THE TOWER, 1 THE HARP, 2 TOWER INTO HARP), the editor's "scale", whether it plays
# (0 or 1), a label.
measure() {
    local what="$1" instrument="$2" scale="$3" playing="$4" label="$5"
    local home display_file xvfb app_pid t0 t1 r0 r1 window size note=""
    home="$(mktemp -d /tmp/keld-window-cpu-XXXXXX)"
    display_file="$(mktemp /tmp/keld-window-cpu-display-XXXXXX)"

    # The editor's settings (Harbrook / KELD TARN.settings under HOME) and the app's own (the
    # saved state, and the device setup when playing, in ~/.config / KELD TARN.settings).
    mkdir -p "$home/Harbrook" "$home/.config"
    cat >"$home/Harbrook/KELD TARN.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="scale" val="$scale"/>
  <VALUE name="harpView" val="$([ "$instrument" != 0 ] && echo 1 || echo 0)"/>
</PROPERTIES>
EOF
    "$helper" "$home/.config/KELD TARN.settings" "$instrument" $([ "$playing" = 1 ] && echo jack)

    Xvfb -displayfd 3 -screen 0 2400x1600x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
    local display=":$(head -n1 "$display_file")"

    if [ "$what" = empty ]; then
        HOME="$home" DISPLAY="$display" "$empty" "$scale" >/dev/null 2>&1 &
    else
        HOME="$home" XDG_CONFIG_HOME="$home/.config" DISPLAY="$display" JACK_DEFAULT_SERVER="$jack_name" \
            JACK_NO_START_SERVER=1 "$app" >/dev/null 2>&1 &
    fi
    app_pid=$!
    sleep "$settle"
    window="$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -m1 '"KELD TARN"' || true)"
    size="$(echo "$window" | grep -o '[0-9]*x[0-9]*+' | head -n1 | tr -d '+' || true)"
    if [ "$what" = thanks ]; then
        if [ -n "$window" ] && open_thanks "$display" "$(echo "$window" | awk '{ print $1 }')" "$scale"; then
            sleep 4
        else
            note="  (NO THANKS PAGE: the click on the brand failed)"
        fi
    fi
    if [ "$playing" = 1 ] && ! JACK_DEFAULT_SERVER="$jack_name" jack_lsp 2>/dev/null | grep -q '^KELD TARN:'; then
        note="  (NOT PLAYING: the app did not join the JACK server)"
    fi

    t0=$(ticks_used "$app_pid")
    r0=$(run_time "$app_pid")
    sleep "$seconds"
    t1=$(ticks_used "$app_pid")
    r1=$(run_time "$app_pid")

    if [ -n "${KELD_SHOTS:-}" ] && [ -n "$window" ]; then
        mkdir -p "$KELD_SHOTS"
        DISPLAY="$display" xwd -silent -id "$(echo "$window" | awk '{ print $1 }')" \
            >"$KELD_SHOTS/$(echo "$label" | tr -c 'A-Za-z0-9\n' '_').xwd" || true
    fi

    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$home" "$display_file"

    awk -v used=$((t1 - t0)) -v ran=$((r1 - r0)) -v ticks="$ticks" -v s="$seconds" -v label="$label" \
        -v size="${size:-?}" -v note="$note" \
        'BEGIN { printf "%-34s %-10s %6.2f %%   %6.2f %% of a core%s\n", label, size, 100.0 * used / ticks / s, ran / 1e7 / s, note }'
}

echo "CPU time of the app over $seconds s per case (after $settle s to settle); load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-34s %-10s %s\n" "case" "window" "ticks    run time"
if [ "$which" = idle ] || [ "$which" = all ]; then
    measure app 0 1.0 0 "idle, tower view, 100 %"
    measure app 0 1.75 0 "idle, tower view, 175 %"
    measure app 1 1.0 0 "idle, harp page, 100 %"
    measure app 1 1.75 0 "idle, harp page, 175 %"
    measure empty 0 1.0 0 "idle, empty window (floor), 100 %"
    measure empty 0 1.75 0 "idle, empty window (floor), 175 %"
fi
if [ "$which" = thanks ] || [ "$which" = all ]; then
    measure thanks 0 1.0 0 "idle, thanks page, 100 %"
    measure thanks 0 1.75 0 "idle, thanks page, 175 %"
    if [ "$which" = thanks ]; then
        measure empty 0 1.0 0 "idle, empty window (floor), 100 %"
        measure empty 0 1.75 0 "idle, empty window (floor), 175 %"
    fi
fi
if [ "$which" = playing ] || [ "$which" = all ]; then
    start_jack
    measure app 0 1.0 1 "playing, tower view, 100 %"
    measure app 0 1.75 1 "playing, tower view, 175 %"
    measure app 2 1.0 1 "playing, harp page, 100 %"
    measure app 2 1.75 1 "playing, harp page, 175 %"
    stop_jack
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
