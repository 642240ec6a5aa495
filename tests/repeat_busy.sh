#!/usr/bin/env bash
# Runs one test program many times in a row on two cores that busy loops keep loaded, on a virtual
# display of its own (as ./build.sh test gives each window test one), and says how many runs
# passed. Not part of CI: a proof by hand that a test waits for what it checks, not for a time that
# an idle machine happens to meet.
#
#   tests/repeat_busy.sh [program] [runs] [-- gtest arguments]
#       program  a test program (default: build/tests/editor_queued_input_test)
#       runs     how many runs (default: 200)
#   e.g. tests/repeat_busy.sh build/tests/editor_gestures_test 20 -- --gtest_filter='*Pause*'
#
# KELD_REPEAT_CORES  the cores the program and its display are pinned to ("0,1")
# KELD_REPEAT_BUSY   how many busy loops share those cores with it (3)
# The log of every run that failed is kept in a folder the script names at the end. Everything the
# script started (display, busy loops, a run still going) is ended when it stops, also on Ctrl+C.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-$here/build/tests/editor_queued_input_test}"
runs="${2:-200}"
shift $(($# > 2 ? 2 : $#))
[[ "${1:-}" == "--" ]] && shift
cores="${KELD_REPEAT_CORES:-0,1}"
busy="${KELD_REPEAT_BUSY:-3}"

if [[ ! -x "$program" ]]; then
    echo "no test program at $program: build it first" >&2
    exit 2
fi
for tool in taskset Xvfb xprop; do
    command -v "$tool" > /dev/null || { echo "$tool is missing" >&2; exit 2; }
done

# The atoms ./build.sh interns on its displays (a bare X server has none of them; -noreset keeps them).
atoms=(WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING
       _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO
       _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_ABOVE)

logs="$(mktemp -d /tmp/keld-repeat-busy.XXXXXX)"
numberFile="$logs/display"
xvfbPid=""
runPid=""

# shellcheck source=busy_loops.sh
source "$(dirname "${BASH_SOURCE[0]}")/busy_loops.sh"

cleanUp()
{
    if [[ -n "$runPid" ]] && kill -0 "$runPid" 2> /dev/null; then
        kill -TERM "$runPid" 2> /dev/null
        wait "$runPid" 2> /dev/null
    fi
    stop_busy_loops
    if [[ -n "$xvfbPid" ]]; then
        kill -TERM "$xvfbPid" 2> /dev/null
        wait "$xvfbPid" 2> /dev/null
        xvfbPid=""
    fi
    rm -f "$numberFile"
}
trap cleanUp EXIT
trap 'exit 130' INT TERM HUP

taskset -c "$cores" Xvfb -displayfd 3 -screen 0 1600x1200x24 -noreset -nolisten tcp 3> "$numberFile" > /dev/null 2>&1 &
xvfbPid=$!
tries=0
until [[ -s "$numberFile" ]] && xprop -display ":$(head -n 1 "$numberFile")" -root > /dev/null 2>&1; do
    tries=$((tries + 1))
    if [[ $tries -gt 300 ]] || ! kill -0 "$xvfbPid" 2> /dev/null; then
        echo "the virtual display did not start" >&2
        exit 2
    fi
    sleep 0.1
done
display=":$(head -n 1 "$numberFile")"
for atom in "${atoms[@]}"; do
    xprop -display "$display" -root -f "$atom" 32a -set "$atom" "$atom"
done

start_busy_loops "$cores" "$busy"
echo "$(basename "$program") $*: pinned to cores $cores with $busy busy loops (pids ${busy_pids[*]}), display $display; $runs runs; logs in $logs"

passed=0
failed=0
for ((run = 1; run <= runs; ++run)); do
    log="$logs/run-$run.log"
    start=$SECONDS
    env -u CTEST_RESOURCE_GROUP_0_DISPLAYS DISPLAY="$display" taskset -c "$cores" "$program" "$@" > "$log" 2>&1 &
    runPid=$!
    wait "$runPid"
    status=$?
    runPid=""
    if [[ $status -eq 0 ]]; then
        passed=$((passed + 1))
        rm -f "$log"
    else
        failed=$((failed + 1))
        echo "run $run: FAILED ($((SECONDS - start)) s, exit $status): $(grep -m1 -E '^\[  FAILED  \]' "$log" || tail -n1 "$log")"
    fi
    if (( run % 20 == 0 )); then
        echo "... $run runs: $passed passed, $failed failed"
    fi
done

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]] && rm -rf "$logs"
[[ $failed -eq 0 ]]
