#!/usr/bin/env bash
# Times the quit while the JACK server is stopped: ten quits (by default) each way with a window
# (SIGTERM, Ctrl+C, the close button), each in a fresh app on its own display and its own stopped
# dummy JACK server, through app_quit_test's cases, and prints every time from the quit to the
# process's end and each way's range. Not part of CI: the figures for the README.
#
#   tests/app/quit_times.sh [runs] [build folder]        (defaults: 10 runs, build/)
#
# KELD_QUIT_BUSY   busy loops sharing two cores with the test and the app (0: an idle machine;
#                  with n > 0 everything is pinned to KELD_QUIT_CORES, "0,1" by default)
# The busy loops are ended when the script stops, also on Ctrl+C.
set -uo pipefail

runs="${1:-10}"
build="${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build}"
busy="${KELD_QUIT_BUSY:-0}"
cores="${KELD_QUIT_CORES:-0,1}"
test="$build/tests/app_quit_test"

if [[ ! -x "$test" ]]; then
    echo "no test at $test: build the targets app_quit_test and KeldTarn_Standalone first" >&2
    exit 2
fi

# shellcheck source=../busy_loops.sh
source "$(dirname "${BASH_SOURCE[0]}")/../busy_loops.sh"
trap stop_busy_loops EXIT
trap 'exit 130' INT TERM HUP

pin=()
if ((busy > 0)); then
    pin=(taskset -c "$cores")
    start_busy_loops "$cores" "$busy"
fi

log="$(mktemp /tmp/keld-quit-times.XXXXXX)"
status=0
for way in Sigterm CtrlC CloseButton; do
    if ! "${pin[@]}" "$test" --gtest_filter="App/Quitting.*/Window${way}ServerStopped" \
        --gtest_repeat="$runs" > "$log.$way" 2>&1; then
        status=1
    fi
    times=$(sed -n 's/^Window'"$way"'ServerStopped: quit took \([0-9.]*\) s$/\1/p' "$log.$way")
    count=$(printf '%s\n' "$times" | grep -c .)
    sorted=$(printf '%s\n' "$times" | grep . | sort -n)
    printf '%-12s %2d quits: %s  (%s to %s s)\n' "$way" "$count" "$(echo $times)" \
        "$(head -n 1 <<< "$sorted")" "$(tail -n 1 <<< "$sorted")"
    cat "$log.$way" >> "$log"
    rm -f "$log.$way"
done

if ((status != 0)); then
    echo "a case failed; its output is in $log"
else
    rm -f "$log"
fi
exit "$status"
